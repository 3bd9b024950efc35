/*
 * Fills the widget with one centred label showing the route's path; the arguments are only stored,
 * not shown.
 */
#include "router/PendingRoutePage.h"

#include <QLabel>
#include <QVBoxLayout>

PendingRoutePage::PendingRoutePage(const QString& path, const QVariantMap& arguments, QWidget* parent)
    : QWidget(parent)
    , m_path(path)
    , m_arguments(arguments)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(path, this);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("kind", "weak");
    layout->addWidget(label);
}

#include "pages/placeholder/FixedTextView.h"

#include <QLabel>
#include <QVBoxLayout>

FixedTextView::FixedTextView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

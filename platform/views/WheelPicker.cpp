/*
 * Lets the user choose a time on two wheels placed under a bar with a cancel button, a caption and
 * a confirm button. The wheels alone hold the choice: time() reads them on demand, and both the
 * confirm button and Return send that reading.
 */
#include "platform/views/WheelPicker.h"

#include "platform/views/WheelColumn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvane::views {

WheelPicker::WheelPicker(const QTime& initial, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_hours(new WheelColumn(24))
    , m_minutes(new WheelColumn(60))
    , m_confirm(new QPushButton(QStringLiteral("确定")))
    , m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setProperty("kind", QStringLiteral("card"));
    // A QWidget subclass needs this attribute for a style sheet's background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // The hour and minute of an invalid QTime are -1, which the wheels would wrap to 23 and 59, so
    // midnight stands in.
    const QTime start = initial.isValid() ? initial : QTime(0, 0);
    m_hours->setValue(start.hour());
    m_minutes->setValue(start.minute());

    auto* bar = new QHBoxLayout;
    m_cancel->setProperty("kind", QStringLiteral("link"));
    m_confirm->setProperty("kind", QStringLiteral("primary"));
    bar->addWidget(m_cancel);
    auto* caption = new QLabel(title);
    caption->setAlignment(Qt::AlignCenter);
    bar->addWidget(caption, 1);
    bar->addWidget(m_confirm);

    auto* wheels = new QHBoxLayout;
    wheels->addWidget(m_hours);
    auto* colon = new QLabel(QStringLiteral(":"));
    colon->setAlignment(Qt::AlignCenter);
    wheels->addWidget(colon);
    wheels->addWidget(m_minutes);

    // The buttons, labels and wheels were made without a parent; this layout gives them to the
    // picker, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(wheels);
    setFixedWidth(280);

    connect(m_confirm, &QPushButton::clicked, this, [this] { Q_EMIT confirmed(time()); });
    connect(m_cancel, &QPushButton::clicked, this, &WheelPicker::cancelled);
    setFocusProxy(m_hours);
}

QTime WheelPicker::time() const { return QTime(m_hours->value(), m_minutes->value()); }

// A focused wheel passes keys it does not use to QWidget, which leaves them to the parent, so
// Return and Escape arrive here.
void WheelPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT confirmed(time());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kolvane::views

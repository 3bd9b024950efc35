#include "widgets/overlay/Toast.h"

#include "widgets/overlay/OverlayTimer.h"
#include "widgets/overlay/ToastColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor themeColour(Toast::Kind kind)
{
    return kind == Toast::Kind::Error ? QColor(0xE5, 0x39, 0x35) : QColor(0x43, 0xA0, 0x47);
}
} // namespace

Toast::Toast(QWidget* host, Kind kind, const QString& text, int displayMs, const QString& actionText,
    std::function<void()> action)
    : QWidget(host)
    , m_kind(kind)
    , m_text(text)
    , m_actionText(actionText)
    , m_displayMs(displayMs)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* icon = new QLabel(kind == Kind::Error ? QStringLiteral("✕") : QStringLiteral("✓"), this);
    icon->setObjectName(QStringLiteral("toastIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(22, 22);
    icon->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 11px; font-weight: bold; }")
            .arg(themeColour(kind).name()));

    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("toastText"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setMaximumWidth(320);
    message->setStyleSheet(QStringLiteral("QLabel { color: #424242; font-size: 14px; }"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(icon);
    layout->addWidget(message, 1);
    if (!actionText.isEmpty()) {
        auto* link = new QLabel(QStringLiteral("<a href=\"action\" style=\"color:%1;\">%2</a>")
                                    .arg(themeColour(kind).name(), actionText.toHtmlEscaped()),
            this);
        link->setObjectName(QStringLiteral("toastAction"));
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QLabel::linkActivated, this, [this] { triggerAction(); });
        layout->addWidget(link);
    }
    adjustSize();

    ToastColumn::of(host)->add(this);
    // The display time counts from the moment the card has fully slid in.
    OverlayTimer::after(this, EntranceMs, [this] { OverlayTimer::after(this, m_displayMs, [this] { dismiss(); }); });
}

void Toast::triggerAction()
{
    if (m_dismissed)
        return;
    const std::function<void()> action = m_action;
    dismiss();
    if (action)
        action();
}

void Toast::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    Q_EMIT dismissed();
    deleteLater();
}

void Toast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, Qt::white);
    painter.setPen(QColor(0, 0, 0, 30));
    painter.drawPath(card);
}

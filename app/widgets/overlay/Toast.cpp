#include "widgets/overlay/Toast.h"

#include "widgets/overlay/OverlayTimer.h"
#include "widgets/overlay/ToastColumn.h"

#include "platform/views/ResourceIcons.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int MaxTextWidth = 320;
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
    // The card, its icon and its link are drawn by the application style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("tone", kind == Kind::Error ? "error" : "success");

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("toastIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(22, 22);
    // In the ink the style sheet gives the mark.
    ResourceIcons::setPixmap(icon, kind == Kind::Error ? ResourceIcons::Name::Close : ResourceIcons::Name::Check, 14);

    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("toastText"));
    message->setTextFormat(Qt::PlainText);
    // A short message stays on one line; only a long one wraps, at a fixed
    // width (a wrapping label left to itself would break even a short line).
    message->ensurePolished();
    m_staysUntilDismissed
        = text.contains(QLatin1Char('\n')) || message->fontMetrics().horizontalAdvance(text) > MaxTextWidth;
    if (m_staysUntilDismissed) {
        message->setWordWrap(true);
        message->setFixedWidth(MaxTextWidth);
        // More than a glance can read: it stays, and its text can be copied.
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        message->setCursor(Qt::IBeamCursor);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(icon);
    layout->addWidget(message, 1);
    if (!actionText.isEmpty()) {
        auto* link = new QLabel(actionText, this);
        link->setObjectName(QStringLiteral("toastAction"));
        link->setTextFormat(Qt::PlainText);
        link->setCursor(Qt::PointingHandCursor);
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->installEventFilter(this);
        connect(link, &QLabel::linkActivated, this, [this] { triggerAction(); });
        layout->addWidget(link);
    }
    if (m_staysUntilDismissed) {
        auto* close = new QPushButton(this);
        close->setObjectName(QStringLiteral("toastClose"));
        close->setFlat(true);
        close->setProperty("kind", QStringLiteral("link"));
        close->setCursor(Qt::PointingHandCursor);
        close->setToolTip(QStringLiteral("关闭"));
        ResourceIcons::setIcon(close, ResourceIcons::Name::Close);
        close->setIconSize(QSize(12, 12));
        connect(close, &QPushButton::clicked, this, &Toast::dismiss);
        layout->addWidget(close, 0, Qt::AlignTop);
    }
    adjustSize();

    ToastColumn::of(host)->add(this);
    // The display time counts from the moment the card has fully slid in.
    if (!m_staysUntilDismissed)
        OverlayTimer::after(
            this, EntranceMs, [this] { OverlayTimer::after(this, m_displayMs, [this] { dismiss(); }); });
}

bool Toast::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() == QStringLiteral("toastAction") && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT static_cast<QLabel*>(watched)->linkActivated(QStringLiteral("action"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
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

/*
 * Shows a card centred near the top edge of its host and removes it again without any input from
 * the user. The constructor does all the starting: it builds the card, watches the host for
 * resizes, fades in and sets the timers that lead to leave(), which fades out and then deletes the
 * widget. Both fades drive one opacity effect on the outer widget.
 */
#include "widgets/overlay/FriendRequestNotice.h"

#include "widgets/overlay/OverlayTimer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
void fade(QWidget* widget, qreal from, qreal to)
{
    // A widget carries one graphics effect: the card's shadow sits on its
    // frame, the fade on this outer widget.
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // The fade-in finds no effect and creates one; the fade-out finds that one and reuses it.
    if (!opacity) {
        opacity = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(opacity);
    }
    auto* animation = new QPropertyAnimation(opacity, "opacity", widget);
    animation->setDuration(FriendRequestNotice::AnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

FriendRequestNotice::FriendRequestNotice(QWidget* host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("friendRequestNotice"));
    // Clicks pass through to whatever lies beneath, so the notice blocks nothing while it is up.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("noticeCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    QColor shade = palette().color(QPalette::Shadow);
    shade.setAlpha(60);
    shadow->setColor(shade);
    card->setGraphicsEffect(shadow);

    auto* title = new QLabel(QStringLiteral("通知"), card);
    title->setObjectName(QStringLiteral("noticeTitle"));
    auto* message = new QLabel(QStringLiteral("您有新的好友申请"), card);
    message->setObjectName(QStringLiteral("noticeMessage"));

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 10, 16, 10);
    cardLayout->addWidget(title);
    cardLayout->addWidget(message);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(card);

    host->installEventFilter(this);
    place();
    show();
    raise();
    fade(this, 0.0, 1.0);
    // Nested so that the display time starts once the fade-in is over: leave() runs at about 1000
    // + 1500 = 2500 ms and deletion follows 1000 ms later.
    OverlayTimer::after(this, AnimationMs, [this] { OverlayTimer::after(this, DisplayMs, [this] { leave(); }); });
}

bool FriendRequestNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void FriendRequestNotice::leave()
{
    // A second call would restart the fade at full opacity and schedule another deletion.
    if (m_leaving)
        return;
    m_leaving = true;
    fade(this, 1.0, 0.0);
    OverlayTimer::after(this, AnimationMs, [this] { deleteLater(); });
}

void FriendRequestNotice::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // Keeps 12 px free on each side up to a width of 420: a host 800 wide gives 420 at x = 190,
    // one 400 wide gives 376 at x = 12.
    const int width = qMin(host->width() - 24, 420);
    resize(width, sizeHint().height());
    move((host->width() - width) / 2, 8);
}

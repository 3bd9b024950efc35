#include "widgets/overlay/ToastColumn.h"

#include "widgets/overlay/Toast.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPropertyAnimation>
#include <QWidget>

namespace {
constexpr int ToastTopMargin = 16;
constexpr int ToastGap = 8;
} // namespace

ToastColumn::ToastColumn(QWidget* host)
    : QObject(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("toastColumn"));
    host->installEventFilter(this);
}

ToastColumn* ToastColumn::of(QWidget* host)
{
    if (auto* column = host->findChild<ToastColumn*>(QStringLiteral("toastColumn"), Qt::FindDirectChildrenOnly))
        return column;
    return new ToastColumn(host);
}

void ToastColumn::add(QWidget* toast)
{
    m_toasts.append(toast);
    if (auto* card = qobject_cast<Toast*>(toast))
        connect(card, &Toast::dismissed, this, &ToastColumn::relayout);
    connect(toast, &QObject::destroyed, this, &ToastColumn::relayout);

    const QPoint target = targetOf(toast);
    toast->move(target.x(), -toast->height());
    toast->show();
    toast->raise();
    // Sliding down to its place below the others, a new card passes over
    // them: until it is in place, a click goes through it, so that one meant
    // for a card already shown (its "点击查看") is never caught by it.
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* slide = new QPropertyAnimation(toast, "pos", toast);
    slide->setDuration(Toast::EntranceMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(toast->pos());
    slide->setEndValue(target);
    connect(slide, &QPropertyAnimation::finished, toast,
        [toast] { toast->setAttribute(Qt::WA_TransparentForMouseEvents, false); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<QWidget*> ToastColumn::toasts() const
{
    QList<QWidget*> shown;
    for (const auto& toast : m_toasts) {
        if (toast && toast->isVisible())
            shown.append(toast);
    }
    return shown;
}

bool ToastColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        relayout();
    return QObject::eventFilter(watched, event);
}

QPoint ToastColumn::targetOf(QWidget* toast) const
{
    int y = ToastTopMargin;
    for (const auto& other : m_toasts) {
        if (!other || other == toast)
            break;
        if (!other->isHidden())
            y += other->height() + ToastGap;
    }
    return { (m_host->width() - toast->width()) / 2, y };
}

void ToastColumn::relayout()
{
    m_toasts.removeIf([](const QPointer<QWidget>& toast) { return !toast || toast->isHidden(); });
    for (const auto& toast : std::as_const(m_toasts)) {
        // A card still sliding in keeps its animation; only its end moves.
        if (auto* slide = toast->findChild<QPropertyAnimation*>())
            slide->setEndValue(targetOf(toast));
        else
            toast->move(targetOf(toast));
    }
}

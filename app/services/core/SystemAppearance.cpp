/*
 * Asks the desktop portal for its colour scheme without blocking the event loop and reduces the
 * answer to one of three values; a missing bus, an error or an odd answer ends as no preference.
 */
#include "services/core/SystemAppearance.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <memory>

namespace {
constexpr int PortalTimeoutMs = 1000;
} // namespace

SystemAppearance::Scheme SystemAppearance::fromPortalValue(const QVariant& value)
{
    QVariant inner = value;
    // The portal wraps the setting in one variant, some versions in two.
    for (int depth = 0; depth < 3; ++depth) {
        // Peels one wrapper per round. A uint 1 inside two variants takes two rounds, the third
        // finds a plain value and stops, and the result is Dark. The bound of three ends the loop
        // for deeper nesting too.
        if (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
            inner = qvariant_cast<QDBusVariant>(inner).variant();
        else if (inner.userType() == qMetaTypeId<QDBusArgument>())
            inner = qvariant_cast<QDBusArgument>(inner).asVariant();
        else
            break;
    }
    bool ok = false;
    const uint code = inner.toUInt(&ok);
    // `toUInt` also converts text such as "1", so strings are turned away by type.
    if (!ok || inner.userType() == QMetaType::QString)
        return Scheme::NoPreference;
    switch (code) {
    case 1:
        return Scheme::Dark;
    case 2:
        return Scheme::Light;
    default:
        return Scheme::NoPreference;
    }
}

QCoro::Task<SystemAppearance::Scheme> SystemAppearance::read()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return Scheme::NoPreference;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    QVariantList arguments;
    arguments.append(QStringLiteral("org.freedesktop.appearance"));
    arguments.append(QStringLiteral("color-scheme"));
    call.setArguments(arguments);
    const auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, PortalTimeoutMs));
    // A call that has already finished is read straight away; otherwise the coroutine sleeps until
    // the watcher signals.
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    // A timeout arrives as an error message and ends here. The check for arguments is needed
    // because `constFirst` must not be called on an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return Scheme::NoPreference;
    co_return fromPortalValue(reply.arguments().constFirst());
}

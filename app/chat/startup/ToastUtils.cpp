/*
 * Hands chat messages to the service notifier as chat notices for the views, and prints framed,
 * unquoted lines to the log.
 */
#include "chat/startup/ToastUtils.h"

#include "services/core/ServiceNotifier.h"

#include <QDebug>

void ToastUtils::toast(const QString& text)
{
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::ChatNotice, text);
}

void ToastUtils::log(const QString& text)
{
    const QString rule(35, QLatin1Char('='));
    qInfo().noquote() << rule;
    qInfo().noquote() << QStringLiteral("TENCENT_IM_PRINT:") + text;
    qInfo().noquote() << rule;
}

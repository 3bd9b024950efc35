#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QMultiHash>
#include <QObject>
#include <QStringList>

// The sends of one chat client that have not ended yet, by created message id, so
// that a sign-out lets them end before the session does, within a bound.
class APP_EXPORT ChatSendsUnderWay : public QObject {
    Q_OBJECT
public:
    void begin(const QString& id);
    void end(const QString& id);
    bool isEmpty() const { return m_ids.isEmpty(); }
    QStringList ids() const;
    // Done when none is under way any more, or after `boundMs`.
    QCoro::Task<> settle(int boundMs);

Q_SIGNALS:
    void settled();

private:
    // A send of the same message may start again (a resend) before the first has ended.
    QMultiHash<QString, bool> m_ids;
};

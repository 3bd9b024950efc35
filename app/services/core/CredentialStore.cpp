#include "services/core/CredentialStore.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace {
// The job is started only once the wait is in place, so a job that finishes
// at once cannot be missed. On a time-out the job is left to delete itself
// whenever it ends.
QCoro::Task<CredentialStore::Result> runJob(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = qCoro(job, &QKeychain::Job::finished, CredentialStore::timeout);
    job->start();
    const auto outcome = co_await std::move(finished);
    CredentialStore::Result result;
    if (!outcome) {
        job->setAutoDelete(true);
        result.error = QStringLiteral("no answer from the credential store within %1 ms")
                           .arg(static_cast<qint64>(CredentialStore::timeout.count()));
        co_return result;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = CredentialStore::Status::Ok;
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            result.value = reading->textData();
        break;
    case QKeychain::EntryNotFound:
        result.status = CredentialStore::Status::NotFound;
        break;
    default:
        // No bus, no Secret Service, no keyring and a locked keyring all land
        // here; none of them can hold the value.
        result.error = job->errorString();
        break;
    }
    job->deleteLater();
    co_return result;
}
} // namespace

QCoro::Task<CredentialStore::Result> CredentialStore::read(QString service, QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    return runJob(job);
}

QCoro::Task<CredentialStore::Result> CredentialStore::write(QString service, QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    return runJob(job);
}

QCoro::Task<CredentialStore::Result> CredentialStore::remove(QString service, QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    return runJob(job);
}

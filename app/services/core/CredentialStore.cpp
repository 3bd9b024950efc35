#include "services/core/CredentialStore.h"

#include <QTimer>

#include <coroutine>
#include <memory>

#include <qt6keychain/keychain.h>

namespace {
struct JobWait {
    std::coroutine_handle<> waiting;
    bool over = false;
    bool ended = false;
};

// The end of a job or the time-out, whichever comes first. The job's end is
// announced through the event queue; one announced just before the time-out
// may still be on its way when the wait is over. It is then delivered to a
// receiver that outlives the wait and finds it over, never into the
// coroutine that has moved on. Its copies share one wait. Named where it is
// awaited: a temporary of a co_await expression is destroyed twice by g++ 12.
class JobEnd {
public:
    JobEnd(QKeychain::Job* job, std::chrono::milliseconds timeout)
        : m_job(job)
        , m_timeout(timeout)
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_wait->waiting = waiting;
        auto* receiver = new QObject;
        auto* timer = new QTimer(receiver);
        timer->setSingleShot(true);
        const std::shared_ptr<JobWait> wait = m_wait;
        const auto finish = [wait, receiver](bool ended) {
            if (wait->over)
                return;
            wait->over = true;
            wait->ended = ended;
            // Later, not now: this runs inside one of its own calls.
            receiver->deleteLater();
            wait->waiting.resume();
        };
        QObject::connect(
            m_job, &QKeychain::Job::finished, receiver, [finish] { finish(true); }, Qt::QueuedConnection);
        QObject::connect(timer, &QTimer::timeout, receiver, [finish] { finish(false); });
        timer->start(m_timeout);
        m_job->start();
    }

    bool await_resume() const noexcept { return m_wait->ended; }

private:
    QKeychain::Job* m_job;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<JobWait> m_wait = std::make_shared<JobWait>();
};
} // namespace

QCoro::Task<CredentialStore::Result> CredentialStore::run(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    JobEnd end(job, timeout);
    const bool ended = co_await end;
    CredentialStore::Result result;
    if (!ended) {
        // The store still holds the job: it goes when it ends.
        job->setAutoDelete(true);
        result.error = QStringLiteral("no answer from the credential store within %1 ms")
                           .arg(static_cast<qint64>(timeout.count()));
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

QCoro::Task<CredentialStore::Result> CredentialStore::read(QString service, QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    return run(job);
}

QCoro::Task<CredentialStore::Result> CredentialStore::write(QString service, QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    return run(job);
}

QCoro::Task<CredentialStore::Result> CredentialStore::remove(QString service, QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    return run(job);
}

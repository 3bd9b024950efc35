#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace QKeychain {
class Job;
}

// The desktop's credential store (Secret Service, through QtKeychain). Every
// job is awaited with a time-out, and no insecure fallback is ever allowed.
class APP_EXPORT CredentialStore {
public:
    enum class Status { Ok, NotFound, Unavailable };
    struct Result {
        Status status = Status::Unavailable;
        QString value; // what a read found
        QString error; // why the store was unavailable
    };

    static QCoro::Task<Result> read(QString service, QString key);
    static QCoro::Task<Result> write(QString service, QString key, QString value);
    static QCoro::Task<Result> remove(QString service, QString key);
    // Starts the job and waits for its end within the time-out. The job is
    // left to the store until its end: deleted then, or by itself when the
    // wait was given up before.
    static QCoro::Task<Result> run(QKeychain::Job* job);

    static inline std::chrono::milliseconds timeout { 5000 };
};

#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// The originals this client has recorded with their orders, per account and
// order, by the MD5 of the picture's content. The platform has no call that
// reads an order's records back: this is how a picture picked again, or an
// older task of it resumed, is not recorded a second time.
//
// One row per account, order and picture in SQLite (`transfer-records.sqlite`
// in the app's data folder, table `recorded_originals`), so that a record
// costs the same in a seller's second year as on the first day. Rows are
// written on a worker of their own: no upload waits for them. A record is
// known to this run at once; a write that fails is logged, and the next run
// does not take the picture for recorded.
//
// Earlier runs kept every record in one value of the credential store
// (`Key`). It is moved in once, each account's part read on its own: a value
// that does not read whole (cut short, nested too deep, of another form) is
// kept aside whole in table `kept_aside` and logged, never dropped, and the
// key is removed only once the rows and what was kept aside are written.
class APP_EXPORT RecordedOriginals {
public:
    static inline const QString Key = QStringLiteral("RecordedOriginals");
    static inline const QString FileName = QStringLiteral("transfer-records.sqlite");

    // Where the rows are kept.
    static QString path();
    // Opens the records once per run and moves the old value in; true when
    // they are kept in their file. Started at start-up, awaited by the first
    // lookup; later calls answer at once.
    static QCoro::Task<bool> open();
    static QCoro::Task<bool> contains(qint64 userId, qint64 orderId, QString contentMd5);
    // Known to this run at once; completes once the row is written (true) or
    // its write failed (false, logged). Callers need not wait for it.
    static QCoro::Task<bool> add(qint64 userId, qint64 orderId, QString contentMd5);
    // Waits, at most `ms`, for the rows handed over so far (the run ends).
    static void waitForWrites(int ms);

    // The end of a run: this run's records forgotten, the file kept.
    static void closeForTest();
    // No records at all, as on a new device.
    static void resetForTest();
};

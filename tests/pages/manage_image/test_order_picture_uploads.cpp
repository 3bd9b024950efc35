#include "DriveAuthEndpoint.h"
#include "InstalledQuitGuard.h"
#include "MessageCapture.h"
#include "OrderChat.h"
#include "PictureFixtures.h"
#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "ScriptedFileDialog.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "UserSigEndpoint.h"
#include "Waits.h"
#include "chat/startup/InitTxim.h"
#include "chat/startup/TximListener.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureNotices.h"
#include "pages/orderPages/manageImage/OrderPictureUploads.h"
#include "pages/transferList/TransferTaskModel.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "provider/TransfersProvider.h"
#include "router/SignOutRoute.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Logout.h"
#include "services/core/Storage.h"
#include "services/core/SystemTray.h"
#include "services/core/TokenService.h"
#include "services/transfer/ConstantTransferList.h"
#include "services/transfer/RecordedOriginals.h"
#include "services/upload/ImageUploader.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"
#include "widgets/upload/UploadPreparationDialog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
using picturespage::LoadMs;
using picturespage::toastTexts;

constexpr int UploadMs = 20000;
} // namespace

// Originals and refined pictures uploaded from the pictures page through the
// transfer queue into the drive double, recorded on the platform double and
// announced to the order's group on the chat double.
class TestOrderPictureUploads : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;

    ManageImagePage* openLoaded()
    {
        ManageImagePage* page = picturespage::openLoaded(m_window.get(), false);
        if (!page)
            return nullptr;
        const ManageImagePageState* s = page->state();
        // The load's own phase check has answered (the seller's phase is 5 or
        // more on the platform), so it cannot overwrite what a test sets.
        if (!QTest::qWaitFor([s] { return s->sellerPhaseSort != 0; }, LoadMs))
            return nullptr;
        QTest::qWait(50);
        m_world.platform().clearRecords();
        return page;
    }

    QList<TransfersProvider::Task> tasksFor(const QStringList& names, bool refined, ManageImagePageState* state)
    {
        QList<TransfersModel> tasks;
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        for (const QString& name : names) {
            // One picture per name: a name is one camera shot, its content its own.
            const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 180, 200);
            const QString path = fixtures::write(m_dir.filePath(name), fixtures::picture(QSize(64, 48), "jpeg", colour));
            tasks.append(ImageUploader::driveUploadTask(name, path, QFileInfo(path).size(), PicturesWorld::OrderId,
                m_world.driveToken(), PicturesWorld::BuyerName, refined));
            BGUploadDataModel pending;
            pending.FilePath = path;
            pending.AssetId = path;
            pending.OrderId = PicturesWorld::OrderId;
            pending.Name = name;
            (refined ? uploads.refinedUploadList : uploads.originalUploadList).items->append(pending);
        }
        return TransfersProvider::share(tasks);
    }

    QList<Json> recorded() const { return m_world.orders()->recordedOriginals; }

    // Each notice the client sent to a group: (message id, text); a notice
    // sent again keeps its id.
    QList<QPair<QString, QString>> noticeIds() const
    {
        QList<QPair<QString, QString>> sent;
        for (const kolvane::chat::ChatRecordedCall& call : OrderChat::shared().service().requests()) {
            if (call.operation != QLatin1String("sendMessage"))
                continue;
            const Json& a = call.arguments;
            QString text;
            if (a.contains("message") && a["message"].contains("textElem") && a["message"]["textElem"].is_object())
                text = QString::fromStdString(a["message"]["textElem"].value("text", std::string()));
            sent.append({ QString::fromStdString(a.value("id", std::string())), text });
        }
        return sent;
    }

    QString writeBytes(const QString& name, const QByteArray& bytes) { return fixtures::write(m_dir.filePath(name), bytes); }

    // The account signs in as the client's start-up does: its session
    // stored, then the chat started and signed in with the platform's signature.
    void signInWithChat(qint64 userId)
    {
        GlobalData::userId = userId;
        runTask(ConstantUserId::setData(userId));
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY_WITH_TIMEOUT(
            OrderChat::shared().service().engine().isSignedIn(InitTxim::chatUserId(userId)), UploadMs);
    }

    // The text the window shows while sign-out waits for a transfer, if shown.
    SimpleAlert* signOutWaitShown() const
    {
        for (SimpleAlert* alert : m_window->findChildren<SimpleAlert*>()) {
            if (alert->isVisible() && alert->message() == Logout::WaitingForTransfersText)
                return alert;
        }
        return nullptr;
    }

    // Runs `upload` with the drive's last step answered `createMs` late and
    // runs `atCreate` once both halves' creates of its first picture are on their way.
    void whenCreatesGo(int createMs, std::function<void()> atCreate)
    {
        m_world.drive().delayRepliesOf(QStringLiteral("create"), createMs);
        auto creates = std::make_shared<int>(0);
        connect(&m_world.drive().server(), &SandboxServer::requestReceived, this,
            [creates, atCreate](const RecordedRequest& request) {
                if (request.queryValues(QStringLiteral("method")).value(0) == QStringLiteral("create")
                    && ++*creates == 2)
                    QTimer::singleShot(0, atCreate);
            });
    }

    // The client started again: what it keeps read anew, nothing of the run before in memory.
    void restart()
    {
        runTask(TransfersProvider::instance().flush());
        TransfersProvider::instance().resetForTest();
        RecordedOriginals::closeForTest();
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-manage-image"));
        runTask(Storage::init());
        runTask(RecordedOriginals::open());
    }

    QString contentMd5(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex())
            : QString();
    }

    // The values the records file kept aside, as a support person would read them.
    static QStringList keptAside()
    {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("aside-reader"));
            db.setDatabaseName(RecordedOriginals::path());
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT name, value FROM kept_aside"))) {
                while (query.next())
                    values.append(query.value(0).toString() + QLatin1Char('=') + query.value(1).toString());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("aside-reader"));
        return values;
    }

    // The page of an order whose seller has sent pictures already (phase 6).
    ManageImagePage* openPastFirstPictures()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        if (page)
            page->state()->sellerPhaseSort = 6;
        return page;
    }

    int uploadOriginals(ManageImagePage* page, const QStringList& names)
    {
        OrderPictureUploads& uploads = OrderPictureUploads::of(*page->state());
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasksFor(names, false, page->state()));
        return done.wait(UploadMs) ? done.first().at(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    void init()
    {
        m_world.reset();
        QString error;
        QVERIFY2(OrderChat::shared().reset(PicturesWorld::OrderId, PicturesWorld::Seller, PicturesWorld::Buyer, &error),
            qPrintable(error));
        TransfersProvider::instance().resetForTest();
        OrderPictureNotices::resetForTest();
        m_world.drive().failPart(-1);
        m_window = picturespage::shownWindow();
    }

    void cleanup()
    {
        disconnect(&m_world.drive().server(), &SandboxServer::requestReceived, this, nullptr);
        m_world.drive().delayRepliesOf({}, 0);
        Logout::endTransfers = nullptr;
        OverlayHost::resetForTest();
        TximListener::resetForTest();
        m_window.reset();
        OrderChat::shared().stop();
        m_world.drive().failPart(-1);
    }

    void originalsAreRecordedShownAndAnnounced()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 5;
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasksFor({ "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 3);

        // One record per picture, with the drive paths, whole KiB and pixels.
        QCOMPARE(recorded().size(), 3);
        QStringList names;
        for (const Json& r : recorded()) {
            names << QString::fromStdString(r["name"].get<std::string>());
            QCOMPARE(r["width"].get<qint64>(), 64);
            QCOMPARE(r["height"].get<qint64>(), 48);
            const QString url = QString::fromStdString(r["url"].get<std::string>());
            QVERIFY2(url.startsWith(m_world.orderFolder() + QStringLiteral("/原图/未处理原图/")), qPrintable(url));
            QVERIFY(QString::fromStdString(r["compressed_img_url"].get<std::string>())
                        .startsWith(m_world.orderFolder() + QStringLiteral("/压缩/未处理原图/")));
        }
        names.sort();
        QCOMPARE(names, QStringList({ "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg" }));
        QCOMPARE(state->unprocessedList.size(), 3);
        QCOMPARE(state->unprocessedDriveList.size(), 3);
        QVERIFY(uploads.originalUploadList.items->isEmpty());

        // The first record moved the order on, once.
        QTRY_COMPARE(m_world.updates().size(), 1);
        QTest::qWait(200);
        const QList<RecordedRequest> updates = m_world.updates();
        QCOMPARE(updates.size(), 1);
        const Json body = Json::parse(updates.first().body.toStdString());
        QCOMPARE(body["buyer_phase_sort"].get<int>(), 6);
        QCOMPARE(body["seller_phase_sort"].get<int>(), 6);
        QCOMPARE(state->sellerPhaseSort, 6);

        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了3张原图，请查收") } })));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("图片已全部上传")));
    }

    void aFailedUploadIsNotReportedAsSuccess()
    {
        // The buyer is past the originals' stage: the phase check after the
        // batch moves nothing either.
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        m_world.drive().failPart(0, QStringLiteral("broken"));
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasksFor({ "a.jpg", "broken.jpg", "c.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 2);
        QCOMPARE(done.first().at(1).toInt(), 3);
        QCOMPARE(recorded().size(), 2);
        // The failed picture stays pending; the others left the list.
        QCOMPARE(uploads.originalUploadList.items->size(), 1);
        QCOMPARE(uploads.originalUploadList.items->first().Name, QStringLiteral("broken.jpg"));
        QVERIFY(m_world.updates().isEmpty());
        const QStringList toasts = toastTexts(m_window.get());
        QVERIFY(!toasts.contains(QStringLiteral("图片已全部上传")));
        QVERIFY2(toasts.contains(QStringLiteral("已上传2张，1张上传失败：broken.jpg")), qPrintable(toasts.join('|')));
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了2张原图，请查收") } })));
    }

    // The picture reached the drive but its record with the order got no
    // reply: neither the toast nor the transfer row calls it uploaded, the
    // tab shows it at once as the next opening would, and resuming the task
    // records it without uploading it again or showing it twice.
    void anOriginalWhoseRecordFailedIsNotUploadedAndIsRecordedOnResume()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        m_world.orders()->lostRecordReplies = QStringList { "lost.jpg" };
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        const QList<TransfersProvider::Task> tasks = tasksFor({ "a.jpg", "lost.jpg", "c.jpg" }, false, state);
        uploads.uploadOriginalPic(page, tasks);
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 2);
        QCOMPARE(done.first().at(1).toInt(), 3);

        const TransfersProvider::Task lost = tasks.at(1);
        QCOMPARE(lost->title, QStringLiteral("lost.jpg"));
        QCOMPARE(lost->status, qint64(TransfersModel::Failed));
        QVERIFY(lost->imgSent < lost->imgSize);
        QVERIFY(TransfersProvider::instance().canResume(*lost));
        const QStringList toasts = toastTexts(m_window.get());
        QVERIFY(!toasts.contains(QStringLiteral("图片已全部上传")));
        QVERIFY2(toasts.contains(QStringLiteral("已上传2张，1张上传失败：lost.jpg")), qPrintable(toasts.join('|')));
        // In the order folder: on its tab and counted now, and still waiting to be recorded.
        QCOMPARE(state->unprocessedList.size(), 3);
        QTRY_COMPARE(page->model(0)->rowCount(), 3);
        QCOMPARE(page->tabTitle(0), QStringLiteral("原图    3张"));
        QVERIFY(page->tabPictures(0).at(1)->file.path.endsWith(QStringLiteral("/压缩/未处理原图/lost.jpg")));
        QCOMPARE(uploads.originalUploadList.items->size(), 1);

        // The platform answers again: the resume records it, and the drive sees no second upload.
        m_world.orders()->lostRecordReplies.clear();
        m_world.drive().server().clearRequests();
        const qsizetype recordsBefore = recorded().size();
        TransfersProvider::instance().resumeTaskById(lost->id);
        // Recorded: no longer waiting on the page.
        QTRY_VERIFY_WITH_TIMEOUT(uploads.originalUploadList.items->isEmpty(), UploadMs);
        QCOMPARE(lost->status, qint64(TransfersModel::Done));
        QCOMPARE(state->unprocessedList.size(), 3);
        QCOMPARE(recorded().size(), recordsBefore + 1);
        QCOMPARE(QString::fromStdString(recorded().last()["name"].get<std::string>()), QStringLiteral("lost.jpg"));
        QVERIFY(QString::fromStdString(recorded().last()["url"].get<std::string>())
                    .endsWith(QStringLiteral("/原图/未处理原图/lost.jpg")));
        QVERIFY(m_world.drive().server().requestsTo(DriveDouble::UploadPath).isEmpty());
        QCOMPARE(state->originalTabList.size(), 3);
        QCOMPARE(page->tabTitle(0), QStringLiteral("原图    3张"));
        // The batch told of the two it finished; the resume tells of its one, once.
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了2张原图，请查收") },
                { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));
        QTest::qWait(200);
        QCOMPARE(OrderChat::shared().notices().size(), 2);
    }

    // Originals and refined pictures join their tabs at once, with their counts.
    void uploadedPicturesShowOnTheirTabsAtOnce()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        m_world.putPictures("未处理原图", 5);
        m_world.putPictures("已推荐原图", 5, true, "r");
        m_world.putPictures("已精修", 2, true, "f");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        QTRY_COMPARE(page->model(0)->rowCount(), 10);
        QTRY_COMPARE(page->model(2)->rowCount(), 2);
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasksFor({ "n1.jpg", "n2.jpg", "n3.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(page->tabTitle(0), QStringLiteral("原图    8张"));
        QCOMPARE(page->model(0)->rowCount(), 13);
        QVERIFY(page->tabPictures(0).contains(state->unprocessedDriveList.last()));

        uploads.uploadRefinedPic(page, tasksFor({ "f9.jpg" }, true, state));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(page->tabTitle(2), QStringLiteral("精修    3张"));
        QCOMPARE(page->model(2)->rowCount(), 3);
        QCOMPARE(page->tabPictures(2).first()->file.fileName(), QStringLiteral("f9.jpg"));
    }

    // A picture picked again once it is in the order folder (after a failure
    // the user took for a lost upload), under its name or another (a copy of
    // the file), is neither stored twice nor shown twice, recorded once and
    // announced once.
    void aPicturePickedAgainIsStoredAndShownOnce_data()
    {
        QTest::addColumn<QString>("againAs");
        QTest::newRow("the same name") << "again.jpg";
        QTest::newRow("another name") << "again_copy.jpg";
    }

    void aPicturePickedAgainIsStoredAndShownOnce()
    {
        QFETCH(QString, againAs);
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        const qsizetype before = state->unprocessedDriveList.size();
        const QList<TransfersProvider::Task> first = tasksFor({ "again.jpg" }, false, state);
        uploads.uploadOriginalPic(page, first);
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(state->unprocessedDriveList.size(), before + 1);
        const QString title = page->tabTitle(0);

        QCOMPARE(recorded().size(), 1);
        QTRY_COMPARE(OrderChat::shared().notices().size(), 1);

        // The same bytes, picked under `againAs`.
        QFile picked(first.first()->path);
        QVERIFY(picked.open(QIODevice::ReadOnly));
        const QString local = againAs == "again.jpg" ? first.first()->path : writeBytes(againAs, picked.readAll());
        const QList<TransfersProvider::Task> again
            = TransfersProvider::share({ ImageUploader::driveUploadTask(againAs, local, QFileInfo(local).size(),
                PicturesWorld::OrderId, m_world.driveToken(), PicturesWorld::BuyerName, false) });
        uploads.uploadOriginalPic(page, again);
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.last().at(0).toInt(), 1);
        QCOMPARE(again.first()->status, qint64(TransfersModel::Done));
        for (const char* copy : { "/原图/未处理原图", "/压缩/未处理原图" })
            QCOMPARE(m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(copy)),
                QStringList { "again.jpg" });
        QCOMPARE(state->unprocessedDriveList.size(), before + 1);
        QCOMPARE(page->tabTitle(0), title);
        // Recorded and announced once: found stored, it was not uploaded again.
        QTest::qWait(200);
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));
    }

    // What this client recorded is kept on the device, not in the credential
    // store: after a restart the picture picked again is not recorded again.
    void recordsSurviveARestartOutsideTheCredentialStore()
    {
        ManageImagePage* page = openPastFirstPictures();
        QVERIFY(page);
        QCOMPARE(uploadOriginals(page, { "kept.jpg" }), 1);
        QCOMPARE(recorded().size(), 1);

        restart();
        QVERIFY(!Storage::getText(RecordedOriginals::Key));
        QCOMPARE(uploadOriginals(page, { "kept.jpg" }), 1);
        QTest::qWait(200);
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(
            m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + QStringLiteral("/原图/未处理原图")),
            QStringList { "kept.jpg" });
    }

    // The records of earlier runs, one value in the credential store, move to
    // the device's records once, each account's part read on its own. A value
    // that does not read whole is kept aside whole and logged; the accounts
    // that do read keep their records; the old key goes once the rows are in.
    void oldRecordsMoveInAndWhatDoesNotReadIsKeptAside_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << QString()
                               << QStringLiteral(",\"10002\":{\"9\":[\"0123456789abcdef0123456789abcdef\"]}}") << true;
        QTest::newRow("cut short") << QString() << QStringLiteral(",\"20002\":{\"9\":[\"0123456789ab") << false;
        QTest::newRow("nested too deep") << QString()
                                         << QStringLiteral(",\"20002\":{\"9\":") + QString(300, QLatin1Char('['))
                + QString(300, QLatin1Char(']')) + QStringLiteral("}}")
                                         << false;
        QTest::newRow("another form, first")
            << QStringLiteral("\"20002\":{\"9\":{\"x\":1}},") << QStringLiteral("}") << false;
    }

    void oldRecordsMoveInAndWhatDoesNotReadIsKeptAside()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, whole);
        ManageImagePage* page = openPastFirstPictures();
        QVERIFY(page);
        QCOMPARE(uploadOriginals(page, { "old.jpg" }), 1);
        QCOMPARE(recorded().size(), 1);

        // An earlier client recorded it, in one value of the credential store.
        RecordedOriginals::resetForTest();
        const QString value = QStringLiteral("{") + before
            + QStringLiteral("\"%1\":{\"%2\":[\"%3\"]}")
                  .arg(PicturesWorld::Seller)
                  .arg(PicturesWorld::OrderId)
                  .arg(contentMd5("old.jpg"))
            + after;
        QVERIFY(runTask(Storage::setText(RecordedOriginals::Key, value)));
        LoggerManager::resetForTest(true);
        MessageCapture console;
        restart();

        QCOMPARE(uploadOriginals(page, { "old.jpg" }), 1);
        QTest::qWait(200);
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(
            keptAside(), whole ? QStringList() : QStringList { RecordedOriginals::Key + QLatin1Char('=') + value });
        QCOMPARE(console.contains(QStringLiteral("kept_aside")), !whole);
        LoggerManager::resetForTest();
        // Gone from the credential store, also for the next run.
        QTRY_VERIFY(!Storage::getText(RecordedOriginals::Key));
        restart();
        QVERIFY(!Storage::getText(RecordedOriginals::Key));
        if (whole)
            QVERIFY(runTask(RecordedOriginals::contains(10002, 9, QStringLiteral("0123456789abcdef0123456789abcdef"))));
    }

    // The records are written beside the uploads, never in their way: with
    // the records file held by another writer, the batch goes on and every
    // picture is recorded with the order; the rows follow once it is free.
    void theNextPictureDoesNotWaitForTheRecordsWrite()
    {
        ManageImagePage* page = openPastFirstPictures();
        QVERIFY(page);
        QVERIFY(runTask(RecordedOriginals::open()));
        const QString holder = QStringLiteral("records-holder");
        {
            QSqlDatabase held = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
            held.setDatabaseName(RecordedOriginals::path());
            QVERIFY(held.open());
            QSqlQuery hold(held);
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));

            QCOMPARE(uploadOriginals(page, { "held1.jpg", "held2.jpg", "held3.jpg" }), 3);
            QCOMPARE(recorded().size(), 3);
            QSqlQuery rows(held);
            QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM recorded_originals")) && rows.next());
            QCOMPARE(rows.value(0).toInt(), 0);
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            held.close();
        }
        QSqlDatabase::removeDatabase(holder);

        restart();
        for (const char* name : { "held1.jpg", "held2.jpg", "held3.jpg" })
            QVERIFY(runTask(RecordedOriginals::contains(
                PicturesWorld::Seller, PicturesWorld::OrderId, contentMd5(QString::fromLatin1(name)))));
    }

    // Another picture of the same name and size is in the order folder (one
    // camera's files all have one size): this one is stored beside it under
    // the name the drive gives, recorded, shown and announced under that name.
    void aDifferentPictureOfTheSameNameAndSizeIsUploadedBesideIt()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        const QByteArray mine = fixtures::picture(QSize(64, 48), "jpeg", QColor(30, 90, 200));
        QByteArray theirs = mine;
        // The same size and header, another picture.
        theirs[theirs.size() - 10] = char(theirs.at(theirs.size() - 10) ^ 0x5a);
        for (const char* copy : { "/原图/未处理原图/DSC0001.jpg", "/压缩/未处理原图/DSC0001.jpg" })
            QVERIFY(m_world.drive().putFile(m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(copy), theirs));
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        QTRY_COMPARE(state->unprocessedDriveList.size(), 1);
        const QString local = writeBytes(QStringLiteral("DSC0001.jpg"), mine);
        const QList<TransfersProvider::Task> tasks = TransfersProvider::share({ ImageUploader::driveUploadTask(
            QStringLiteral("DSC0001.jpg"), local, mine.size(), PicturesWorld::OrderId, m_world.driveToken(),
            PicturesWorld::BuyerName, false) });
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasks);
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 1);

        for (const char* copy : { "/原图/未处理原图", "/压缩/未处理原图" })
            QCOMPARE(m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(copy)),
                (QStringList { "DSC0001(1).jpg", "DSC0001.jpg" }));
        QCOMPARE(m_world.drive()
                     .node(m_world.driveToken(), m_world.orderFolder() + QStringLiteral("/原图/未处理原图/DSC0001(1).jpg"))
                     ->content,
            mine);
        QCOMPARE(m_world.drive()
                     .node(m_world.driveToken(), m_world.orderFolder() + QStringLiteral("/原图/未处理原图/DSC0001.jpg"))
                     ->content,
            theirs);
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(QString::fromStdString(recorded().first()["name"].get<std::string>()), QStringLiteral("DSC0001(1).jpg"));
        QVERIFY(QString::fromStdString(recorded().first()["url"].get<std::string>())
                    .endsWith(QStringLiteral("/原图/未处理原图/DSC0001(1).jpg")));
        QCOMPARE(tasks.first()->title, QStringLiteral("DSC0001(1).jpg"));
        QCOMPARE(tasks.first()->status, qint64(TransfersModel::Done));
        // Both pictures on the tab, each as itself.
        QCOMPARE(state->unprocessedDriveList.size(), 2);
        QStringList shown;
        for (const ManageImagePageState::Picture& picture : std::as_const(state->unprocessedDriveList))
            shown.append(picture->file.fileName());
        shown.sort();
        QCOMPARE(shown, (QStringList { "DSC0001(1).jpg", "DSC0001.jpg" }));
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));
    }

    // An older task of a picture failed (its record refused in this run, or
    // an earlier run killed halfway); the picture has since been stored and
    // recorded by another upload. The older task is settled: its resume, if
    // any, records nothing, and the group hears of the picture once.
    void anOlderTaskOfARecordedPictureRecordsNothingMore_data()
    {
        QTest::addColumn<bool>("earlierRun");
        QTest::newRow("已上传，待记录 in this run") << false;
        QTest::newRow("上传失败 50 % of a killed run") << true;
    }

    void anOlderTaskOfARecordedPictureRecordsNothingMore()
    {
        QFETCH(bool, earlierRun);
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        GlobalData::baiduDiskAuthData.accessToken = m_world.driveToken();
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        TransfersProvider::Task older;
        if (earlierRun) {
            // What a killed run left: half sent, nothing known of the content.
            TransfersModel left = *tasksFor({ "shot.jpg" }, false, state).first();
            left.id = QStringLiteral("killed");
            left.status = TransfersModel::Running;
            left.imgSent = 50;
            left.imgSize = 100;
            left.baiduTask->accessToken.clear();
            TransfersProvider::instance().setFileList({ left });
            older = TransfersProvider::instance().tasks().first();
        } else {
            m_world.orders()->lostRecordReplies = QStringList { "shot.jpg" };
            const QList<TransfersProvider::Task> first = tasksFor({ "shot.jpg" }, false, state);
            uploads.uploadOriginalPic(page, first);
            QVERIFY(done.wait(UploadMs));
            older = first.first();
            QCOMPARE(TransferTaskModel::statusText(*older), TransfersProvider::UploadedUnrecordedText);
            m_world.orders()->lostRecordReplies.clear();
        }
        QCOMPARE(older->status, qint64(TransfersModel::Failed));
        const qsizetype recordsBefore = recorded().size();

        // Picked again: stored (or found stored) and recorded by the new task.
        uploads.uploadOriginalPic(page, tasksFor({ "shot.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QTRY_COMPARE(recorded().size(), recordsBefore + 1);
        if (earlierRun) {
            // Nothing told the killed run's task of its content: its resume finds it stored and recorded.
            QVERIFY(TransfersProvider::instance().canResume(*older));
            TransfersProvider::instance().resumeTaskById(older->id);
            QTRY_COMPARE_WITH_TIMEOUT(older->status, qint64(TransfersModel::Done), UploadMs);
        } else {
            // Settled by the record: nothing left to resume.
            QTRY_COMPARE(older->status, qint64(TransfersModel::Done));
            QVERIFY(!TransfersProvider::instance().canResume(*older));
        }
        QVERIFY(!older->unrecorded);
        QTest::qWait(300);
        QCOMPARE(recorded().size(), recordsBefore + 1);
        for (const char* copy : { "/原图/未处理原图", "/压缩/未处理原图" })
            QCOMPARE(m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(copy)),
                QStringList { "shot.jpg" });
        // One picture stored: the group hears of one, once.
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));
    }

    // The buyer uploads to the order (whose drive is the seller's) and the
    // client is killed while the drive's last step answers: after the
    // restart the row's 恢复到队列 stores the picture in the order's folder,
    // never on the buyer's own drive, records and announces it. Killed again
    // just after that notice, before the list was written, the next resume
    // finds it stored and recorded, and tells nobody again.
    void aResumedUploadOfAnEarlierRunGoesToTheOrdersDrive()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        GlobalData::userId = PicturesWorld::Buyer;
        m_world.drive().removeAccount(DriveAuthEndpoint::accessTokenOf(PicturesWorld::Buyer));
        const QString own = DriveAuthEndpoint::ensureAccount(m_world.drive(), PicturesWorld::Buyer);
        GlobalData::baiduDiskAuthData.accessToken = own;
        const QString local = fixtures::write(
            m_dir.filePath("IMG_2042.jpg"), fixtures::picture(QSize(64, 48), "jpeg", QColor(200, 120, 30)));
        // What the killed run left: its create was on its way.
        TransfersModel left = ImageUploader::driveUploadTask(QStringLiteral("IMG_2042.jpg"), local,
            QFileInfo(local).size(), PicturesWorld::OrderId, QString(), PicturesWorld::BuyerName, false);
        left.status = TransfersModel::Failed;
        left.uploadedHere = true;
        left.unrecorded = true;
        TransfersProvider& queue = TransfersProvider::instance();
        const auto resume = [&] {
            queue.resetForTest();
            queue.setFileList({ left });
            const TransfersProvider::Task task = queue.tasks().first();
            if (!queue.canResume(*task))
                return false;
            queue.resumeTaskById(task->id);
            return QTest::qWaitFor([task] { return task->status == TransfersModel::Done; }, UploadMs);
        };
        QVERIFY(resume());
        for (const char* copy : { "/原图/未处理原图", "/压缩/未处理原图" })
            QCOMPARE(m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(copy)),
                QStringList { "IMG_2042.jpg" });
        QVERIFY(m_world.drive().children(own, QStringLiteral("/apps/Ostrela")).isEmpty());
        QTRY_COMPARE(recorded().size(), 1);
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));

        QVERIFY(resume());
        QTest::qWait(300);
        QCOMPARE(recorded().size(), 1);
        QCOMPARE(OrderChat::shared().notices().size(), 1);
        QCOMPARE(m_world.drive().children(m_world.driveToken(), m_world.orderFolder() + "/原图/未处理原图"),
            QStringList { "IMG_2042.jpg" });
    }

    // The client is killed while the drive's last step of a picture is on
    // its way; the drive makes the picture all the same. After the restart,
    // with the list as the run last wrote it, the picture is found in the
    // order folder by 恢复到队列 or by picking it again, and the order's
    // group hears of it once. Killed just after its notice instead, the
    // resume finds it recorded and tells nobody again.
    void aPictureStoredByAKilledUploadIsAnnouncedOnce_data()
    {
        QTest::addColumn<bool>("refined");
        QTest::addColumn<QString>("after");
        QTest::newRow("original, 恢复到队列") << false << "resumed";
        QTest::newRow("original, picked again") << false << "picked again";
        QTest::newRow("refined, 恢复到队列") << true << "resumed";
        QTest::newRow("refined, picked again") << true << "picked again";
        QTest::newRow("original told before, 恢复到队列") << false << "told, resumed";
    }

    void aPictureStoredByAKilledUploadIsAnnouncedOnce()
    {
        QFETCH(bool, refined);
        QFETCH(QString, after);
        ManageImagePage* page = openPastFirstPictures();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        if (refined)
            state->sellerPhaseSort = 7;
        TransfersProvider& queue = TransfersProvider::instance();
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        const auto upload = [&](const QList<TransfersProvider::Task>& tasks) {
            if (refined)
                uploads.uploadRefinedPic(page, tasks);
            else
                uploads.uploadOriginalPic(page, tasks);
        };
        const QString name = refined ? QStringLiteral("kept-f.jpg") : QStringLiteral("kept.jpg");
        const QString folder = refined ? QStringLiteral("已精修") : QStringLiteral("未处理原图");
        const QList<QPair<QString, QString>> once { { "@KWDX#7",
            refined ? QStringLiteral("我上传了1张精修图，请查收") : QStringLiteral("我上传了1张原图，请查收") } };

        bool creating = false;
        whenCreatesGo(waits::ms(1500), [&creating] { creating = true; });
        const QList<TransfersProvider::Task> killed = tasksFor({ name }, refined, state);
        upload(killed);
        QTRY_VERIFY_WITH_TIMEOUT(creating, UploadMs);
        // The list as the run last wrote it.
        runTask(queue.flush());
        const std::optional<QList<TransfersModel>> written = ConstantTransferList::getData();
        QVERIFY(written);
        QCOMPARE(written->size(), 1);
        if (after == "told, resumed") {
            QVERIFY(done.wait(UploadMs));
            QTRY_COMPARE(OrderChat::shared().notices(), once);
            QCOMPARE(recorded().size(), 1);
        }
        restart();
        // The drive answers the run that is gone: nothing of it reaches the new one.
        QTRY_VERIFY_WITH_TIMEOUT(killed.first()->uploadedHere.value_or(false), UploadMs);
        disconnect(&m_world.drive().server(), &SandboxServer::requestReceived, this, nullptr);
        m_world.drive().delayRepliesOf({}, 0);

        queue.setFileList(*written);
        const TransfersProvider::Task older = queue.tasks().first();
        QCOMPARE(older->status, qint64(TransfersModel::Failed));
        if (after == "picked again") {
            upload(tasksFor({ name }, refined, state));
            QVERIFY(done.wait(UploadMs));
        } else {
            QVERIFY(queue.canResume(*older));
            queue.resumeTaskById(older->id);
        }
        // Settled either way: nothing is left to resume.
        QTRY_COMPARE_WITH_TIMEOUT(older->status, qint64(TransfersModel::Done), UploadMs);
        for (const char* half : { "/原图/", "/压缩/" })
            QCOMPARE(m_world.drive().children(
                         m_world.driveToken(), m_world.orderFolder() + QString::fromUtf8(half) + folder),
                QStringList { name });
        if (!refined)
            QTRY_COMPARE(recorded().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(OrderChat::shared().notices(), once, UploadMs);
        QTest::qWait(waits::ms(300));
        QCOMPARE(OrderChat::shared().notices(), once);
        if (!refined)
            QCOMPARE(recorded().size(), 1);
    }

    // A pick whose files are no pictures says so, and only so.
    void aPickOfNoPicturesIsRefusedAlone()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        const QString fake = fixtures::write(m_dir.filePath("IMG_0.jpg"), fixtures::fakeJpeg(200 * 1024, 5));
        scriptedFileDialog().on("pickFiles",
            [fake](const QVariantList&) { return kolvane::channels::ChannelReply::success(QStringList { fake }); });
        page->state()->currentIndex = 0;
        runTask(OrderPictureUploads::of(*page->state()).pressUpload());
        QTRY_VERIFY(toastTexts(m_window.get()).contains(ImageUploader::NotAPictureText));
        QTest::qWait(100);
        const QStringList toasts = toastTexts(m_window.get());
        QVERIFY2(toasts == QStringList { ImageUploader::NotAPictureText }, qPrintable(toasts.join('|')));
        QVERIFY(TransfersProvider::instance().tasks().isEmpty());
    }

    // An empty file and text named like a picture, picked with a picture, are
    // refused before the preparation says what is ready; the rest of the run
    // counts only the picture that goes, and the end says it arrived.
    void filesThatAreNoPicturesAreRefusedBeforeTheReadyCount()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        const QString real = fixtures::write(
            m_dir.filePath("IMG_READY.jpg"), fixtures::picture(QSize(64, 48), "jpeg", QColor(40, 90, 160)));
        const QString empty = fixtures::write(m_dir.filePath("IMG_EMPTY.jpg"), QByteArray());
        const QString text = fixtures::write(m_dir.filePath("IMG_TEXT.jpg"), "这不是图片，只是文字");
        scriptedFileDialog().on("pickFiles", [=](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList { empty, real, text });
        });
        state->currentIndex = 0;
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        auto pressing = uploads.pressUpload();
        const auto dialog = [this] { return m_window->window()->findChild<UploadPreparationDialog*>(); };
        QTRY_VERIFY_WITH_TIMEOUT(dialog() && dialog()->state() == UploadPreparationDialog::State::Done, LoadMs);
        QCOMPARE(dialog()->bodyText(), QStringLiteral("处理完成，共 1 个文件，已准备好上传！"));
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("preparationButton")), Qt::LeftButton);
        runTask(std::move(pressing));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 1);
        QCOMPARE(done.first().at(1).toInt(), 1);
        QCOMPARE(TransfersProvider::instance().tasks().size(), 1);
        QCOMPARE(recorded().size(), 1);
        const QStringList toasts = toastTexts(m_window.get());
        QVERIFY2(toasts.contains(ImageUploader::NotAPictureText), qPrintable(toasts.join('|')));
        QVERIFY2(toasts.contains(OrderPictureUploads::AllUploadedText), qPrintable(toasts.join('|')));
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })));
    }

    // The group notice of a batch is refused, or its answer is lost (the
    // service has it): the page says so, and after the next batch the same
    // notice goes again with its id and text (a service that has it answers
    // with it, never showing it twice). It is never counted into the next
    // batch's notice, which tells of that batch's pictures alone.
    void aFailedNoticeIsSentAgainAndNeverCountedAgain_data()
    {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("refused") << false;
        QTest::newRow("answer lost") << true;
    }

    void aFailedNoticeIsSentAgainAndNeverCountedAgain()
    {
        QFETCH(bool, answerLost);
        m_world.reset(PicturesWorld::BuyerName, 6);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 6;
        ChatServiceDouble& chat = OrderChat::shared().service();
        if (answerLost)
            chat.loseAnswers(QStringLiteral("sendMessage"));
        else
            chat.failNext(QStringLiteral("sendMessage"), 1, 10007, QStringLiteral("busy"));
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadOriginalPic(page, tasksFor({ "n1.jpg", "n2.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts(m_window.get()).contains(OrderPictureNotices::NoticeFailedText), UploadMs);
        QCOMPARE(OrderPictureNotices::unsettled(PicturesWorld::OrderId, false), 1);
        chat.clearFaults();

        uploads.uploadOriginalPic(page, tasksFor({ "n3.jpg" }, false, state));
        QVERIFY(done.wait(UploadMs));
        QTRY_COMPARE(noticeIds().size(), 3);
        const QList<QPair<QString, QString>> sent = noticeIds();
        QCOMPARE(sent.at(0).second, QStringLiteral("我上传了2张原图，请查收"));
        QCOMPARE(sent.at(1), sent.at(0));
        QCOMPARE(sent.at(2).second, QStringLiteral("我上传了1张原图，请查收"));
        QVERIFY(sent.at(2).first != sent.at(0).first);
        QCOMPARE(OrderPictureNotices::unsettled(PicturesWorld::OrderId, false), 0);
        QTest::qWait(200);
        QCOMPARE(noticeIds().size(), 3);
    }

    void nothingArrivedSendsNoNotice()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        m_world.drive().failPart(0);
        OrderPictureUploads& uploads = OrderPictureUploads::of(*page->state());
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadRefinedPic(page, tasksFor({ "r.jpg" }, true, page->state()));
        QVERIFY(done.wait(UploadMs));
        QCOMPARE(done.first().at(0).toInt(), 0);
        QTest::qWait(100);
        QVERIFY(OrderChat::shared().notices().isEmpty());
    }

    void refinedPicturesGoFirstAndMoveTheOrderOn()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->sellerPhaseSort = 7;
        OrderPictureUploads& uploads = OrderPictureUploads::of(*state);
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        uploads.uploadRefinedPic(page, tasksFor({ "f1.jpg", "f2.jpg" }, true, state));
        QVERIFY(done.wait(UploadMs));
        // No platform record for refined pictures; both copies in the refined folders.
        QVERIFY(recorded().isEmpty());
        QCOMPARE(state->refinedList.size(), 2);
        QCOMPARE(state->refinedDriveList.size(), 2);
        for (const char* name : { "f1.jpg", "f2.jpg" }) {
            QVERIFY(m_world.drive().node(m_world.driveToken(),
                m_world.orderFolder() + QStringLiteral("/原图/已精修/") + QString::fromLatin1(name)));
            QVERIFY(m_world.drive().node(m_world.driveToken(),
                m_world.orderFolder() + QStringLiteral("/压缩/已精修/") + QString::fromLatin1(name)));
        }
        QTRY_COMPARE(m_world.updates().size(), 1);
        QTest::qWait(200);
        const QList<RecordedRequest> updates = m_world.updates();
        QCOMPARE(updates.size(), 1);
        QCOMPARE(Json::parse(updates.first().body.toStdString())["seller_phase_sort"].get<int>(), 8);
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了2张精修图，请查收") } })));
    }

    void aClosedPageIsLeftAloneButTheOriginalIsRecorded()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->state()->sellerPhaseSort = 5;
        m_world.drive().setPartDelay(200);
        OrderPictureUploads::of(*page->state()).uploadOriginalPic(page, tasksFor({ "late.jpg" }, false, page->state()));
        delete page;
        QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 1, UploadMs);
        QTRY_COMPARE(m_world.updates().size(), 1);
        m_world.drive().setPartDelay(0);
        QTRY_COMPARE(OrderChat::shared().notices().size(), 1);
        QVERIFY(toastTexts(m_window.get()).isEmpty());
    }

    // Sign-out comes while the drive's last step of the first picture is on
    // its way: that picture is stored and recorded as sign-out waits, and the
    // order's group hears of it once, though its batch never ends.
    void aPictureStoredWhileSignOutWaitsIsAnnouncedOnce()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->state()->sellerPhaseSort = 6;
        m_world.drive().delayRepliesOf(QStringLiteral("create"), waits::ms(1500));
        bool signedOut = false;
        bool ended = false;
        int creates = 0;
        connect(&m_world.drive().server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            // Both halves of the first picture (original and small copy) are on their way.
            if (request.queryValues(QStringLiteral("method")).value(0) != QStringLiteral("create") || ++creates != 2)
                return;
            signedOut = true;
            QCoro::connect(TransfersProvider::instance().endSession(), this, [&ended] { ended = true; });
        });
        OrderPictureUploads::of(*page->state())
            .uploadOriginalPic(page, tasksFor({ "first.jpg", "second.jpg" }, false, page->state()));
        QTRY_VERIFY_WITH_TIMEOUT(signedOut, UploadMs);
        QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 1, UploadMs);
        QTRY_COMPARE_WITH_TIMEOUT(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我上传了1张原图，请查收") } })), UploadMs);
        QTRY_VERIFY_WITH_TIMEOUT(ended, UploadMs);
        disconnect(&m_world.drive().server(), &SandboxServer::requestReceived, this, nullptr);
        m_world.drive().delayRepliesOf({}, 0);
        QTest::qWait(waits::ms(300));
        QCOMPARE(OrderChat::shared().notices().size(), 1);
        QCOMPARE(recorded().size(), 1);
    }

    // 退出登录 while the drive's last step of a picture is on its way, then
    // 退出网盘 from the tray while sign-out waits for it: the window says
    // that sign-out waits for the transfer, and the run ends only once the
    // session is over, so that the next start finds nobody signed in.
    void aQuitWhileSignOutWaitsEndsTheSessionFirst()
    {
        MainWindow& window = m_world.host().window();
        const InstalledQuitGuard guard(window);
        QVERIFY(guard.installed);
        window.show();
        OverlayHost::setRoot(m_window.get());
        // As the root view wires it.
        Logout::endTransfers = &SignOutRoute::endTransfers;
        runTask(ConstantUserId::setData(PicturesWorld::Seller));
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->state()->sellerPhaseSort = 6;
        bool signedOut = false;
        whenCreatesGo(waits::ms(3000), [this, &signedOut] {
            QVERIFY(!signOutWaitShown());
            QCoro::connect(Logout::call(), this, [&signedOut] { signedOut = true; });
        });
        OrderPictureUploads::of(*page->state())
            .uploadOriginalPic(page, tasksFor({ "leaving.jpg" }, false, page->state()));
        QTRY_VERIFY_WITH_TIMEOUT(signOutWaitShown(), UploadMs);
        QVERIFY(Logout::isRunning());

        SystemTray::handleMenuItem(QStringLiteral("exit_app"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), UploadMs);
        // The run may end here: the session is over.
        QVERIFY(signedOut);
        QVERIFY(!Storage::getData(TokenService::TokenKey));
        QVERIFY(!Storage::getData(ConstantUserId::Key));
        QCOMPARE(GlobalData::userId, 0);
        QVERIFY(!runTask(ChatKitCore::instance().sdk().getLoginUser()).ok());
        QTRY_VERIFY(!OrderChat::shared().service().engine().isSignedIn(InitTxim::chatUserId(PicturesWorld::Seller)));
        QVERIFY(!signOutWaitShown());
        // The picture whose last step was awaited was stored and recorded.
        QCOMPARE(recorded().size(), 1);
    }

    // What the order's group is owed when the run or the session ends before
    // it is told: a picture stored while the client quits (its batch never
    // ends), or a notice whose answer is lost before the account signs out.
    // It is kept for that account and told once at its next sign-in (the
    // same message again, the service taking it once), not at another's.
    void anOwedNoticeIsToldOnceAtTheAccountsNextSignIn_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("picture stored during a quit") << "quit";
        QTest::newRow("notice lost, then sign-out") << "sign-out";
    }
    void anOwedNoticeIsToldOnceAtTheAccountsNextSignIn()
    {
        QFETCH(QString, end);
        UserSigEndpoint::install(m_world.platform(), OrderChat::Key, OrderChat::AppId);
        ConstConfig::TximAppId = OrderChat::AppId;
        runTask(ConstantUserId::setData(PicturesWorld::Seller));
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->state()->sellerPhaseSort = 6;
        TransfersProvider& queue = TransfersProvider::instance();
        ChatServiceDouble& chat = OrderChat::shared().service();
        const QString told = QStringLiteral("我上传了1张原图，请查收");
        OrderPictureUploads& uploads = OrderPictureUploads::of(*page->state());
        if (end == "quit") {
            // The quit waits long enough for the picture's last step.
            queue.setSignOutWaitForTest(UploadMs);
            bool quit = false;
            whenCreatesGo(waits::ms(1000), [&quit] {
                TransfersProvider::instance().endRun();
                quit = true;
            });
            uploads.uploadOriginalPic(page, tasksFor({ "at-quit.jpg" }, false, page->state()));
            QTRY_VERIFY_WITH_TIMEOUT(quit, UploadMs);
            QCOMPARE(recorded().size(), 1);
            QVERIFY(noticeIds().isEmpty());
        } else {
            chat.loseAnswers(QStringLiteral("sendMessage"));
            QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
            uploads.uploadOriginalPic(page, tasksFor({ "lost.jpg" }, false, page->state()));
            QVERIFY(done.wait(UploadMs));
            QTRY_COMPARE_WITH_TIMEOUT(noticeIds().size(), 1, UploadMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                toastTexts(m_window.get()).contains(OrderPictureNotices::NoticeFailedText), UploadMs);
            chat.clearFaults();
            runTask(Logout::call());
        }
        delete page;
        const QList<QPair<QString, QString>> before = noticeIds();
        queue.resetForTest();
        runTask(ChatKitCore::instance().sdk().logout());
        QTRY_VERIFY(!chat.engine().isSignedIn(InitTxim::chatUserId(PicturesWorld::Seller)));

        // Another account signs in: the seller's notice is not its business.
        signInWithChat(PicturesWorld::Buyer);
        QTest::qWait(waits::ms(300));
        QCOMPARE(noticeIds(), before);
        runTask(ChatKitCore::instance().sdk().logout());

        signInWithChat(PicturesWorld::Seller);
        QTRY_COMPARE_WITH_TIMEOUT(noticeIds().size(), before.size() + 1, UploadMs);
        const QPair<QString, QString> sent = noticeIds().last();
        QCOMPARE(sent.second, told);
        // A notice made before is sent again as itself.
        if (!before.isEmpty())
            QCOMPARE(sent, before.first());
        QTRY_COMPARE(OrderChat::shared().notices().last(),
            qMakePair(OrderPictureNotices::groupId(PicturesWorld::OrderId), told));

        // Told once: the next sign-in owes nothing.
        runTask(ChatKitCore::instance().sdk().logout());
        signInWithChat(PicturesWorld::Seller);
        QTest::qWait(waits::ms(300));
        QCOMPARE(noticeIds().size(), before.size() + 1);
        QVERIFY(OwedOrderNotices::of(PicturesWorld::Seller).isEmpty());
    }

    void pressingOnTheChosenTabPicksAndSaysWhenNothingWasPicked()
    {
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ScriptedPlugin& dialog = scriptedFileDialog();
        dialog.calls.clear();
        dialog.on(
            "pickFiles", [](const QVariantList&) { return kolvane::channels::ChannelReply::success(QStringList()); });
        page->state()->currentIndex = 0;
        runTask(OrderPictureUploads::of(*page->state()).pressUpload());
        QCOMPARE(dialog.methodsCalled(), QStringList({ "pickFiles" }));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("尚未选择图片")));
        // The "已选" tab has no "上传".
        page->state()->currentIndex = 1;
        runTask(OrderPictureUploads::of(*page->state()).pressUpload());
        QCOMPARE(dialog.calls.size(), 1);
    }
};

KOLVANE_TEST_CLASS(TestOrderPictureUploads)
#include "test_order_picture_uploads.moc"

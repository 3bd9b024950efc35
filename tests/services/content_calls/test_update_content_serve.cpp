/*
 * Runs the content calls, which save a post, attach pictures, create a topic and upload image
 * files, against a platform double and an object store double. A test may first arm a failure with
 * faultNext or replace a route with on; it then runs the task and compares the requests sent, the
 * state left in the doubles, the stored token and the toasts on screen. Where the answer to a
 * write is lost, the tests expect one write followed by one read that decides the result. Before
 * each test init rebuilds the posts, the session and the window, and cleanup removes the window
 * with what it shows.
 */
#include "ContentEndpoints.h"
#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/updateInfo/UpdateContentServe.h"
#include "services/upload/OSSUploadService.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;
using Fault = ContentEndpoints::Fault;

namespace {
// No token and a non-string value both give nullopt, which keeps them apart from a stored empty
// string.
std::optional<QString> storedToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// Looks below every top-level widget, so a test needn't know which window carries the toast.
// findChildren doesn't return the widget it is called on, only its descendants.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (Toast* toast : top->findChildren<Toast*>())
            texts.append(toast->text());
    }
    return texts;
}

// Parsing throws on a body that isn't JSON. The ordered type keeps the keys as they were sent,
// which keysOf and the dump comparisons rely on.
Json bodyOf(const RecordedRequest& request) { return Json::parse(request.body.toStdString()); }

QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

ContentImageUrlData picture(int n)
{
    ContentImageUrlData p;
    p.originalImageUrl = QStringLiteral("https://b/o%1.jpg").arg(n);
    p.compressedImageUrl = QStringLiteral("https://b/c%1.jpg").arg(n);
    p.originalImageSize = 1000 + n;
    return p;
}

// An id of 0 asks for a new post, any other id names the post to overwrite. The remaining fields
// are fixed because one test compares the whole body, and the lost-save test finds the post again
// among others like it.
UpdateContentServe::PostInfo samplePost(qint64 id)
{
    UpdateContentServe::PostInfo post;
    post.contentId = id;
    post.title = QStringLiteral("西湖晨雾");
    post.content = QStringLiteral("清晨 #西湖 @林小姐{{{20001}}}");
    post.userId = 10001;
    post.coverUrl = QStringLiteral("https://b/c1.jpg");
    post.photoLocationId = 238;
    post.postLocationId = 239;
    post.status = 1;
    post.singleImgPrice = 12;
    post.groupImgPrice = 300;
    post.roleCode = 2;
    post.keywords = QStringLiteral("西湖");
    return post;
}
} // namespace

// The content writes over HTTPS against the platform's and the object
// store's doubles, with the real token keeper behind them.
class TestUpdateContentServe : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    // Both doubles are declared before m_content and m_window, so they are destroyed after them.
    PlatformDouble m_platform { QStringLiteral("salt-content") };
    ObjectStoreDouble m_store;
    std::unique_ptr<ContentEndpoints> m_content;
    std::unique_ptr<QWidget> m_window;
    // Shared by all tests in the class, hence the different file names in each upload test. The
    // directory and its files are removed when the object is destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-content-calls"));
    }

    // Runs before every test function and data row. Post 5001 stands for the user's own post and
    // 6001 for one of user 10002, which the tests below refer to by number.
    void init()
    {
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        OverlayHost::resetForTest();
        OSSUploadService::resetForTest();
        m_content = std::make_unique<ContentEndpoints>(10001);
        ContentEndpoints::Post own;
        own.id = 5001;
        m_content->addPost(own);
        ContentEndpoints::Post other;
        other.id = 6001;
        other.userId = 10002;
        m_content->addPost(other);
        m_content->install(m_platform);
        m_store.clear();
        // The store is emptied first and then ties itself to the platform double, after the
        // content endpoints have been installed there.
        m_store.serveCredentials(m_platform);
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // Follows all the setup, so the request counts in the tests start at zero.
        m_platform.clearRecords();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
    }

    // Destroying the window also destroys the toasts below it, so toastTexts in the next test
    // doesn't find old ones.
    void cleanup() { m_window.reset(); }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    // The returned id must be a new one, neither 0 nor that of the existing post 5001, and the
    // double must hold the post under it.
    void aNewPostSendsZeroAndGetsItsId()
    {
        const qint64 id = runTask(UpdateContentServe::updateContentInfo(samplePost(0), m_window.get()));
        QVERIFY(id > 0);
        QVERIFY(id != 5001);
        const QList<RecordedRequest> sent = m_platform.acceptedTo(UpdateContentServe::SavePostPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        const Json body = bodyOf(sent.first());
        // The key list is checked before the full text, so a missing or moved key gives a short
        // failure message.
        QCOMPARE(keysOf(body),
            (QStringList { "content_id", "type", "title", "content", "user_id", "cover_url", "photo_location_id",
                "post_location_id", "status", "single_img_price", "group_img_price", "role_code", "keywords" }));
        // The body was parsed and is written out again by dump, so key order and values are
        // compared but not the spacing of the bytes sent. The type of 2 is added by the call;
        // samplePost doesn't set it.
        QCOMPARE(body.dump(),
            std::string(R"({"content_id":0,"type":2,"title":"西湖晨雾","content":"清晨 #西湖 @林小姐{{{20001}}}",)"
                        R"("user_id":10001,"cover_url":"https://b/c1.jpg","photo_location_id":238,)"
                        R"("post_location_id":239,"status":1,"single_img_price":12,"group_img_price":300,)"
                        R"("role_code":2,"keywords":"西湖"})"));
        QCOMPARE(m_content->post(id)->title, QStringLiteral("西湖晨雾"));
        QVERIFY(toastTexts().isEmpty());
    }

    void anExistingPostSendsItsId()
    {
        QCOMPARE(runTask(UpdateContentServe::updateContentInfo(samplePost(5001), m_window.get())), 5001);
        QCOMPARE(
            bodyOf(m_platform.acceptedTo(UpdateContentServe::SavePostPath).first())["content_id"].get<qint64>(), 5001);
        QCOMPARE(m_content->post(5001)->status, 1);
    }

    // The pictures go in as 3, 1, 2, so sorting by name or size at any point would show. The
    // content id and the price are arguments of the call and are repeated in each entry.
    void threePicturesInOrderWithBothIds()
    {
        const QList<ContentImageUrlData> pictures { picture(3), picture(1), picture(2) };
        QVERIFY(runTask(UpdateContentServe::saveContentImgInfo(5001, m_window.get(), 12, pictures)));
        const QList<RecordedRequest> sent = m_platform.acceptedTo(UpdateContentServe::SavePicturesPath);
        QCOMPARE(sent.size(), 1);
        const Json body = bodyOf(sent.first());
        QCOMPARE(keysOf(body), (QStringList { "user_id", "img_data" }));
        QCOMPARE(body["user_id"].get<qint64>(), 10001);
        QCOMPARE(body["img_data"].size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            const Json& entry = body["img_data"][std::size_t(i)];
            QCOMPARE(keysOf(entry),
                (QStringList { "originalImageUrl", "compressedImageUrl", "originalImageSize", "entranceContentId",
                    "originalContentId", "singleImgPrice" }));
            QCOMPARE(
                QString::fromStdString(entry["originalImageUrl"].get<std::string>()), pictures.at(i).originalImageUrl);
            QCOMPARE(entry["originalImageSize"].get<qint64>(), pictures.at(i).originalImageSize);
            // For a direct save both id fields carry the same post, 5001.
            QCOMPARE(entry["entranceContentId"].get<qint64>(), 5001);
            QCOMPARE(entry["originalContentId"].get<qint64>(), 5001);
            QCOMPARE(entry["singleImgPrice"].get<qint64>(), 12);
        }
        QCOMPARE(m_content->post(5001)->pictures.size(), 3);
        // The double keeps the original address of each picture, and the first one stored is the
        // first one passed, number 3.
        QCOMPARE(m_content->post(5001)->pictures.first().url, QStringLiteral("https://b/o3.jpg"));
    }

    void aTopicIsCreated()
    {
        QVERIFY(runTask(UpdateContentServe::createTopic(m_window.get(), QStringLiteral("晨雾"))));
        QCOMPARE(bodyOf(m_platform.acceptedTo(UpdateContentServe::CreateTopicPath).first()).dump(),
            std::string(R"({"topic":"晨雾"})"));
        QCOMPARE(m_content->topics().last().topic, QStringLiteral("晨雾"));
    }

    // A create whose answer was lost is settled by reading the topics: one
    // made is taken as made, with no toast and no second create.
    void aLostTopicCreateIsSettledByReading_data()
    {
        // The two kinds differ in what the double has done before it fails: with Lost the topic
        // exists and only the answer is missing, with HttpError nothing was created.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("made");
        QTest::newRow("made, answer lost") << int(Fault::Kind::Lost) << true;
        QTest::newRow("not made") << int(Fault::Kind::HttpError) << false;
    }
    void aLostTopicCreateIsSettledByReading()
    {
        QFETCH(int, kind);
        QFETCH(bool, made);
        // Another topic holding the name is not the one asked for.
        m_content->addTopic(QStringLiteral("晨雾西湖"));
        // Armed after the similar topic is added and before the call, so the create itself meets
        // the fault while the read that follows is answered normally.
        m_content->faultNext(UpdateContentServe::CreateTopicPath, Fault { Fault::Kind(kind), 0, {} });
        QCOMPARE(runTask(UpdateContentServe::createTopic(m_window.get(), QStringLiteral("晨雾"))), made);
        // The create is sent once in both rows. Whether it worked is decided by a single read of
        // the topic list, filtered by the wanted name.
        QCOMPARE(m_platform.acceptedTo(UpdateContentServe::CreateTopicPath).size(), 1);
        const QList<RecordedRequest> reads = m_platform.acceptedTo(UpdateContentServe::TopicListPath);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().queryValues(QStringLiteral("keywords")), QStringList { QStringLiteral("晨雾") });
        if (made) {
            QCOMPARE(m_content->topics().last().topic, QStringLiteral("晨雾"));
            // Absence can't be polled for, so the event loop runs for 50 ms to give an unwanted
            // toast time to appear.
            QTest::qWait(50);
            QVERIFY(toastTexts().isEmpty());
        } else {
            QTRY_COMPARE(toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        }
    }

    // The first success brings a new token, which is stored. The second has a token of null, and
    // the stored "tok-renewed" must survive it.
    void theTokenOfASuccessIsKept()
    {
        m_platform.on("POST", UpdateContentServe::CreateTopicPath, [](const RecordedRequest&) {
            return PlatformDouble::json(PlatformDouble::envelope(0, nullptr, "success", "tok-renewed"));
        });
        QVERIFY(runTask(UpdateContentServe::createTopic(m_window.get(), QStringLiteral("晨雾"))));
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-renewed")));
        // Takes the place of the handler set above for the same path.
        m_platform.on("POST", UpdateContentServe::CreateTopicPath, [](const RecordedRequest&) {
            Json reply = PlatformDouble::envelope(0, nullptr, "success");
            reply["token"] = nullptr;
            return PlatformDouble::json(reply);
        });
        QVERIFY(runTask(UpdateContentServe::createTopic(m_window.get(), QStringLiteral("晨雾2"))));
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-renewed")));
    }

    // Which call fails, how, and what the toast then says.
    void failuresShowTheMessageOrTheFixedText_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        // These values, 0 to 2, are the row's call column. The test function uses them as an index
        // into its paths array and in its if chain, so all three places must keep the same order.
        enum { Post, Pictures, Topic };
        const QString noReply = ResponseEnvelope::NoReplyMessage;
        using K = Fault::Kind;
        // Three calls with three failures each give nine rows. The number in front keeps the row
        // names distinct, as in "1 no reply" for the pictures.
        for (int call : { int(Post), int(Pictures), int(Topic) }) {
            const QByteArray name = QByteArray::number(call);
            QTest::newRow(name + " refused with a message")
                << call << int(K::Code) << QStringLiteral("标题不能为空") << QStringLiteral("标题不能为空");
            QTest::newRow(name + " refused without a message") << call << int(K::Code) << QString() << noReply;
            QTest::newRow(name + " no reply") << call << int(K::HttpError) << QString() << noReply;
        }
    }
    void failuresShowTheMessageOrTheFixedText()
    {
        QFETCH(int, call);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        // Indexed by the call column, in the order of the enum in the data function.
        const QString paths[] = { UpdateContentServe::SavePostPath, UpdateContentServe::SavePicturesPath,
            UpdateContentServe::CreateTopicPath };
        Fault fault;
        fault.kind = Fault::Kind(kind);
        fault.message = message;
        m_content->faultNext(paths[call], fault);
        // The calls report failure differently: saving a post gives id 0, the other two give
        // false. Both are turned into one flag here.
        bool failed = false;
        if (call == 0)
            failed = runTask(UpdateContentServe::updateContentInfo(samplePost(5001), m_window.get())) == 0;
        else if (call == 1)
            failed = !runTask(UpdateContentServe::saveContentImgInfo(5001, m_window.get(), 1, { picture(1) }));
        else
            failed = !runTask(UpdateContentServe::createTopic(m_window.get(), QStringLiteral("x")));
        QVERIFY(failed);
        QTRY_COMPARE(toastTexts(), QStringList { toast });
        // A refusal without a message must fall back to the fixed text and not show the word for a
        // missing value.
        QVERIFY(!toastTexts().contains(QStringLiteral("null")));
        // A failed call leaves the session token as init stored it.
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-session")));
    }

    // The sample names post 6001, which belongs to user 10002. The double refuses it with its own
    // message, the call returns 0, and the empty title shows that nothing was written.
    void aPostOfAnotherUserIsRefused()
    {
        QCOMPARE(runTask(UpdateContentServe::updateContentInfo(samplePost(6001), m_window.get())), 0);
        QTRY_COMPARE(toastTexts(), QStringList { QStringLiteral("无权编辑该作品") });
        QCOMPARE(m_content->post(6001)->title, QString());
    }

    // The envelope reports success in every row, but its data is no usable id. Only a positive
    // number counts: null, zero, a number sent as text and a negative number are all treated as
    // failures.
    void aSuccessWithoutAnIdIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("text") << QByteArray("\"5001\"");
        QTest::newRow("negative") << QByteArray("-4");
    }
    void aSuccessWithoutAnIdIsAFailure()
    {
        QFETCH(QByteArray, data);
        const Json value = Json::parse(data.toStdString());
        // The value is captured by copy because the handler stays on the double after this
        // function returns.
        m_platform.on("POST", UpdateContentServe::SavePostPath, [value](const RecordedRequest&) {
            return PlatformDouble::json(PlatformDouble::envelope(0, value, "success", "tok-x"));
        });
        QCOMPARE(runTask(UpdateContentServe::updateContentInfo(samplePost(0), m_window.get())), 0);
        QTRY_COMPARE(toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
    }

    // A save whose answer was lost is settled by what the platform holds:
    // one post at most, never a second send.
    void aLostSaveIsSettledByReading_data()
    {
        // The saved column says whether the call can report an id; unsettled says that it couldn't
        // find out. In the last row the post does exist on the platform, but since the list can't
        // be read the result is not saved and unsettled, and the user sees the fixed text.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("listReadable");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("unsettled");
        using K = Fault::Kind;
        QTest::newRow("new post, written, answer lost") << qint64(0) << int(K::Lost) << true << true << false;
        QTest::newRow("existing post, written, answer lost") << qint64(5001) << int(K::Lost) << true << true << false;
        QTest::newRow("new post, not written") << qint64(0) << int(K::HttpError) << true << false << false;
        QTest::newRow("new post, written, nothing readable") << qint64(0) << int(K::Lost) << false << false << true;
    }
    void aLostSaveIsSettledByReading()
    {
        QFETCH(qint64, id);
        QFETCH(int, kind);
        QFETCH(bool, listReadable);
        QFETCH(bool, saved);
        QFETCH(bool, unsettled);
        // Another post of the same title and body, older, is not the one written.
        ContentEndpoints::Post older;
        // Title, body, status and prices equal those of the sample, so they can't tell the two
        // posts apart. The cover does differ, older.jpg against c1.jpg, and so does the id.
        older.title = samplePost(0).title;
        older.content = samplePost(0).content;
        older.coverUrl = QStringLiteral("https://b/older.jpg");
        older.status = 1;
        older.singleImgPrice = 12;
        older.groupImgPrice = 300;
        const qint64 olderId = m_content->addPost(older);
        Fault fault;
        fault.kind = Fault::Kind(kind);
        m_content->faultNext(UpdateContentServe::SavePostPath, fault);
        // Fails the read that would settle the save, on top of the fault on the save itself.
        if (!listReadable)
            m_content->faultNext(UpdateContentServe::OwnPostsPath, Fault { Fault::Kind::HttpError, 0, {} });
        // Counted after the older post is added, so only the save under test can change the
        // number.
        const qsizetype before = m_content->posts().size();
        const UpdateContentServe::SaveOutcome outcome
            = runTask(UpdateContentServe::savePost(samplePost(id), m_window.get()));
        // Holds for all rows: one save, never repeated, and one read of the user's own posts, even
        // when nothing was written or the read fails.
        QCOMPARE(m_platform.acceptedTo(UpdateContentServe::SavePostPath).size(), 1);
        QCOMPARE(m_platform.acceptedTo(UpdateContentServe::OwnPostsPath).size(), 1);
        // Only a lost answer for id 0 adds a post. With id 5001 the existing post is overwritten,
        // and with HttpError nothing is written, so the count stays the same.
        const bool created = kind == int(Fault::Kind::Lost) && id == 0;
        QCOMPARE(m_content->posts().size(), before + (created ? 1 : 0));
        QCOMPARE(outcome.unsettled, unsettled);
        if (saved) {
            // A new post is the last in the double's list; an existing one keeps the id it was
            // sent with.
            const qint64 written = created ? m_content->posts().last().id : id;
            QCOMPARE(outcome.id, written);
            QVERIFY(outcome.id != olderId);
            QCOMPARE(m_content->post(written)->title, samplePost(0).title);
            QTest::qWait(50);
            QVERIFY(toastTexts().isEmpty());
        } else {
            // Id 0 covers both a save that is known to have failed and one that is unsettled, so a
            // caller needs the flag to tell them apart.
            QCOMPARE(outcome.id, 0);
            QTRY_COMPARE(toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        }
    }

    // The same two kinds of failure for the pictures of post 5001. Here the settling read asks for
    // that one post through PostInfoPath and not for the list of own posts.
    void lostPicturesAreSettledByReading_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("saved");
        QTest::newRow("written, answer lost") << int(Fault::Kind::Lost) << true;
        QTest::newRow("not written") << int(Fault::Kind::HttpError) << false;
    }
    void lostPicturesAreSettledByReading()
    {
        QFETCH(int, kind);
        QFETCH(bool, saved);
        m_content->faultNext(UpdateContentServe::SavePicturesPath, Fault { Fault::Kind(kind), 0, {} });
        const QList<ContentImageUrlData> pictures { picture(2), picture(1) };
        QCOMPARE(runTask(UpdateContentServe::saveContentImgInfo(5001, m_window.get(), 12, pictures)), saved);
        QCOMPARE(m_platform.acceptedTo(UpdateContentServe::SavePicturesPath).size(), 1);
        QCOMPARE(m_platform.acceptedTo(UpdateContentServe::PostInfoPath).size(), 1);
        // Post 5001 starts without pictures, so 2 means the list was written and 0 that it wasn't.
        QCOMPARE(m_content->post(5001)->pictures.size(), saved ? 2 : 0);
        if (saved) {
            QTest::qWait(50);
            QVERIFY(toastTexts().isEmpty());
        } else {
            QTRY_COMPARE(toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        }
    }

    // The view is deleted while the answer is still held back for 200 ms. The call must run to its
    // end without touching the deleted widget, return false and show nothing.
    void aClosedViewGetsNoToast()
    {
        Fault fault;
        fault.kind = Fault::Kind::Delay;
        fault.delayMs = 200;
        m_content->faultNext(UpdateContentServe::CreateTopicPath, fault);
        // The name is taken before the call asks for it, so the answer is a failure, which would
        // normally be shown as a toast.
        m_content->addTopic(QStringLiteral("已有"));
        // A child of m_window, which stays open. A toast put there in place of the deleted view
        // would still be found by toastTexts.
        auto* view = new QWidget(m_window.get());
        auto task = UpdateContentServe::createTopic(view, QStringLiteral("已有"));
        delete view;
        QVERIFY(!runTask(std::move(task)));
        QTest::qWait(50);
        QVERIFY(toastTexts().isEmpty());
    }

    // Each file gives one record at its own index, with the extension of its source. The progress
    // callback must end with exactly one report of 1.0 and false, and every report before it has
    // the flag set and a fraction from 0 to 1.
    void uploadsGiveOneRecordPerFileInOrder()
    {
        const QString a = fixtures::write(m_dir.filePath("a.jpg"), fixtures::picture(QSize(640, 480), "jpeg"));
        const QString b = fixtures::write(m_dir.filePath("b.png"), fixtures::picture(QSize(300, 200), "png"));
        QList<QPair<double, bool>> reports;
        const QList<ContentImageUrlData> result = runTask(UpdateContentServe::uploadContentImageAfterSelect(
            [&reports](double fraction, bool uploading) {
                reports.append({ fraction, uploading });
            },
            { a, b }));
        QCOMPARE(result.size(), 2);
        QVERIFY(result.at(0).originalImageUrl.endsWith(QStringLiteral(".jpg")));
        QVERIFY(result.at(1).originalImageUrl.endsWith(QStringLiteral(".png")));
        // The size is in whole units of 1024 bytes, rounded down by the integer division: a file
        // of 2500 bytes counts as 2.
        QCOMPARE(result.at(0).originalImageSize, QFileInfo(a).size() / 1024);
        QCOMPARE(result.at(1).originalImageSize, QFileInfo(b).size() / 1024);
        // Split at each slash, the address has the scheme, an empty part and the host as sections
        // 0 to 2. Section 3 to the end is thus the path without its leading slash, the key the
        // store double is asked for.
        QVERIFY(m_store.contains(result.at(1).compressedImageUrl.section('/', 3)));
        QVERIFY(reports.size() >= 3);
        QCOMPARE(reports.constLast(), qMakePair(1.0, false));
        for (qsizetype i = 0; i + 1 < reports.size(); ++i) {
            QVERIFY(reports.at(i).second);
            QVERIFY(reports.at(i).first >= 0.0 && reports.at(i).first <= 1.0);
        }
    }

    // Progress has to be weighted by file size and never go backwards, whichever file is finished
    // first.
    void theReportsTellTheWholeListsShare()
    {
        // A small picture done first must not read as the whole list done
        // while a large one still goes.
        const QString small = fixtures::write(m_dir.filePath("s.png"), fixtures::picture(QSize(40, 30), "png"));
        const QString large = fixtures::write(m_dir.filePath("l.bmp"), fixtures::picture(QSize(800, 600), "bmp"));
        // Guards the 0.2 limit below. With a ratio above 20 the small file is less than 1/21 of
        // the total, about 0.05, whereas counting files equally would report 0.5 once it is done.
        QVERIFY(QFileInfo(large).size() > 20 * QFileInfo(small).size());
        QList<double> reports;
        const QList<ContentImageUrlData> result = runTask(UpdateContentServe::uploadContentImageAfterSelect(
            [&reports](double fraction, bool uploading) {
                // The closing report has the flag cleared and is left out, so the list holds only
                // progress made during the upload.
                if (uploading)
                    reports.append(fraction);
            },
            { small, large }));
        QCOMPARE(result.size(), 2);
        QVERIFY(reports.size() >= 2);
        for (qsizetype i = 1; i < reports.size(); ++i)
            QVERIFY2(reports.at(i) >= reports.at(i - 1), qPrintable(QString::number(reports.at(i))));
        // Once the small one is done, the list is still far from done.
        QVERIFY2(reports.first() < 0.2, qPrintable(QString::number(reports.first())));
    }

    // The first path was never written to disk. Its failure must not stop the second file or shift
    // its index, so the caller gets an empty record in place 0 and tells the two apart with
    // isUploaded. The empty callback shows that progress reports are optional.
    void aFailedFirstFileLeavesAnEmptyRecordAndShowsNothing()
    {
        const QString b = fixtures::write(m_dir.filePath("b2.png"), fixtures::picture(QSize(300, 200), "png"));
        const QList<ContentImageUrlData> result
            = runTask(UpdateContentServe::uploadContentImageAfterSelect({}, { m_dir.filePath("missing.jpg"), b }));
        QCOMPARE(result.size(), 2);
        QVERIFY(!UpdateContentServe::isUploaded(result.at(0)));
        QVERIFY(UpdateContentServe::isUploaded(result.at(1)));
        QTest::qWait(50);
        QVERIFY(toastTexts().isEmpty());
    }

    // An empty list still gets the closing report, and only that one, so a caller that waits for
    // the flag to clear isn't left waiting.
    void noFilesReportTheEndAtOnce()
    {
        QList<QPair<double, bool>> reports;
        const QList<ContentImageUrlData> result = runTask(UpdateContentServe::uploadContentImageAfterSelect(
            [&reports](double fraction, bool uploading) {
                reports.append({ fraction, uploading });
            },
            {}));
        QVERIFY(result.isEmpty());
        QCOMPARE(reports, (QList<QPair<double, bool>> { { 1.0, false } }));
    }
};

KOLVANE_TEST_CLASS(TestUpdateContentServe)
#include "test_update_content_serve.moc"

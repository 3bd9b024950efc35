/*
 * Runs the post editor inside the app's router against doubles of the platform and the object
 * store, and checks both what the page shows and which requests went out. The doubles and the
 * plug-in host live for the whole class, while init() gives each test a new content store with one
 * seeded post, a new window and cleared request records. A typical test opens an editor, fills it,
 * lets pictures upload, calls postContent() and then reads the recorded bodies. Uploads run in the
 * background, so a test waits for runningUploads() to reach 0 before it saves. Later tests follow
 * unsaved work through sign-out, restart, leaving and quitting.
 */
#include "AppLook.h"
#include "ContentEndpoints.h"
#include "LeaveQuestion.h"
#include "MainWindow.h"
#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "InstalledQuitGuard.h"
#include "TestTasks.h"
#include "Waits.h"
#include "main/AppTheme.h"
#include "main/QuitGuard.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/contentPages/editContent/ContentPictureTile.h"
#include "pages/contentPages/editContent/EditContentPage.h"
#include "pages/contentPages/editContent/KeptPosts.h"
#include "pages/contentPages/editContent/TextFieldForPostContent.h"
#include "pages/contentPages/manageContent/ManageContentPage.h"
#include "pages/navigation/NavigationPage.h"
#include "provider/TransfersProvider.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/ReorderableGrid.h"
#include "platform/views/StyledTextField.h"
#include "platform/views/ZoomableGallery.h"
#include "router/Router.h"
#include "router/SignOutRoute.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/Storage.h"
#include "services/core/SystemTray.h"
#include "services/core/TokenService.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/OSSUploadService.h"
#include "widgets/imageEditor/PostContentInputWidget.h"
#include "widgets/imageEditor/RichTextEditingController.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"
#include "widgets/upload/UploadProgressOverlay.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Json = nlohmann::ordered_json;
using Fault = ContentEndpoints::Fault;
using kolvane::channels::ChannelReply;

namespace {
// Collects the error toasts still showing in all top-level windows. Tests that compare the result
// with a one-element list therefore also prove that no second error is on screen.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (Toast* toast : top->findChildren<Toast*>()) {
            if (!toast->isDismissed() && toast->kind() == Toast::Kind::Error)
                texts.append(toast->text());
        }
    }
    return texts;
}

// Json is nlohmann's ordered_json, which keeps keys as they stood in the text, so the result can
// be compared with the order in which the client sent its fields.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// parse() throws on text that is not JSON, so a malformed body ends the test rather than giving
// empty values.
Json bodyOf(const RecordedRequest& request) { return Json::parse(request.body.toStdString()); }
} // namespace

// The post editor against the platform's and the object store's doubles.
class TestEditContentPage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    ScriptedPlugin m_dialog;
    // Shared by all tests of the class. Its records are cleared in init(), which is what makes
    // counts such as "one save was sent" hold per test.
    PlatformDouble m_platform { QStringLiteral("salt-editor") };
    ObjectStoreDouble m_store;
    std::unique_ptr<ContentEndpoints> m_content;
    std::unique_ptr<QWidget> m_routed;
    // One directory for the whole class, so tests using the same picture name write to the same
    // path.
    QTemporaryDir m_dir;

    // Opens the editor by its route, as navigation in the app does. An id of 0 means a new post;
    // another id makes the page load that post, and callers then wait for isLoaded(). The result
    // is null if the router did not end up on an editor.
    EditContentPage* openEditor(qint64 id)
    {
        router().push(QStringLiteral("editContent"), { { QStringLiteral("content_id"), QString::number(id) } });
        auto* page = qobject_cast<EditContentPage*>(router().currentPage());
        return page;
    }

    // A post's picture on the platform's double: a loopback address, so
    // showing it waits on no name lookup.
    QString pictureUrl(const QString& name) const { return m_platform.baseUrl().toString() + "pictures/" + name; }

    // Writes a JPEG that really decodes and returns its path. Tests about broken input build their
    // own bytes instead.
    QString picture(const QString& name, QSize size = QSize(320, 240))
    {
        return fixtures::write(m_dir.filePath(name), fixtures::picture(size, "jpeg"));
    }

    // The defaults pass each check made before saving, apart from the missing picture, so a test
    // only spells out the value it is about. The body carries a topic and a mention in the stored
    // form, @Lin{{{42}}}.
    static void fill(EditContentPage* page, const QString& title = QStringLiteral("西湖晨雾"),
        const QString& body = QStringLiteral("清晨 #西湖 @Lin{{{42}}}"), const QString& single = QStringLiteral("12"),
        const QString& group = QStringLiteral("300"))
    {
        page->titleField()->setProgramText(title);
        page->bodyController()->setText(body);
        page->singlePriceField()->setText(single);
        page->groupPriceField()->setText(group);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        // The handlers capture this array by value because they are called long after the function
        // has returned. The four names are the original and compressed pictures of the post seeded
        // in init().
        const QByteArray jpeg = fixtures::picture(QSize(64, 48), "jpeg");
        for (const QString name : { "o1.jpg", "c1.jpg", "o2.jpg", "c2.jpg" })
            m_platform.server().on("GET", "/pictures/" + name,
                [jpeg](const RecordedRequest&) { return SandboxResponse::bytes(jpeg, "image/jpeg"); });
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-content-editor"));
        // A scripted dialog stands in for the file picker, so picks are answered by the test and
        // the arguments of each call can be read back.
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
    }

    void init()
    {
        // User, overlay and upload service are process-wide state. They are reset first because
        // the window and the router built below start using them.
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        OverlayHost::resetForTest();
        OSSUploadService::resetForTest();
        m_content = std::make_unique<ContentEndpoints>(10001);
        ContentEndpoints::Post existing;
        existing.id = 5001;
        existing.title = QStringLiteral("<b>旧标题</b>");
        existing.content = QStringLiteral("旧正文 #西湖 @Lin{{{42}}}");
        // The values 8, 0, 77 and 3 differ from what a new post is sent with (238 and 1 for
        // location and role), so a save that lost the loaded values would show. The set price of 0
        // is below the allowed minimum on purpose.
        existing.singleImgPrice = 8;
        existing.groupImgPrice = 0;
        existing.photoLocationId = 77;
        existing.roleCode = 3;
        existing.pictures.append(ContentEndpoints::Picture { pictureUrl("o1.jpg"), pictureUrl("c1.jpg"), 300, 8 });
        existing.pictures.append(ContentEndpoints::Picture { pictureUrl("o2.jpg"), pictureUrl("c2.jpg"), 400, 8 });
        m_content->addPost(existing);
        m_content->install(m_platform);
        m_platform.serveUserProfile();
        m_store.clear();
        m_store.serveCredentials(m_platform);
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // Cleared after the session and credentials are set up and before the window exists, so
        // the records hold just what the pages of this test ask for.
        m_platform.clearRecords();
        m_dialog.calls.clear();
        m_routed = std::make_unique<QWidget>();
        m_routed->resize(1200, 800);
        router().attach(m_routed.get());
        // The photo page is the base of the stack; editors are pushed above it.
        router().go(QStringLiteral("photo"));
        m_routed->show();
    }

    void cleanup()
    {
        // The router was attached to m_routed, so it has to let go of its pages before that widget
        // is deleted.
        router().resetForTest();
        m_routed.reset();
    }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        // The host was given pointers to m_preferences and m_dialog, which are declared after it
        // and so are destroyed before it. Resetting it here keeps it from outliving them.
        m_host.reset();
    }

    void aNewPostFromPicturesToPublishing()
    {
        EditContentPage* page = openEditor(0);
        QVERIFY(page);
        QVERIFY(page->publishButton()->isEnabled());
        fill(page);
        page->handleSelectedFiles({ picture("a.jpg"), picture("b.jpg"), picture("c.jpg") });
        // The count rises within the call itself, so the buttons are already disabled when control
        // returns and no save can slip in between.
        QCOMPARE(page->runningUploads(), 3);
        QVERIFY(!page->publishButton()->isEnabled());
        QVERIFY(!page->draftButton()->isEnabled());
        QTRY_COMPARE(page->pictures().size(), 3);
        QTRY_COMPARE(page->runningUploads(), 0);
        QVERIFY(page->publishButton()->isEnabled());
        QVERIFY(!page->overlay()->isOverlayVisible());
        QCOMPARE(page->grid()->count(), 3);
        // The last picture dragged to the front becomes the cover.
        const ContentImageUrlData last = page->pictures().last();
        // Moves index 2 to index 0, so [a, b, c] becomes [c, a, b]. The copy taken above is a
        // value and stays valid while the list changes.
        page->freshAfterReorder(2, 0);
        QCOMPARE(page->pictures().first(), last);

        QVERIFY(runTask(page->postContent(0)));
        const QList<RecordedRequest> posts = m_platform.acceptedTo(ContentEndpoints::SavePostPath);
        QCOMPARE(posts.size(), 1);
        const Json body = bodyOf(posts.first());
        // Compares the names and also their order, so adding, dropping or moving a field in the
        // save request breaks this test.
        QCOMPARE(keysOf(body),
            (QStringList { "content_id", "type", "title", "content", "user_id", "cover_url", "photo_location_id",
                "post_location_id", "status", "single_img_price", "group_img_price", "role_code", "keywords" }));
        QCOMPARE(body["content_id"].get<qint64>(), 0);
        // The cover is the compressed picture of whichever entry stands first at the time of
        // saving, here the one just moved.
        QCOMPARE(QString::fromStdString(body["cover_url"].get<std::string>()), last.compressedImageUrl);
        // The keywords are the title, a comma and the body with its markup untouched.
        QCOMPARE(QString::fromStdString(body["keywords"].get<std::string>()),
            QStringLiteral("西湖晨雾,清晨 #西湖 @Lin{{{42}}}"));
        // Nothing was loaded, so location 238 and role 1 are the values the editor supplies for a
        // new post.
        QCOMPARE(body["photo_location_id"].get<qint64>(), 238);
        QCOMPARE(body["role_code"].get<qint64>(), 1);
        QCOMPARE(body["single_img_price"].get<qint64>(), 12);
        QCOMPARE(body["status"].get<qint64>(), 0);
        // The profile is fetched before the post is saved.
        const QList<RecordedRequest> all = m_platform.accepted();
        // Positions in the list of accepted requests stand for their order in time. Pictures have
        // to follow the post because they are saved under the id its answer brings.
        qsizetype profileAt = -1, postAt = -1, picturesAt = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].path.endsWith(QStringLiteral("get_my_user_info")))
                profileAt = i;
            if (all[i].path == ContentEndpoints::SavePostPath)
                postAt = i;
            if (all[i].path == ContentEndpoints::SavePicturesPath)
                picturesAt = i;
        }
        QVERIFY(profileAt < postAt && postAt < picturesAt);
        const qint64 id = page->contentId();
        QVERIFY(id > 0);
        const Json pictures = bodyOf(all[picturesAt]);
        // The picture request lists the entries in the order of the grid, and each names the post
        // it belongs to by the id the page has just learned.
        QCOMPARE(pictures["img_data"].size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(pictures["img_data"][0]["compressedImageUrl"].get<std::string>()),
            last.compressedImageUrl);
        QCOMPARE(pictures["img_data"][0]["entranceContentId"].get<qint64>(), id);
        QCOMPARE(m_content->post(id)->pictures.size(), 3);
    }

    // A save with status 0 leads to the published list and one with status 1 to the drafts.
    void savingLeadsToTheListThatHoldsThePost_data()
    {
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("toast");
        QTest::newRow("publish") << false << "/manageContent?status=0"
                                 << "发布成功";
        QTest::newRow("save a draft") << true << "/manageContent?status=1"
                                      << "存为草稿成功";
    }

    void savingLeadsToTheListThatHoldsThePost()
    {
        QFETCH(bool, draft);
        QFETCH(QString, location);
        QFETCH(QString, toast);
        // An editor opened earlier lies beneath: it is not where the save leads.
        openEditor(0);
        EditContentPage* page = openEditor(0);
        const QString title = draft ? QStringLiteral("刚存的草稿") : QStringLiteral("刚发布的");
        fill(page, title);
        page->handleSelectedFiles({ picture("p.jpg") });
        QTRY_COMPARE(page->pictures().size(), 1);
        QTRY_COMPARE(page->runningUploads(), 0);
        (draft ? page->draftButton() : page->publishButton())->click();
        QTRY_COMPARE(router().location(), location);
        // Nothing is left to go back to: the earlier editor and the page below it were replaced,
        // not covered.
        QVERIFY(!router().canPop());
        // Unlike toastTexts() this also counts dismissed toasts, since a success notice may
        // already have closed by the time the list page is up.
        const auto notices = [] {
            QStringList texts;
            for (QWidget* top : QApplication::topLevelWidgets())
                for (Toast* shown : top->findChildren<Toast*>())
                    if (shown->kind() == Toast::Kind::Success)
                        texts.append(shown->text());
            return texts;
        };
        QTRY_VERIFY(notices().contains(toast));
        // The list is fetched after the save: it holds the new post.
        auto* list = qobject_cast<ManageContentPage*>(router().currentPage());
        QVERIFY(list);
        // Reads the model afresh on each call, because the rows arrive with the answer to the list
        // request, some time after the page is shown.
        const auto listed = [list, &title] {
            const QAbstractItemModel* model = list->grid()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data().toString() == title)
                    return true;
            return false;
        };
        QTRY_VERIFY(listed());
    }

    // Most rows break more than one rule, and the expected toast belongs to the first broken one.
    // The first row lacks title, body, picture and prices, yet only the title is named. The second
    // has a single space as its title, which passes the title check, so the body is named.
    void theChecksRunInOrder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no title") << ""
                                  << "" << false << ""
                                  << ""
                                  << "标题不能为空";
        QTest::newRow("no body") << " "
                                 << "" << false << ""
                                 << ""
                                 << "正文内容不能为空";
        QTest::newRow("no picture") << "t"
                                    << "b" << false << ""
                                    << ""
                                    << "请上传至少一张图片";
        QTest::newRow("single price 0") << "t"
                                        << "b" << true << "0"
                                        << "5"
                                        << "单张价格不能低于1积分";
        // The number is larger than 9223372036854775807, the greatest signed 64-bit value, and has
        // to be refused like a price below 1 instead of wrapping round to something acceptable.
        QTest::newRow("single price beyond 64 bits") << "t"
                                                     << "b" << true << "99999999999999999999"
                                                     << "5"
                                                     << "单张价格不能低于1积分";
        QTest::newRow("set price empty") << "t"
                                         << "b" << true << "3"
                                         << ""
                                         << "套图价格不能低于1积分";
    }
    void theChecksRunInOrder()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, picture);
        QFETCH(QString, single);
        QFETCH(QString, group);
        QFETCH(QString, toast);
        EditContentPage* page = openEditor(0);
        fill(page, title, body, single, group);
        if (picture) {
            // The fetched bool named picture hides the method of the same name, hence this->.
            page->handleSelectedFiles({ this->picture("q.jpg") });
            QTRY_COMPARE(page->runningUploads(), 0);
            QCOMPARE(page->pictures().size(), 1);
        }
        // Status 1 saves a draft, so these rows also show that a draft is held to the same checks
        // as a published post.
        QVERIFY(!runTask(page->postContent(1)));
        QTRY_VERIFY(toastTexts().contains(toast));
        // A failed check has to stop the save before any post request goes out.
        QVERIFY(m_platform.acceptedTo(ContentEndpoints::SavePostPath).isEmpty());
    }

    void sizeAndCountBoundaries_data()
    {
        QTest::addColumn<int>("have");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("toast");
        // 104858624 bytes are 102401 times 1024, one KiB over the limit. Two files are picked and
        // just the last is too large, yet none may start uploading.
        QTest::newRow("a file of 102401 KiB refuses the pick") << 0 << qint64(104858624) << 2 << "文件大小不能超过100M";
        // Taken by the size check: the count check speaks next.
        QTest::newRow("a file of exactly 102400 KiB passes the size check")
            << 29 << qint64(104857600) << 2 << "最多上传30张，请重新选择";
        // 28 pictures on the post and 3 picked make 31, one over the limit of 30. Zero bytes means
        // the files keep their own size.
        QTest::newRow("28 and 3 is too many") << 28 << qint64(0) << 3 << "最多上传30张，请重新选择";
    }
    void sizeAndCountBoundaries()
    {
        QFETCH(int, have);
        QFETCH(qint64, bytes);
        QFETCH(int, picked);
        QFETCH(QString, toast);
        ContentEndpoints::Post many;
        many.id = 7001;
        // Seeds the post with the wanted number of pictures, each with its own compressed address,
        // so the page starts at 28 or 29 without uploading them.
        for (int i = 0; i < have; ++i)
            many.pictures.append(
                ContentEndpoints::Picture { pictureUrl("o.jpg"), pictureUrl(QStringLiteral("c%1.jpg").arg(i)), 1, 1 });
        m_content->addPost(many);
        EditContentPage* page = openEditor(7001);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->pictures().size(), have);
        QStringList files;
        for (int i = 0; i < picked; ++i)
            files.append(picture(QStringLiteral("s%1.jpg").arg(i)));
        // Only the last file is stretched, so the row also shows that one oversized file turns
        // down the whole pick.
        if (bytes > 0) {
            QFile big(files.last());
            QVERIFY(big.open(QIODevice::ReadWrite));
            QVERIFY(big.resize(bytes));
        }
        page->handleSelectedFiles(files);
        // Checked straight after the call, before the event loop runs: a refused pick must not
        // have started anything.
        QCOMPARE(page->runningUploads(), 0);
        QTRY_COMPARE(toastTexts(), QStringList { toast });
        QCOMPARE(page->pictures().size(), have);
    }

    // 28 loaded pictures and 2 running uploads make 30. The third pick would make 31 and is
    // refused even though the page still lists 28 at that moment.
    void twoPicksOfTwoReachThirty()
    {
        ContentEndpoints::Post many;
        many.id = 7002;
        for (int i = 0; i < 28; ++i)
            many.pictures.append(
                ContentEndpoints::Picture { pictureUrl("o.jpg"), pictureUrl(QStringLiteral("d%1.jpg").arg(i)), 1, 1 });
        m_content->addPost(many);
        EditContentPage* page = openEditor(7002);
        QTRY_VERIFY(page->isLoaded());
        page->handleSelectedFiles({ picture("t1.jpg"), picture("t2.jpg") });
        // Running uploads count: nothing more fits meanwhile.
        page->handleSelectedFiles({ picture("t3.jpg") });
        QTRY_COMPARE(toastTexts(), QStringList { QStringLiteral("最多上传30张，请重新选择") });
        QTRY_COMPARE(page->pictures().size(), 30);
    }

    void twoQuickPublishesSaveOnce()
    {
        EditContentPage* page = openEditor(0);
        fill(page);
        page->handleSelectedFiles({ picture("r.jpg") });
        QTRY_COMPARE(page->runningUploads(), 0);
        // The first save is begun but not yet waited for, and the second is made while it is under
        // way. The test relies on postContent() marking the page as saving as soon as it is
        // called, so that the second returns false and sends nothing.
        auto first = page->postContent(0);
        QVERIFY(!runTask(page->postContent(0)));
        QVERIFY(runTask(std::move(first)));
        QCOMPARE(m_platform.acceptedTo(ContentEndpoints::SavePostPath).size(), 1);
    }

    void aLoadedPostFillsTheFormWithoutTheChangeHandler()
    {
        EditContentPage* page = openEditor(5001);
        // Until the post has arrived the form is empty, and publishing then would overwrite the
        // post with nothing.
        QVERIFY(!page->publishButton()->isEnabled());
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(page->publishButton()->isEnabled());
        QCOMPARE(m_platform.acceptedTo(ContentEndpoints::LoadPath).first().query,
            (QList<QPair<QString, QString>> { { "content_id", "5001" } }));
        QCOMPARE(page->titleField()->text(), QStringLiteral("<b>旧标题</b>"));
        QCOMPARE(page->bodyController()->text(), QStringLiteral("旧正文 #西湖 @Lin{{{42}}}"));
        QCOMPARE(page->singlePriceField()->text(), QStringLiteral("8"));
        QCOMPARE(page->groupPriceField()->text(), QStringLiteral("0"));
        QCOMPARE(page->pictures().size(), 2);
        QCOMPARE(page->pictures().first().originalImageSize, 300);
        // An empty previous text shows that filling the body did not pass through the handler for
        // typed text, which would have taken the # and @ in it for a search.
        QCOMPARE(page->bodyInput()->previousText(), QString());
        // Gives a wrongly started topic or user search time to reach the platform before its
        // absence is checked.
        QTest::qWait(100);
        QVERIFY(m_platform.acceptedTo(ContentEndpoints::TopicsPath).isEmpty());
        QVERIFY(m_platform.acceptedTo(ContentEndpoints::UsersPath).isEmpty());
        // A set price of 0 cannot be saved.
        QVERIFY(!runTask(page->postContent(1)));
        QTRY_COMPARE(toastTexts(), QStringList { QStringLiteral("套图价格不能低于1积分") });
        page->groupPriceField()->setText(QStringLiteral("50"));
        QVERIFY(runTask(page->postContent(1)));
        const Json body = bodyOf(m_platform.acceptedTo(ContentEndpoints::SavePostPath).first());
        QCOMPARE(body["content_id"].get<qint64>(), 5001);
        // The loaded location and role go back unchanged; the values for a new post, 238 and 1,
        // must not replace them.
        QCOMPARE(body["photo_location_id"].get<qint64>(), 77);
        QCOMPARE(body["role_code"].get<qint64>(), 3);
    }

    // A message sent by the platform is shown as it is. Where there is none, or the answer is an
    // HTTP error or cannot be read, one general text takes its place.
    void aPostThatDidNotLoadCannotBeSaved_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << int(Fault::Kind::Code) << "稍后再试"
                                 << "稍后再试";
        QTest::newRow("refused without a word") << int(Fault::Kind::Code) << ""
                                                << "网络异常，请稍后重试";
        QTest::newRow("server error") << int(Fault::Kind::HttpError) << ""
                                      << "网络异常，请稍后重试";
        QTest::newRow("unreadable") << int(Fault::Kind::Unreadable) << ""
                                    << "网络异常，请稍后重试";
    }
    void aPostThatDidNotLoadCannotBeSaved()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        Fault fault;
        fault.kind = Fault::Kind(kind);
        fault.message = message;
        // Must be set before the editor opens, since opening sends the load request that is to
        // fail.
        m_content->faultNext(ContentEndpoints::LoadPath, fault);
        EditContentPage* page = openEditor(5001);
        QTRY_COMPARE(m_platform.acceptedTo(ContentEndpoints::LoadPath).size(), 1);
        // The empty form does not pass for the post: the failure is said.
        QTRY_COMPARE(toastTexts(), QStringList { toast });
        QVERIFY(!page->isLoaded());
        QVERIFY(!page->publishButton()->isEnabled());
        // Even with a complete form the save is refused: what the user typed would otherwise
        // replace a post whose contents the page has never seen.
        fill(page);
        QVERIFY(!runTask(page->postContent(0)));
        QVERIFY(m_platform.acceptedTo(ContentEndpoints::SavePostPath).isEmpty());
    }

    void aFailedPictureSaveKeepsTheIdForTheRetry()
    {
        EditContentPage* page = openEditor(0);
        fill(page);
        page->handleSelectedFiles({ picture("u.jpg") });
        QTRY_COMPARE(page->runningUploads(), 0);
        Fault refused;
        refused.kind = Fault::Kind::Code;
        refused.message = QStringLiteral("图片保存失败");
        // The post itself is accepted and its pictures are then refused, which leaves a
        // half-finished save: the id exists but the platform holds no pictures for it.
        m_content->faultNext(ContentEndpoints::SavePicturesPath, refused);
        QVERIFY(!runTask(page->postContent(0)));
        QTRY_COMPARE(toastTexts(), QStringList { QStringLiteral("图片保存失败") });
        const qint64 id = page->contentId();
        QVERIFY(id > 0);
        // The saving mark has to be dropped on failure as well, or the retry below would be turned
        // away like a second quick click.
        QVERIFY(!page->isSaving());
        QVERIFY(runTask(page->postContent(0)));
        const QList<RecordedRequest> posts = m_platform.acceptedTo(ContentEndpoints::SavePostPath);
        QCOMPARE(posts.size(), 2);
        // The retry sends the id learned from the first attempt, so the platform updates that post
        // instead of adding another.
        QCOMPARE(bodyOf(posts.last())["content_id"].get<qint64>(), id);
        QCOMPARE(m_platform.acceptedTo(ContentEndpoints::SavePicturesPath).size(), 2);
        QCOMPARE(m_content->post(id)->pictures.size(), 1);
        QCOMPARE(m_content->posts().size(), 2); // the seeded one and this one: no second new post
    }

    // A save whose answer was lost is settled by reading the user's posts:
    // the post written is taken as done and finished, never made twice.
    void aLostSaveMakesOnePost_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<bool>("readable");
        // Both statuses run through the same three cases, giving six rows. The name is joined as a
        // QByteArray so that it can serve as the row's tag.
        for (int status : { 0, 1 }) {
            const QByteArray name = status == 0 ? "发布: " : "存草稿: ";
            QTest::newRow(name + "the post's answer") << status << QString(ContentEndpoints::SavePostPath) << true;
            QTest::newRow(name + "the post's answer, the posts unreadable")
                << status << QString(ContentEndpoints::SavePostPath) << false;
            QTest::newRow(name + "the pictures' answer")
                << status << QString(ContentEndpoints::SavePicturesPath) << true;
        }
    }
    void aLostSaveMakesOnePost()
    {
        QFETCH(int, status);
        QFETCH(QString, lost);
        QFETCH(bool, readable);
        EditContentPage* page = openEditor(0);
        fill(page, QStringLiteral("LostPost1"));
        page->handleSelectedFiles({ picture("l1.jpg"), picture("l2.jpg") });
        QTRY_COMPARE(page->runningUploads(), 0);
        QCOMPARE(page->pictures().size(), 2);
        // The request takes effect on the platform but its answer does not come back, so the page
        // cannot tell a written post from an unwritten one.
        m_content->faultNext(lost, Fault { Fault::Kind::Lost, 0, {} });
        // Makes the look-up among the user's posts fail once too, so that the first attempt ends
        // without knowing what happened.
        if (!readable)
            m_content->faultNext(ContentEndpoints::ListPath, Fault { Fault::Kind::HttpError, 0, {} });
        const bool first = runTask(page->postContent(status));
        // With the posts readable the page settles the matter within the same call and reports
        // success. Otherwise the call fails and the question stays open for the next save.
        QCOMPARE(first, readable);
        if (!first) {
            // Nobody knows yet whether the post was written: said, and the
            // next save looks before it sends anything.
            QTRY_COMPARE(toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
            // The id stays 0 because nothing has confirmed one; the retry has to find it.
            QCOMPARE(page->contentId(), 0);
            QVERIFY(runTask(page->postContent(status)));
        }
        QCOMPARE(m_content->posts().size(), 2); // the seeded one and this one
        const ContentEndpoints::Post& post = m_content->posts().last();
        QCOMPARE(post.title, QStringLiteral("LostPost1"));
        QCOMPARE(post.status, qint64(status));
        QCOMPARE(post.pictures.size(), 2);
        QCOMPARE(post.pictures.first().compressedUrl, page->pictures().first().compressedImageUrl);
        QCOMPARE(page->contentId(), post.id);
        // A new post went out once; anything sent after it went to its id.
        const QList<RecordedRequest> saves = m_platform.acceptedTo(ContentEndpoints::SavePostPath);
        QCOMPARE(bodyOf(saves.first())["content_id"].get<qint64>(), 0);
        for (qsizetype i = 1; i < saves.size(); ++i)
            QCOMPARE(bodyOf(saves.at(i))["content_id"].get<qint64>(), post.id);
        // When the first call succeeded a single save was sent. After a failed look-up there are
        // two: the original with id 0, and the retry, which found the post first and was sent to
        // its id.
        QCOMPARE(saves.size(), first ? 1 : 2);
        // A later save edits that post.
        page->titleField()->setProgramText(QStringLiteral("LostPost2"));
        QVERIFY(runTask(page->postContent(status)));
        QCOMPARE(m_content->posts().size(), 2);
        QCOMPARE(m_content->posts().last().title, QStringLiteral("LostPost2"));
    }

    void aTileOpensTheGalleryWhoseCloseLeavesTheEditor()
    {
        EditContentPage* page = openEditor(5001);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->grid()->count(), 2);
        const QString location = router().location();
        auto* tile = qobject_cast<ContentPictureTile*>(page->grid()->tiles().at(1));
        QVERIFY(tile);
        // Emits the tile's signal directly, so the test does not depend on where in the tile a
        // click would have to land.
        Q_EMIT tile->opened();
        auto* gallery = page->window()->findChild<kolvane::views::FullScreenGallery*>();
        QVERIFY(gallery);
        // The gallery shows all the post's pictures and starts at the tile that was opened: tile 1
        // gives index 1.
        QCOMPARE(gallery->gallery()->count(), 2);
        QCOMPARE(gallery->gallery()->currentIndex(), 1);
        // Its pages' fetches end before the test does: one still running when
        // the application goes is never answered.
        using State = kolvane::views::ZoomableGallery::PageState;
        for (int index = 0; index < gallery->gallery()->count(); ++index)
            QTRY_COMPARE_WITH_TIMEOUT(gallery->gallery()->pageState(index), State::Shown, waits::ms(5000));
        gallery->closeButton()->click();
        QTRY_VERIFY(!page->window()->findChild<kolvane::views::FullScreenGallery*>());
        // The gallery lies over the page without being a route of its own, so closing it must not
        // navigate.
        QCOMPARE(router().location(), location);
    }

    // Asking for removal brings up a confirmation, and the picture leaves the list once that is
    // confirmed. Removing tile 0 leaves the second seeded picture, c2.jpg.
    void theDeleteMarkAsksFirst()
    {
        EditContentPage* page = openEditor(5001);
        QTRY_VERIFY(page->isLoaded());
        auto* tile = qobject_cast<ContentPictureTile*>(page->grid()->tiles().at(0));
        Q_EMIT tile->removeAsked();
        QTRY_VERIFY(page->window()->findChild<QPushButton*>(QStringLiteral("confirmButton")));
        page->window()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QTRY_COMPARE(page->pictures().size(), 1);
        QCOMPARE(page->pictures().first().compressedImageUrl, pictureUrl("c2.jpg"));
    }

    void theOriginalityNoticeLeavesTheFieldsToTheUser()
    {
        const AppLook look;
        // A smaller window than the usual 1200x800, so that a notice taking too much height would
        // push the last field out of sight.
        m_routed->resize(1000, 600);
        EditContentPage* page = openEditor(0);
        // Positions and keyboard focus are meaningful only once the window is on screen and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(m_routed.get()));
        QWidget* notice = page->notice();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->findChild<QLabel*>("noticeText")->text(), EditContentPage::NoticeText);
        // Not a toast, and nothing drawn as a success.
        QCoreApplication::processEvents();
        for (Toast* toast : m_routed->findChildren<Toast*>())
            QVERIFY(toast->isDismissed() || toast->text() != EditContentPage::NoticeText);
        // It lies above the form, over none of its fields.
        const QRect noticeArea(notice->mapTo(m_routed.get(), QPoint()), notice->size());
        QLineEdit* single = page->singlePriceField()->edit();
        // The casts give the list one element type, which the loop over a braced list needs.
        for (QWidget* field : { static_cast<QWidget*>(page->titleField()), static_cast<QWidget*>(single),
                 static_cast<QWidget*>(page->groupPriceField()->edit()) }) {
            const QRect area(field->mapTo(m_routed.get(), QPoint()), field->size());
            QVERIFY(!noticeArea.intersects(area));
            QVERIFY(area.bottom() < m_routed->height());
        }
        // A price typed after clicking its field goes into that field.
        QTest::mouseClick(single, Qt::LeftButton);
        // The keys go to whichever widget has the focus, not to the price field directly. If the
        // notice or the title had kept the focus, the digits would land there and the next two
        // checks would fail.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1050"));
        QCOMPARE(single->text(), QStringLiteral("1050"));
        QCOMPARE(page->titleField()->text(), QString());
        // It stays until closed.
        QTest::mouseClick(notice->findChild<QPushButton*>("noticeClose"), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
    }

    // Put offline by the service (the account signed in elsewhere), nobody
    // can be asked: the post being written is kept for the account, and its
    // editor opens on it at that account's next sign-in, no other's.
    void anUnsavedPostOutlivesTheServiceEndingTheSession_data()
    {
        // The restart flag adds an uploaded picture and makes the kept posts be read from the
        // device again. The last column names what is done to the reopened editor; where it is
        // empty the test ends once the editor has reopened correctly.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("restart");
        // What becomes of the editor that opened on it again.
        QTest::addColumn<QString>("then");
        QTest::newRow("a new post") << qint64(0) << false << "";
        QTest::newRow("an existing post") << qint64(5001) << false << "";
        QTest::newRow("a new post, the client quit meanwhile") << qint64(0) << true << "";
        QTest::newRow("an existing post, the client quit meanwhile") << qint64(5001) << true << "";
        QTest::newRow("killed while the reopened editor is open") << qint64(5001) << true << "killed";
        QTest::newRow("killed while the reopened new post is open") << qint64(0) << true << "killed";
        QTest::newRow("saved after reopening") << qint64(0) << true << "saved";
        QTest::newRow("let go after reopening") << qint64(5001) << true << "let go";
        QTest::newRow("ended again after reopening") << qint64(0) << true << "ended again";
    }
    void anUnsavedPostOutlivesTheServiceEndingTheSession()
    {
        QFETCH(qint64, id);
        QFETCH(bool, restart);
        QFETCH(QString, then);
        KeptPosts::resetForTest();
        // Runs on each way out, including the early return of a failed check, so kept posts do not
        // leak into the next row.
        const auto forget = qScopeGuard([] { KeptPosts::resetForTest(); });
        EditContentPage* page = openEditor(id);
        QVERIFY(page);
        QTRY_VERIFY(page->isLoaded());
        if (restart) {
            // A picture uploaded in this sitting is part of what was written.
            page->handleSelectedFiles({ picture("kept.jpg") });
            QTRY_COMPARE(page->runningUploads(), 0);
        }
        const QList<ContentImageUrlData> pictures = page->pictures();
        // Two seeded pictures for the existing post, none for a new one, and one more when a
        // picture was uploaded: an existing post with a restart has 2 + 1 = 3.
        QCOMPARE(pictures.size(), (id == 0 ? 0 : 2) + (restart ? 1 : 0));
        fill(page, QStringLiteral("未存的作品"), QStringLiteral("写了一半 #西湖"), QStringLiteral("15"),
            QStringLiteral("260"));
        QVERIFY(page->hasUnsavedWork());

        // The service ends the session while the editor holds unsaved work. The router must reach
        // the login page without a question, since nobody is there to answer one.
        runTask(SignOutRoute::endedByService());
        QTRY_COMPARE(router().location(), QStringLiteral("/login"));
        // Written by nobody: the platform has none of it.
        QVERIFY(m_platform.acceptedTo(UpdateContentServe::SavePostPath).isEmpty());
        // Quit and started again: what was kept is what the device holds.
        if (restart)
            KeptPosts::closeForTest();

        // Another account signs in: nothing of it; then the account itself.
        const auto signInAgain = [] {
            GlobalData::userId = 10002;
            runTask(TokenService::setData(QStringLiteral("tok-other")));
            router().go(QStringLiteral("photo"));
            QTRY_VERIFY(router().shell());
            QCoreApplication::processEvents();
            QVERIFY(!qobject_cast<EditContentPage*>(router().currentPage()));
            // Discard leaves without asking, so the switch between accounts cannot be held up by a
            // question.
            router().go(QStringLiteral("login"), {}, Router::Leave::Discard);
            GlobalData::userId = 10001;
            runTask(TokenService::setData(QStringLiteral("tok-session")));
            router().go(QStringLiteral("photo"));
            QTRY_VERIFY(router().shell());
        };
        // The editor opens on what it had written.
        const auto opensOnWhatWasWritten = [&](const QString& title) {
            QTRY_VERIFY(qobject_cast<EditContentPage*>(router().currentPage()));
            auto* again = qobject_cast<EditContentPage*>(router().currentPage());
            QCOMPARE(again->contentId(), id);
            QTRY_VERIFY(again->isLoaded());
            QCOMPARE(again->titleField()->text(), title);
            QCOMPARE(again->bodyController()->text(), QStringLiteral("写了一半 #西湖"));
            QCOMPARE(again->singlePriceField()->edit()->text(), QStringLiteral("15"));
            QCOMPARE(again->groupPriceField()->edit()->text(), QStringLiteral("260"));
            QCOMPARE(again->pictures(), pictures);
            QVERIFY(again->hasUnsavedWork());
            QVERIFY(router().canPop());
        };
        signInAgain();
        opensOnWhatWasWritten(QStringLiteral("未存的作品"));
        // A failed check inside the lambdas above only left the lambda. Without this test the code
        // below would go on with a page that may not be an editor.
        if (QTest::currentTestFailed())
            return;
        // A QPointer turns null when the page is deleted, which is how the branches below see that
        // it has gone.
        const QPointer<EditContentPage> again = qobject_cast<EditContentPage*>(router().currentPage());
        // Still on the device while the editor is open.
        KeptPosts::closeForTest();
        // Reopening must not use up the kept copy. The store is closed first so that the answer
        // comes from the device, not from memory.
        QVERIFY(KeptPosts::firstOf(10001));

        if (then == "killed") {
            // Killed: no code of the client runs any more, and the device
            // keeps what it held then. The pages go here only because this
            // run goes on; what their going does to the device is undone.
            KeptPosts::closeForTest();
            const QString path = KeptPosts::defaultPath();
            const QString held = path + QStringLiteral(".at-kill");
            // QFile::copy() does not overwrite, so a copy left by an earlier run would make it
            // fail.
            QFile::remove(held);
            QVERIFY(QFile::copy(path, held));
            router().go(QStringLiteral("login"), {}, Router::Leave::Discard);
            QTRY_VERIFY(!again);
            // The store is closed again before its file is exchanged. The file written while the
            // pages were going is removed first, because rename() does not replace an existing
            // one.
            KeptPosts::closeForTest();
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(held, path));
            // Started again: the editor opens on it once more.
            signInAgain();
            opensOnWhatWasWritten(QStringLiteral("未存的作品"));
        } else if (then == "ended again") {
            // What the reopened editor holds now replaces what was kept.
            again->titleField()->setProgramText(QStringLiteral("又改了一次"));
            // The session ends a second time, now with a changed title. The other fields were left
            // alone, so the shared check can be used with the new title only.
            runTask(SignOutRoute::endedByService());
            QTRY_COMPARE(router().location(), QStringLiteral("/login"));
            KeptPosts::closeForTest();
            signInAgain();
            opensOnWhatWasWritten(QStringLiteral("又改了一次"));
        } else if (then == "saved" || then == "let go") {
            if (then == "saved") {
                // Saving as a draft leads to the draft list, and exactly one post request goes out
                // for the work that was kept.
                again->draftButton()->click();
                QTRY_COMPARE(router().location(), QStringLiteral("/manageContent?status=1"));
                QCOMPARE(m_platform.acceptedTo(UpdateContentServe::SavePostPath).size(), 1);
            } else {
                // Leaving by the back mark and confirming gives the work up deliberately, which
                // has to clear the kept copy just as saving does.
                QTest::mouseClick(again->findChild<QPushButton*>("backButton"), Qt::LeftButton);
                QTRY_VERIFY(shownLeaveQuestion());
                answerLeaveQuestion(shownLeaveQuestion(), true);
                QTRY_VERIFY(!again);
            }
            // Settled: gone from the device, and the next sign-in after a
            // restart opens no editor.
            KeptPosts::closeForTest();
            QVERIFY(!KeptPosts::firstOf(10001));
            // signInAgain() expects to begin at the login page, so the current page is left first,
            // without a question.
            router().go(QStringLiteral("login"), {}, Router::Leave::Discard);
            signInAgain();
            QCoreApplication::processEvents();
            QVERIFY(!qobject_cast<EditContentPage*>(router().currentPage()));
        }
        // The shells' profile reads end before the test does.
        QTRY_COMPARE_WITH_TIMEOUT(HttpsClient::callsInFlight(), 0, waits::ms(10000));
    }

    void leavingUnsavedWorkAsksFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("side bar") << "side bar";
        QTest::newRow("back mark") << "back mark";
    }
    void leavingUnsavedWorkAsksFirst()
    {
        QFETCH(QString, way);
        // Held by QPointer because the page is deleted at the end of the test, and its
        // disappearance is one of the things checked.
        QPointer<EditContentPage> page = openEditor(0);
        const QString editorAt = router().location();
        // Nothing entered: nothing to ask about.
        QVERIFY(!page->hasUnsavedWork());
        fill(page, QStringLiteral("LostPub"));
        QVERIFY(page->hasUnsavedWork());
        // Both ways out start here, so that the refused and the confirmed attempt go through the
        // same step.
        const auto leave = [&] {
            if (way == "side bar")
                router().shell()->tapEntry(NavigationPage::Schedule);
            else
                QTest::mouseClick(page->findChild<QPushButton*>("backButton"), Qt::LeftButton);
        };
        leave();
        // The question is read without waiting: it has to be up as soon as the attempt to leave
        // returns.
        ConfirmDialog* question = shownLeaveQuestion();
        QVERIFY(question);
        // "取消" keeps the post, its location and the side bar's highlight.
        QCOMPARE(router().location(), editorAt);
        // The spy is set up before the answer is given, or the signal could be missed.
        QSignalSpy refused(&router(), &Router::leaveRefused);
        answerLeaveQuestion(question, false);
        QTRY_COMPARE(refused.size(), 1);
        QVERIFY(!shownLeaveQuestion());
        // Declining keeps the very same page object, not a new editor filled with the same text.
        QCOMPARE(router().currentPage(), page.data());
        QCOMPARE(router().location(), editorAt);
        QCOMPARE(page->titleField()->text(), QStringLiteral("LostPub"));
        QCOMPARE(page->singlePriceField()->edit()->text(), QStringLiteral("12"));
        if (way == "side bar")
            QCOMPARE(router().shell()->selected(), int(NavigationPage::WorksCreate));
        QTRY_COMPARE(page->runningUploads(), 0);
        // Asked again, "确认" lets it go.
        leave();
        question = shownLeaveQuestion();
        QVERIFY(question);
        answerLeaveQuestion(question, true);
        // After confirming, the navigation that was asked for goes ahead by itself; the test does
        // not repeat it.
        QTRY_VERIFY(router().location() != editorAt);
        QTRY_VERIFY(page.isNull());
    }

    // Every way out of the client asks while the post holds unsaved work;
    // the close is refused at once and the question answered later.
    void quittingWithUnsavedWorkAsksFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("shown");
        QTest::newRow("window close") << "window close" << true;
        QTest::newRow("退出网盘") << "tray" << true;
        QTest::newRow("退出网盘, window hidden") << "tray" << false;
    }
    void quittingWithUnsavedWorkAsksFirst()
    {
        QFETCH(QString, way);
        QFETCH(bool, shown);
        MainWindow& window = m_host->window();
        // Puts the quit guard on the host's window for the length of the test; without it a close
        // would go through unasked.
        const InstalledQuitGuard guard(window);
        QVERIFY(guard.installed);
        // The last row starts with a hidden window, since the tray menu can be used while the
        // window is not shown.
        window.setVisible(shown);
        QPointer<EditContentPage> page = openEditor(0);
        const QString editorAt = router().location();
        fill(page, QStringLiteral("UnsavedAtQuit"));
        // close() returns false because the guard refuses it at once, whatever the user answers
        // later. The tray way goes through the handler for the menu's exit entry.
        const auto quit = [&] {
            if (way == "window close")
                QVERIFY(!window.close());
            else
                SystemTray::handleMenuItem(QStringLiteral("exit_app"));
        };
        quit();
        QTRY_VERIFY(shownLeaveQuestion());
        // Asked in the window, brought up for the question.
        QVERIFY(window.isVisible());
        answerLeaveQuestion(shownLeaveQuestion(), false);
        QTRY_VERIFY(!shownLeaveQuestion());
        // Leaves time for a close that was wrongly carried out late, after the question had been
        // declined.
        QTest::qWait(50);
        QVERIFY(window.isVisible());
        QVERIFY(page);
        QCOMPARE(router().location(), editorAt);
        QCOMPARE(page->titleField()->text(), QStringLiteral("UnsavedAtQuit"));
        // Asked again, "确认" lets the work go and the window close.
        quit();
        QTRY_VERIFY(shownLeaveQuestion());
        answerLeaveQuestion(shownLeaveQuestion(), true);
        // No second close is needed: the confirmed answer carries out the quit that was refused at
        // first.
        QTRY_VERIFY(!window.isVisible());
    }

    void quittingWithNothingUnsavedAsksNothing()
    {
        MainWindow& window = m_host->window();
        const InstalledQuitGuard guard(window);
        QVERIFY(guard.installed);
        window.show();
        EditContentPage* page = openEditor(0);
        QVERIFY(!page->hasUnsavedWork());
        // The close is refused here as well even though nothing is unsaved. The window then
        // disappears on its own shortly afterwards, so false from close() does not mean that the
        // user was asked.
        QVERIFY(!window.close());
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!shownLeaveQuestion());
    }

    void theHeaderButtonsShowTheirWholeLabels_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theHeaderButtonsShowTheirWholeLabels()
    {
        QFETCH(bool, dark);
        // The app's look as the running client has it, put back after.
        const AppLook look(dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light);
        EditContentPage* page = openEditor(0);
        for (QPushButton* button : { page->uploadButton(), page->draftButton(), page->publishButton() }) {
            // Applies the style sheet and font now. Before that, size and text metrics could still
            // be those of an unstyled button.
            button->ensurePolished();
            QCOMPARE(button->size(), QSize(72, 32));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Asks the style for the room left inside border and padding, which is narrower than
            // the button's 72 pixels, and compares the label's width with that.
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            // On failure the message gives the label with the needed and the available width.
            QVERIFY2(needed <= contents.width(),
                qPrintable(button->text() + QStringLiteral(": %1 in %2").arg(needed).arg(contents.width())));
        }
    }

    // The first row has no picture header at all; the second begins like a JPEG, so a check of the
    // leading bytes would let it through.
    void pickedBytesThatAreNoPictureAreNotUploaded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("noise") << QByteArray(8192, '\x5a');
        // The signature alone says nothing: the header is read for the size.
        QTest::newRow("JPEG signature, then noise") << fixtures::fakeJpeg(200 * 1024, 7);
    }

    void pickedBytesThatAreNoPictureAreNotUploaded()
    {
        QFETCH(QByteArray, bytes);
        EditContentPage* page = openEditor(0);
        QVERIFY(page);
        const QString noise = m_dir.filePath("noise.jpg");
        QFile file(noise);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString real = picture("real.jpg");
        // The reply is given later, when the editor asks for files, so both paths are captured by
        // value. The bad file comes first to show that it does not stop the one after it.
        m_dialog.on("pickFiles", [noise, real](const QVariantList&) {
            return ChannelReply::success(QStringList { noise, real });
        });
        QTest::mousePress(page->uploadButton(), Qt::RightButton);
        QTRY_VERIFY(toastTexts().contains(ImageUploader::NotAPictureText));
        // One picture on the page after two files picked: the unreadable one is reported and
        // dropped, and the other goes on uploading.
        QTRY_COMPARE(page->pictures().size(), 1);
        QTRY_COMPARE(page->runningUploads(), 0);
        // Only the picture went up, with its compressed copy.
        QCOMPARE(m_store.acceptedPuts().size(), 2);
        // Looks at the stored contents too, so that a right count reached with the wrong file
        // would not pass.
        for (const auto& put : m_store.acceptedPuts())
            QVERIFY(put.body != bytes);
    }

    // The post's pictures go straight to the object store and never join the
    // transfer list: no notice announces an entry there, and a picture that
    // does not arrive is said to have failed.
    void thePostsPicturesAnnounceNoListEntry_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("the store's credentials refused") << true;
    }

    void thePostsPicturesAnnounceNoListEntry()
    {
        QFETCH(bool, refused);
        // Refuses the credentials the uploads depend on, so no picture can reach the store.
        if (refused)
            m_platform.reply("GET", ObjectStoreDouble::CredentialsPath, PlatformDouble::envelope(1, nullptr, "稍后再试"));
        EditContentPage* page = openEditor(0);
        QVERIFY(page);
        QStringList announced;
        // Notes toasts that offer an action or mention the list (列表), the two marks of a notice
        // about a transfer entry.
        const auto look = [this, &announced] {
            for (Toast* toast : m_routed->findChildren<Toast*>()) {
                if (!toast->actionText().isEmpty() || toast->text().contains(QStringLiteral("列表")))
                    announced.append(toast->text());
            }
        };
        page->handleSelectedFiles({ picture("n1.jpg"), picture("n2.jpg") });
        // Looked at twice, right after the pick and once the uploads have ended, because a notice
        // could come at either point.
        look();
        QTRY_COMPARE(page->runningUploads(), 0);
        look();
        QVERIFY2(announced.isEmpty(), qPrintable(announced.join('|')));
        QVERIFY(TransfersProvider::instance().tasks().isEmpty());
        QCOMPARE(page->pictures().size(), refused ? 0 : 2);
        // Each picture is stored as an original and a compressed copy, so two pictures make 4
        // uploads; with the credentials refused there are none.
        QCOMPARE(m_store.acceptedPuts().size(), refused ? 0 : 4);
        if (refused)
            QTRY_VERIFY(toastTexts().contains(QStringLiteral("上传失败")));
    }

    void pickingAsksForThePictureKinds()
    {
        EditContentPage* page = openEditor(0);
        // An empty list is a successful answer with nothing chosen. It lets the test look at the
        // request alone, and must start no upload.
        m_dialog.on("pickFiles", [](const QVariantList&) { return ChannelReply::success(QStringList()); });
        QTest::mousePress(page->uploadButton(), Qt::RightButton);
        QTRY_COMPARE(m_dialog.calls.size(), 1);
        const QVariantList arguments = m_dialog.calls.first().arguments;
        const QString filter = arguments.value(1).toStringList().value(0);
        // Upper-case patterns are looked for too, because a dialog may match patterns by case and
        // would then hide a file named PHOTO.PNG.
        for (const char* kind : { "bmp", "gif", "jpeg", "jpg", "png", "BMP", "PNG" })
            QVERIFY2(filter.contains(QStringLiteral("*.") + QLatin1String(kind)), qPrintable(filter));
        QVERIFY(!filter.contains(QStringLiteral("webp")));
        QCOMPARE(arguments.value(2).toBool(), true);
        QCOMPARE(arguments.value(3).toStringList(), GlobalData::allowedExtensions);
        QCOMPARE(page->runningUploads(), 0);
    }
};

KOLVANE_TEST_CLASS(TestEditContentPage)
#include "test_edit_content_page.moc"

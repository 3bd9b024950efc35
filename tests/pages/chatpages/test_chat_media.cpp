/*
 * Checks how chat messages carrying media or links turn into widgets, from the message a second
 * user sends to the row, file or card that results. A typical test registers a handler on the
 * local server, sends a message as Peer, opens the chat as Me, waits for the widget and then
 * counts the requests the server saw. The request counts matter as much as the pixels, since they
 * show what was fetched, when, and whether a kept copy was used. init builds a new service,
 * plug-in host and window before a test and resets the shared singletons, and cleanup takes them
 * down again. The link preview tests mostly skip the chat and call the fetcher or the page reader
 * directly.
 */
#include "AppLook.h"
#include "ChatFixture.h"
#include "ChatServiceDouble.h"
#include "MediaSamples.h"
#include "SandboxServer.h"
#include "ScreenColours.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "chat/elements/CustomFileElem.h"
#include "chat/elements/CustomImageElem.h"
#include "chat/elements/CustomLinkPreviewCard.h"
#include "chat/elements/CustomSoundElem.h"
#include "chat/elements/CustomTIMUIKitTextElem.h"
#include "chat/elements/CustomVideoElem.h"
#include "chat/elements/CustomVideoPlayer.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatLinkPage.h"
#include "platform/chat/kit/ChatLinkPreview.h"
#include "platform/chat/kit/ChatMediaFiles.h"
#include "platform/chat/kit/ChatVoicePlayer.h"
#include "platform/views/FullScreenGallery.h"
#include "router/Router.h"
#include "services/core/TlsTrust.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

using namespace kolvane::chat;
using namespace chatfixture;
using namespace kolvane::channels;

namespace {
// Encodes a plain picture in memory. JPEG is lossy, so tests that compare colours after such
// encoding need a tolerance.
QByteArray jpeg(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Puts the given head markup into a small complete page without escaping it, so a test can pass
// broken or unclosed tags. Whatever it leaves open runs on into the closing markup added here.
QByteArray page(const QString& head)
{
    return (QStringLiteral("<!doctype html><html><head>") + head + QStringLiteral("</head><body>x</body></html>"))
        .toUtf8();
}
} // namespace

// Pictures, voice, video, files and link previews in the chat's rows, over the
// chat double's engine; their files and pages come from a loopback HTTPS
// server, the sound and video through the host's real plug-ins or a scripted
// one where only the call matters.
class TestChatMedia : public QObject {
    Q_OBJECT
    SandboxServer m_files;
    std::unique_ptr<ChatServiceDouble> m_service;
    // Set by init from signInAsMe and not owned here; cleanup clears it before the client manager
    // is reset.
    InProcessChatSdk* m_sdk = nullptr;
    std::unique_ptr<TestPluginHost> m_host;
    std::unique_ptr<QWidget> m_window;
    // Addresses the link preview asked about, in order. It fills only while the policy from
    // allowLoopback is in place, so an empty list says something only in tests that call that
    // first.
    QList<QHostAddress> m_asked;

    // Turns a server path into a full URL. The first character is cut off so that the rest
    // resolves relative to the base URL, which means the path has to begin with a slash:
    // "/media/a.jpg" is resolved as "media/a.jpg".
    QString address(const QString& path) const { return m_files.baseUrl().resolved(QUrl(path.mid(1))).toString(); }

    // Sends a message from Peer to Me and returns it as the service reports it, including the
    // msgID that tests use to look the message up again. A failed send is just logged, so the test
    // then fails later, when its row or its stored message is missing.
    ChatMessage fromPeer(const ChatMessage& message)
    {
        ChatSendOptions options;
        options.receiver = Me;
        const auto sent = m_service->sendAs(Peer, message, options);
        if (!sent.ok())
            qWarning("send failed");
        return sent.data;
    }

    ChatPage* openChat() { return openChatPage(m_window.get()); }

    // Rows appear some time after the chat is opened, so this runs the event loop until a widget
    // of the type exists anywhere below the page. It returns the first match, or null after five
    // seconds, so it suits chats that hold one such row.
    template <class View> View* shown(ChatPage* page)
    {
        View* view = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                view = page->findChild<View*>();
                return view != nullptr;
            },
            5000);
        return view;
    }

    // The peer's video, served at `path`, in the opened chat once its thumbnail
    // came; nothing when none came.
    CustomVideoElem* peerSendsVideo(const QString& path, const QByteArray& avi, ChatPage** page)
    {
        // The handler keeps its own copy of the clip, because it is called long after this
        // function's arguments may be gone.
        m_files.on(
            "GET", path, [avi](const RecordedRequest&) { return SandboxResponse::bytes(avi, "video/x-msvideo"); });
        ChatMessage m;
        m.elemType = ElemType::Video;
        ChatVideoElem video;
        video.duration = 1;
        video.url = address(path);
        m.videoElem = video;
        fromPeer(m);
        *page = openChat();
        auto* view = shown<CustomVideoElem>(*page);
        if (!view)
            return nullptr;
        // Waiting for success or failure ends the wait as soon as the outcome is known, so a
        // thumbnail that failed does not use up the full fifteen seconds. By then the page has
        // been handed to the caller, even when null is returned.
        if (!QTest::qWaitFor([view] { return !view->thumbnail().isNull() || view->thumbnailFailed(); }, 15000)
            || view->thumbnailFailed())
            return nullptr;
        return view;
    }

    // The test server lives on loopback, which the normal address check refuses, so preview tests
    // that need a page call this before fetching. The policy also records what it was asked, which
    // lets tests count the checks. It holds a pointer to this object.
    void allowLoopback()
    {
        ChatLinkPreview::instance().setAddressPolicy([this](const QHostAddress& a) {
            m_asked.append(a);
            return a.isLoopback();
        });
    }

private Q_SLOTS:
    // One server serves the whole run. Its certificate authority is installed once it has started,
    // since the clients under test fetch over HTTPS and would otherwise reject its certificate.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_files.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_files.caFile(), &error), qPrintable(error));
    }

    // Handlers, recorded requests and asked addresses are cleared first, because the server
    // outlives the single test and old requests would spoil the counts. Both users must exist
    // before Me signs in. The media files, voice player and link preview are process-wide, so they
    // are reset here too and no copy fetched by an earlier test can answer for this one.
    void init()
    {
        m_files.clearHandlers();
        m_files.clearRequests();
        m_asked.clear();
        m_host = std::make_unique<TestPluginHost>();
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        addUser(*m_service, Me);
        addUser(*m_service, Peer);
        m_sdk = signInAsMe(*m_service);
        QVERIFY(m_sdk);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        router().resetForTest();
        ChatMediaFiles::resetForTest();
        ChatVoicePlayer::instance().resetForTest();
        ChatLinkPreview::instance().resetForTest();
    }

    // The outcome of waiting for the chat's work is stored and checked last, because a failing
    // QVERIFY returns at once and would skip the rest of the teardown. The window goes before the
    // client manager, the service and the plug-in host, so widgets are gone before what they talk
    // to.
    void cleanup()
    {
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        router().resetForTest();
        m_window.reset();
        m_sdk = nullptr;
        ChatClientManager::resetForTest();
        m_service.reset();
        ChatVoicePlayer::instance().resetForTest();
        ChatLinkPreview::instance().resetForTest();
        m_host.reset();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void aPictureShowsItsThumbnailAndOpensTheOriginal()
    {
        m_files.on("GET", "/media/thumb.jpg", [](const RecordedRequest&) {
            return SandboxResponse::bytes(jpeg(QSize(120, 80), Qt::green), "image/jpeg");
        });
        m_files.on("GET", "/media/original.jpg", [](const RecordedRequest&) {
            return SandboxResponse::bytes(jpeg(QSize(600, 400), Qt::green), "image/jpeg");
        });
        ChatMessage m;
        m.elemType = ElemType::Image;
        ChatImageElem image;
        // The message names both files. The 0 entry points at the original and the 1 entry at the
        // thumbnail; giving them different paths lets the request counts show which one was
        // fetched.
        image.imageList.append(ChatImage { "u", 0, 1000, 600, 400, address("/media/original.jpg") });
        image.imageList.append(ChatImage { "u", 1, 100, 120, 80, address("/media/thumb.jpg") });
        m.imageElem = image;
        fromPeer(m);
        ChatPage* page = openChat();
        auto* view = shown<CustomImageElem>(page);
        QVERIFY(view);
        // The row's size is known before any picture arrives: 600 by 400 fitted into 200 by 200
        // gives 200 by 133.
        QCOMPARE(view->size(), QSize(600, 400).scaled(200, 200, Qt::KeepAspectRatio));
        QTRY_VERIFY_WITH_TIMEOUT(!view->thumbnail().isNull(), 10000);
        QCOMPARE(m_files.requestsTo("/media/thumb.jpg").size(), 1);
        // Showing the row must not fetch the large file; the click below is what asks for it.
        QCOMPARE(m_files.requestsTo("/media/original.jpg").size(), 0);
        QTest::mouseClick(view, Qt::LeftButton);
        auto* viewer = page->window()->findChild<kolvane::views::FullScreenGallery*>();
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(m_files.requestsTo("/media/original.jpg").size(), 1, 10000);
        viewer->close();
    }

    void aVoiceClipPlaysOnceFetchedAndClearsItsDot()
    {
        // A scripted player stands in for real sound, so the test can see the exact calls and
        // needs no audio device.
        ScriptedPlugin sound;
        sound.on("play", [](const QVariantList&) { return ChannelReply::success(true); });
        sound.on("stop", [](const QVariantList&) { return ChannelReply::success(true); });
        m_host->replace(plugin::AudioPlayback, &sound);
        const QByteArray wav = MediaSamples::wavTone(400);
        m_files.on("GET", "/media/voice.wav",
            [wav](const RecordedRequest&) { return SandboxResponse::bytes(wav, "audio/wav"); });
        ChatMessage m;
        m.elemType = ElemType::Sound;
        // The 7 here is what the row shows as its length, whatever the clip itself lasts. The
        // local path is left empty, so the sound has to come from the URL.
        m.soundElem = ChatSoundElem { QString(), "v", wav.size(), 7, address("/media/voice.wav") };
        const ChatMessage sent = fromPeer(m);
        // A local value of 0 marks the clip as unplayed, which brings up the dot; playing it is
        // expected to change the value to 1.
        QVERIFY(runTask(m_sdk->setLocalCustomInt(sent.msgID, 0)).ok());
        ChatPage* page = openChat();
        auto* view = shown<CustomSoundElem>(page);
        QVERIFY(view);
        QCOMPARE(page->findChild<QLabel*>("soundLength")->text(), QStringLiteral("7\""));
        QVERIFY(page->findChild<QWidget*>("unplayedDot"));
        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sound.methodsCalled(), QStringList { "play" }, 10000);
        // The second argument of play is the path of the fetched file. Reading it back proves that
        // the whole clip was on disk when play was called, and the permission check that it was
        // stored without any execute bit.
        const QString path = sound.calls.first().arguments.value(1).toString();
        QFile played(path);
        QVERIFY(played.open(QIODevice::ReadOnly));
        QCOMPARE(played.readAll(), wav);
        QVERIFY(!(QFileInfo(path).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        // Played: the dot goes, on this device only, and stays gone.
        QTRY_VERIFY(!page->findChild<QWidget*>("unplayedDot"));
        const auto found = runTask(m_sdk->findMessages({ sent.msgID }));
        QCOMPARE(found.data.value(0).localCustomInt, std::optional<int>(1));
        // The row is looked up again instead of reusing the earlier pointer, so the test does not
        // rely on the same widget surviving the change to the message.
        auto* again = shown<CustomSoundElem>(page);
        QTRY_VERIFY(again->isPlaying());
        QTest::mouseClick(again->playButton(), Qt::LeftButton);
        QTRY_COMPARE(sound.methodsCalled(), (QStringList { "play", "stop" }));
        QVERIFY(!again->isPlaying());
        // A second play takes the copy fetched before.
        QTest::mouseClick(again->playButton(), Qt::LeftButton);
        QTRY_COMPARE(sound.methodsCalled().size(), 3);
        QCOMPARE(m_files.requestsTo("/media/voice.wav").size(), 1);
    }

    // A first frame with a colour in each quarter: the bubble shows all four,
    // each in its own corner, so the frame is whole and nothing lies over it.
    void aVideoThumbnailIsTheWholeFirstFrame()
    {
        // Four blocks of 160 by 120 fill the frame exactly.
        QImage first(320, 240, QImage::Format_RGB32);
        QPainter paint(&first);
        const QList<QColor> quarters { QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
            QColor(230, 220, 30) };
        paint.fillRect(0, 0, 160, 120, quarters[0]);
        paint.fillRect(160, 0, 160, 120, quarters[1]);
        paint.fillRect(0, 120, 160, 120, quarters[2]);
        paint.fillRect(160, 120, 160, 120, quarters[3]);
        paint.end();
        // The later frames are white, so a thumbnail taken from one of them would fail at all four
        // corners.
        QImage later(first.size(), QImage::Format_RGB32);
        later.fill(Qt::white);
        const QByteArray avi = MediaSamples::mjpegAvi({ first, later, later }, 10);
        ChatPage* page = nullptr;
        CustomVideoElem* view = peerSendsVideo(QStringLiteral("/media/quarters.avi"), avi, &page);
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(200, 150));
        const QImage shown = view->grab().toImage();
        // JPEG encoding and scaling shift colours a little, so a channel may be off by up to 49.
        // Any two quarters differ by at least 190 in some channel, so the tolerance cannot confuse
        // them.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) < 50 && std::abs(a.green() - b.green()) < 50
                && std::abs(a.blue() - b.blue()) < 50;
        };
        const int w = shown.width();
        const int h = shown.height();
        // Points are taken an eighth in from the edges, clear of the borders between quarters, and
        // from the grabbed image's own size. The lower right one sits higher, at six eighths,
        // because the clip's length is drawn in that corner. In a grab of 200 by 150 that is y 112
        // instead of 131.
        const QList<QPoint> corners { QPoint(w / 8, h / 8), QPoint(w * 7 / 8, h / 8), QPoint(w / 8, h * 7 / 8),
            QPoint(w * 7 / 8, h * 6 / 8) };
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(shown.pixelColor(corners[i]), quarters[i]), qPrintable(shown.pixelColor(corners[i]).name()));
    }

    // The play mark and the length stand on the picture itself: they read
    // on a white, a black and the seeded clip's blue frame, in either
    // appearance, under the app's style sheet.
    void aVideosPlayMarkAndLengthReadOnAnyFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("frame");
        // Two appearances with three frames give six rows, so a mark whose colour follows the
        // theme is tested against both light and dark pictures.
        for (const bool dark : { false, true }) {
            const char* appearance = dark ? "dark" : "light";
            QTest::addRow("%s, white frame", appearance) << dark << QColor(Qt::white);
            QTest::addRow("%s, black frame", appearance) << dark << QColor(Qt::black);
            QTest::addRow("%s, blue frame", appearance) << dark << QColor(41, 104, 138);
        }
    }
    void aVideosPlayMarkAndLengthReadOnAnyFrame()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, frame);
        // The look is set up before the view, so the view is built and painted under it.
        const AppLook look(dark);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString snapshot = folder.filePath(QStringLiteral("first.png"));
        QImage first(320, 240, QImage::Format_RGB32);
        first.fill(frame);
        QVERIFY(first.save(snapshot));
        ChatMessage m;
        m.elemType = ElemType::Video;
        ChatVideoElem video;
        video.duration = 4;
        // The message has a local snapshot and no URL, so the thumbnail can be read from disk
        // without the server or a video decoder.
        video.snapshotPath = snapshot;
        video.snapshotWidth = first.width();
        video.snapshotHeight = first.height();
        m.videoElem = video;
        CustomVideoElem view(m, true, m_window.get());
        view.show();
        QTRY_VERIFY(!view.thumbnail().isNull());
        const QImage shot = view.grab().toImage();
        const QPoint centre = view.rect().center();
        // Measures the 28 by 28 square around the middle, where the play mark is drawn. The ratio
        // of 4.5 is the usual accessibility minimum for normal text.
        const double mark = ScreenColours::textContrast(shot, QRect(centre - QPoint(14, 14), QSize(28, 28)));
        QVERIFY2(mark >= 4.5, qPrintable(QString::number(mark)));
        // The length is all that differs from the frame in the lower right.
        QRect length;
        const int w = shot.width();
        const int h = shot.height();
        // Grows a rectangle around the pixels that differ from the frame by more than 24 over the
        // three channels together, which leaves small rounding differences out. White on the blue
        // frame differs by 214 + 151 + 117 = 482 and counts. The last three rows and columns are
        // skipped so that edge pixels do not stretch the rectangle.
        for (int y = h / 2; y < h - 3; ++y)
            for (int x = w / 2; x < w - 3; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - frame.red()) + std::abs(c.green() - frame.green())
                        + std::abs(c.blue() - frame.blue())
                    > 24)
                    length |= QRect(x, y, 1, 1);
            }
        QVERIFY(!length.isEmpty());
        const double words = ScreenColours::textContrast(shot, length);
        QVERIFY2(words >= 4.5, qPrintable(QString::number(words)));
    }

    void aVideoShowsItsFirstFrameAndPlaysInTheClient()
    {
        const QByteArray avi
            = MediaSamples::mjpegAvi(MediaSamples::colourFrames(QSize(160, 120), QColor(20, 160, 40), 4), 10);
        ChatPage* page = nullptr;
        CustomVideoElem* view = peerSendsVideo(QStringLiteral("/media/clip.avi"), avi, &page);
        QVERIFY(view);
        // The frame's green is 160; the lower bound of 120 leaves room for loss in encoding, while
        // a black or empty picture would still fail.
        QVERIFY(view->thumbnail().pixelColor(2, 2).green() > 120);
        // A clip of 160 by 120 is smaller than the bubble and is enlarged to fill it, keeping its
        // 4 to 3 shape.
        QCOMPARE(view->size(), QSize(200, 150));
        QTest::mouseClick(view, Qt::LeftButton);
        CustomVideoPlayer* player = nullptr;
        // The assignment is part of the polled condition, so it is repeated until the player
        // exists and leaves the pointer set for the lines below.
        QTRY_VERIFY_WITH_TIMEOUT((player = page->window()->findChild<CustomVideoPlayer*>()) != nullptr, 10000);
        QSignalSpy frames(player, &CustomVideoPlayer::frameShown);
        QTRY_VERIFY_WITH_TIMEOUT(!player->frame().isNull(), 10000);
        QCOMPARE(player->frame().size(), QSize(160, 120));
        // One request covers both the thumbnail and the playback, so the player must use the file
        // already fetched.
        QCOMPARE(m_files.requestsTo("/media/clip.avi").size(), 1);
        QTest::keyClick(player, Qt::Key_Escape);
        QTRY_VERIFY(!page->window()->findChild<CustomVideoPlayer*>());
    }

    void aPeersFileIsDownloadedSafelyAndOpenedOnlyOnAClick()
    {
        ScriptedPlugin opener;
        opener.on("openPath", [](const QVariantList&) { return ChannelReply::success(true); });
        m_host->replace(plugin::UrlOpener, &opener);
        const QByteArray body = "#!/bin/sh\necho hi\n";
        m_files.on("GET", "/media/run.sh",
            [body](const RecordedRequest&) { return SandboxResponse::bytes(body, "text/x-sh"); });
        ChatMessage m;
        m.elemType = ElemType::File;
        // The sender controls the local path and the file name, so both are given hostile values
        // here. The row must still offer a download instead of taking the path as a local file,
        // and the saved name must come from neither: it is the last part of the URL, run.sh.
        m.fileElem = ChatFileElem { QStringLiteral("/etc/passwd"), QStringLiteral("../../.bashrc"), "f",
            address("/media/run.sh"), body.size() };
        fromPeer(m);
        ChatPage* page = openChat();
        auto* view = shown<CustomFileElem>(page);
        QVERIFY(view);
        QCOMPARE(view->actionButton()->text(), CustomFileElem::DownloadText);
        // The script is 10 + 8 = 18 bytes, shown as plain bytes because it is below a kilobyte.
        QCOMPARE(page->findChild<QLabel*>("fileSize")->text(), QStringLiteral("18 B"));
        QTest::mouseClick(view->actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view->actionButton()->text(), CustomFileElem::OpenText, 10000);
        const QFileInfo saved(view->localPath());
        QVERIFY(saved.isFile());
        QCOMPARE(saved.fileName(), QStringLiteral("run.sh"));
        QVERIFY(saved.absolutePath() != QDir::homePath());
        QVERIFY(!(saved.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        // The folder must not be readable by the group or by others, since it holds files from
        // private chats.
        QCOMPARE(QFileInfo(saved.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFile::Permissions());
        // A finished download by itself must not open anything; it takes the second click.
        QVERIFY(opener.calls.isEmpty());
        QTest::mouseClick(view->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(opener.methodsCalled(), QStringList { "openPath" });
        QCOMPARE(opener.calls.first().arguments.value(0).toString(), saved.absoluteFilePath());
    }

    void aFailedDownloadSaysSoAndCanBeTriedAgain()
    {
        m_files.on("GET", "/media/gone.pdf", [](const RecordedRequest&) { return SandboxResponse::statusOnly(404); });
        ChatMessage m;
        m.elemType = ElemType::File;
        m.fileElem = ChatFileElem { QString(), QStringLiteral("gone.pdf"), "f", address("/media/gone.pdf"), 2048 };
        fromPeer(m);
        ChatPage* page = openChat();
        auto* view = shown<CustomFileElem>(page);
        QTest::mouseClick(view->actionButton(), Qt::LeftButton);
        // The button reads as a download before the click as well, so its text alone could pass
        // before anything had happened. Waiting for the request first makes the next check about
        // the state after the attempt.
        QTRY_COMPARE_WITH_TIMEOUT(m_files.requestsTo("/media/gone.pdf").size(), 1, 10000);
        QTRY_COMPARE(view->actionButton()->text(), CustomFileElem::DownloadText);
        QVERIFY(view->localPath().isEmpty());
        QCOMPARE(page->findChild<QLabel*>("fileSize")->text(), QStringLiteral("2.0 KB"));
    }

    // Covers plain IPv4 and IPv6 ranges and then IPv6 forms that carry an IPv4 address inside,
    // which must be judged by the address they carry.
    void publicAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("public v4") << "93.184.216.34" << true;
        QTest::newRow("public v6") << "2606:4700::6810:85e5" << true;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("loopback v6") << "::1" << false;
        QTest::newRow("10/8") << "10.1.2.3" << false;
        // The last value of the second byte that the /12 block covers, 16 to 31, so a check that
        // stopped at 16 would be caught.
        QTest::newRow("172.16/12") << "172.31.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.1" << false;
        QTest::newRow("shared 100.64/10") << "100.64.0.1" << false;
        QTest::newRow("link-local") << "169.254.169.254" << false;
        QTest::newRow("link-local v6") << "fe80::1" << false;
        QTest::newRow("unique local v6") << "fd00::1" << false;
        QTest::newRow("multicast") << "224.0.0.251" << false;
        QTest::newRow("multicast v6") << "ff02::1" << false;
        QTest::newRow("unspecified") << "0.0.0.0" << false;
        QTest::newRow("v4-mapped private") << "::ffff:10.0.0.1" << false;
        QTest::newRow("v4-mapped public") << "::ffff:93.184.216.34" << true;
        QTest::newRow("v4-compatible loopback") << "::127.0.0.1" << false;
        QTest::newRow("v4-compatible private") << "::192.168.1.1" << false;
        QTest::newRow("NAT64 loopback") << "64:ff9b::127.0.0.1" << false;
        QTest::newRow("NAT64 private") << "64:ff9b::10.0.0.1" << false;
        // NAT64 keeps the IPv4 address in the last 32 bits. Here a9fe:a9fe is the same four bytes
        // as the link-local v4 row, written in hexadecimal.
        QTest::newRow("NAT64 link-local") << "64:ff9b::a9fe:a9fe" << false;
        QTest::newRow("NAT64 public") << "64:ff9b::93.184.216.34" << true;
        // 6to4 keeps the IPv4 address right after the 2002 prefix: 7f00:1 is 7f, 00, 00, 01, the
        // v4 loopback address, and c0a8:101 in the next row is a 192.168 address.
        QTest::newRow("6to4 loopback") << "2002:7f00:1::" << false;
        QTest::newRow("6to4 private") << "2002:c0a8:101::1" << false;
        QTest::newRow("6to4 public") << "2002:5db8:d822::1" << true;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
    }

    void publicAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(ChatLinkPreview::isPublicAddress(QHostAddress(address)), allowed);
    }

    // Runs without allowLoopback, so the built-in check applies and the server's own address is
    // refused. The page would give a title if it were read, and the empty request list shows that
    // the refusal came before any request was sent.
    void theRealPolicyFetchesNoPrivateAddress()
    {
        m_files.on("GET", "/page",
            [](const RecordedRequest&) { return SandboxResponse::bytes(page("<title>secret</title>"), "text/html"); });
        const ChatLinkPreviewData preview = runTask(ChatLinkPreview::instance().fetch(address("/page")));
        QVERIFY(preview.failed);
        QVERIFY(preview.title.isEmpty());
        QVERIFY(m_files.requests().isEmpty());
    }

    void aPreviewCardComesFromThePageOnce()
    {
        allowLoopback();
        m_files.on("GET", "/article", [](const RecordedRequest&) {
            // The og:title must win over the title element, and its entity must be decoded. The
            // markup in the description has to survive as plain characters, which is why the
            // label's text format is checked too: a rich text label would render it.
            return SandboxResponse::bytes(
                page("<title>ignored</title><meta property=\"og:title\" content=\"外景 &amp; 人像\">"
                     "<meta name=\"description\" content=\"<b>not bold</b> 拍摄攻略\">"),
                "text/html; charset=utf-8");
        });
        ChatMessage m;
        m.elemType = ElemType::Text;
        // The link stands between other words, so it must be cut out of the text at the spaces.
        m.textElem = ChatTextElem { QStringLiteral("看看这个 ") + address("/article") + QStringLiteral(" 不错") };
        const ChatMessage sent = fromPeer(m);
        ChatPage* page = openChat();
        CustomLinkPreviewCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = page->findChild<CustomLinkPreviewCard*>()) != nullptr, 10000);
        QCOMPARE(card->preview().title, QStringLiteral("外景 & 人像"));
        QCOMPARE(card->preview().description, QStringLiteral("<b>not bold</b> 拍摄攻略"));
        QCOMPARE(card->findChild<QLabel*>("previewDescription")->textFormat(), Qt::PlainText);
        QCOMPARE(card->findChild<QLabel*>("previewHost")->text(), QStringLiteral("127.0.0.1"));
        // Kept with the message: a new page shows it without fetching again.
        const auto found = runTask(m_sdk->findMessages({ sent.msgID }));
        QVERIFY(ChatLinkPreview::stored(found.data.value(0).localCustomData).has_value());
        // The first page is destroyed before another is opened, so the second card can come only
        // from what was stored with the message.
        delete page;
        ChatPage* again = openChat();
        QTRY_VERIFY_WITH_TIMEOUT(again->findChild<CustomLinkPreviewCard*>() != nullptr, 10000);
        QCOMPARE(m_files.requestsTo("/article").size(), 1);
        QCOMPARE(m_files.requestsTo("/article").first().hasHeader("Cookie"), false);
    }

    void aFailedPreviewIsKeptAndNotFetchedAgain()
    {
        allowLoopback();
        m_files.on("GET", "/missing", [](const RecordedRequest&) { return SandboxResponse::statusOnly(404); });
        ChatMessage m;
        m.elemType = ElemType::Text;
        m.textElem = ChatTextElem { address("/missing") };
        const ChatMessage sent = fromPeer(m);
        ChatPage* page = openChat();
        // The result is written to the message some time after the fetch ends, so the message is
        // read again on each try. A stored value must exist even though the fetch failed; that
        // record is what stops a second attempt.
        QTRY_VERIFY_WITH_TIMEOUT(
            ChatLinkPreview::stored(runTask(m_sdk->findMessages({ sent.msgID })).data.value(0).localCustomData)
                .has_value(),
            10000);
        QVERIFY(ChatLinkPreview::stored(runTask(m_sdk->findMessages({ sent.msgID })).data.value(0).localCustomData)
                    ->failed);
        QVERIFY(!page->findChild<CustomLinkPreviewCard*>());
        delete page;
        ChatPage* again = openChat();
        // Once the text row is up, a short further wait gives an unwanted fetch time to begin.
        // Counting the fetches started as well as the server's requests also catches one that had
        // not reached the server yet.
        QVERIFY(shown<CustomTIMUIKitTextElem>(again));
        QTest::qWait(50);
        QCOMPARE(m_files.requestsTo("/missing").size(), 1);
        QCOMPARE(ChatLinkPreview::instance().fetchesStarted(), 1);
    }

    void unreadableLocalDataMeansNoCardAndNoFetch()
    {
        allowLoopback();
        ChatMessage m;
        m.msgID = QStringLiteral("x");
        m.elemType = ElemType::Text;
        m.textElem = ChatTextElem { address("/article") };
        // Data that cannot be parsed gives neither a card nor a fetch, so no result is produced
        // that would have to be merged into it.
        m.localCustomData = QStringLiteral("not json");
        QVERIFY(!ChatLinkPreview::needsFetch(m));
        QVERIFY(!CustomLinkPreviewCard::forMessage(m, nullptr));
        // Readable data without a preview still allows a fetch, and adding the preview must leave
        // other keys in place, since the field is shared with whatever else was stored there.
        m.localCustomData = QStringLiteral("{\"other\":1}");
        QVERIFY(ChatLinkPreview::needsFetch(m));
        const QString kept
            = ChatLinkPreview::withPreview(m.localCustomData, ChatLinkPreviewData { "u", "t", "d", false });
        QVERIFY(kept.contains("\"other\":1"));
        QCOMPARE(ChatLinkPreview::stored(kept)->title, QStringLiteral("t"));
    }

    void redirectsAreFollowedThriceAndCheckedEachTime_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("shown");
        QTest::newRow("three") << 3 << true;
        QTest::newRow("four") << 4 << false;
    }

    void redirectsAreFollowedThriceAndCheckedEachTime()
    {
        QFETCH(int, hops);
        QFETCH(bool, shown);
        allowLoopback();
        // Builds a chain in which /hop0 leads to /hop1 and so on, with the real page at the last
        // number. The Location is a bare path, so it has to be resolved against the current URL.
        // Every redirect also tries to set a cookie, which no later request may send back.
        for (int i = 0; i < hops; ++i) {
            const QByteArray next = QStringLiteral("/hop%1").arg(i + 1).toUtf8();
            m_files.on("GET", QStringLiteral("/hop%1").arg(i), [next](const RecordedRequest&) {
                SandboxResponse r = SandboxResponse::statusOnly(302);
                r.headers.append(qMakePair(QByteArray("Location"), next));
                r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
                return r;
            });
        }
        m_files.on("GET", QStringLiteral("/hop%1").arg(hops),
            [](const RecordedRequest&) { return SandboxResponse::bytes(page("<title>end</title>"), "text/html"); });
        const ChatLinkPreviewData preview = runTask(ChatLinkPreview::instance().fetch(address("/hop0")));
        QCOMPARE(!preview.failed, shown);
        QCOMPARE(preview.title, shown ? QStringLiteral("end") : QString());
        // The start and at most three redirects are checked. With three hops the addresses of
        // /hop0 to /hop3 are asked about, which makes 4; with four hops the fetch gives up on the
        // redirect from /hop3, so the count is again 3 + 1 = 4.
        QCOMPARE(m_asked.size(), std::min(hops, 3) + 1);
        for (const RecordedRequest& r : m_files.requests())
            QVERIFY(!r.hasHeader("Cookie"));
    }

    void aRedirectToARefusedAddressStops()
    {
        allowLoopback();
        m_files.on("GET", "/away", [](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::statusOnly(301);
            r.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://10.0.0.1/admin")));
            return r;
        });
        const ChatLinkPreviewData preview = runTask(ChatLinkPreview::instance().fetch(address("/away")));
        QVERIFY(preview.failed);
        // The last question was about the redirect's target, so it was checked as a new address;
        // the earlier approval of the loopback server did not carry over.
        QCOMPARE(m_asked.last(), QHostAddress("10.0.0.1"));
    }

    void aPageOverTheLimitGivesNoPreview()
    {
        allowLoopback();
        // The title comes first and 614400 spaces follow, so a reader that cut the page at the
        // limit would still find it. The fetch has to fail as a whole instead.
        m_files.on("GET", "/big", [](const RecordedRequest&) {
            return SandboxResponse::bytes(page("<title>big</title>") + QByteArray(600 * 1024, ' '), "text/html");
        });
        QVERIFY(runTask(ChatLinkPreview::instance().fetch(address("/big"))).failed);
    }

    // What a page's head gives, its tags read as a browser reads them.
    void aPageGivesItsTitleAndDescription_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("og first")
            << "<title>t</title><meta property=\"og:title\" content=\"O\"><meta name=description content='d'>"
            << "O"
            << "d";
        QTest::newRow("the title without og") << "<TITLE lang=zh>标题 &amp; 更多</TITLE>"
                                              << "标题 & 更多"
                                              << "";
        QTest::newRow("og description first")
            << "<meta name=\"description\" content=\"plain\"><META PROPERTY=\"og:description\" CONTENT=\"og\">"
            << ""
            << "og";
        QTest::newRow("> inside quotes") << "<meta content=\"x > y\" property=\"og:title\">"
                                         << "x > y"
                                         << "";
        // When an attribute is repeated the first one counts, as HTML parsers do it, for the name
        // as well as for the content.
        QTest::newRow("the first of an attribute")
            << "<meta name=\"description\" name=\"x\" content=\"a\" content=\"b\">"
            << ""
            << "a";
        // The tag name must match in full; a check for the prefix "meta" would accept this one.
        QTest::newRow("not a meta tag") << "<metadata name=\"description\" content=\"no\"><title>t</title>"
                                        << "t"
                                        << "";
        // The quote is never closed, so the rest of the page falls inside the attribute and the
        // tag has no end. It must be dropped, while the title before it is kept.
        QTest::newRow("the page ends inside a tag") << "<title>t</title><meta name=\"description\" content=\"cut"
                                                    << "t"
                                                    << "";
    }
    void aPageGivesItsTitleAndDescription()
    {
        QFETCH(QString, head);
        QFETCH(QString, title);
        QFETCH(QString, description);
        const ChatLinkPreviewData preview = ChatLinkPage::read(QStringLiteral("https://x/"), page(head));
        QCOMPARE(preview.title, title);
        QCOMPARE(preview.description, description);
        // Either a title or a description is enough for a preview; it counts as failed when both
        // are empty.
        QCOMPARE(preview.failed, title.isEmpty() && description.isEmpty());
    }

    // Pages of half a megabyte made to be slow to read: each gives what it holds.
    void aHostilePageGivesItsPreview_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        const QByteArray title = "<title>end</title>";
        // Here the title follows 19000 complete tags of 27 bytes, 513000 bytes in all, so the
        // reader has to get through them to find it. The next two rows put it in front of the
        // unfinished markup instead.
        QTest::newRow("meta tags") << QByteArray("<meta name=\"k\" content=\"v\">").repeated(19000) + title << "end";
        QTest::newRow("quotes that never close") << title + QByteArray("<meta content=\"").repeated(34000) << "end";
        QTest::newRow("tags that never close") << title + QByteArray("<meta ").repeated(85000) << "end";
        QTest::newRow("titles that never end") << QByteArray("<title>").repeated(74000) << "";
    }
    void aHostilePageGivesItsPreview()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        // A larger body would be refused for its size and the parser would not be tested at all.
        QVERIFY(body.size() <= ChatLinkPreview::MaxBytes);
        allowLoopback();
        m_files.on(
            "GET", "/hostile", [body](const RecordedRequest&) { return SandboxResponse::bytes(body, "text/html"); });
        const ChatLinkPreviewData preview = runTask(ChatLinkPreview::instance().fetch(address("/hostile")));
        QCOMPARE(preview.title, title);
        QCOMPARE(preview.failed, title.isEmpty());
    }

    // While every worker is busy the page waits for one: the caller never
    // reads it instead.
    void aPageIsReadOnAWorker()
    {
        QSemaphore started;
        QSemaphore hold;
        // Declared last, so it has joined its worker before the semaphores go.
        QThreadPool pool;
        // With a single thread, the task below occupies the whole pool until hold is released.
        pool.setMaxThreadCount(1);
        pool.start([&started, &hold] {
            started.release();
            hold.acquire();
        });
        // Waits until that task is running, so the page read queued next cannot get the thread
        // first.
        started.acquire();
        bool readWhileHeld = true;
        QFuture<ChatLinkPreviewData> reading;
        {
            // Releases the worker when the block is left, however that happens; otherwise the pool
            // would wait for it forever when it is destroyed.
            const auto release = qScopeGuard([&hold] { hold.release(); });
            reading = ChatLinkPage::readAside(QStringLiteral("https://x/"), page("<title>t</title>"), &pool);
            // Gives work posted to the calling thread a chance to run, so a read done there would
            // show up as finished too early.
            QCoreApplication::processEvents();
            readWhileHeld = reading.isFinished();
        }
        pool.waitForDone();
        QVERIFY(!readWhileHeld);
        QCOMPARE(reading.result().title, QStringLiteral("t"));
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("with user") << "https://user:pw@127.0.0.1/x";
        QTest::newRow("no host") << "https:///x";
    }

    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, url);
        // Loopback is allowed here so that the address policy cannot be what refuses these URLs.
        // They must be turned down for their form alone, before any address is asked about, which
        // the empty list confirms.
        allowLoopback();
        QVERIFY(runTask(ChatLinkPreview::instance().fetch(url)).failed);
        QVERIFY(m_asked.isEmpty());
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its moc output included after the definition,
// or its slots and meta-object would be missing.
KOLVANE_TEST_CLASS(TestChatMedia)
#include "test_chat_media.moc"

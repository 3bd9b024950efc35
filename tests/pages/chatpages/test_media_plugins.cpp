/*
 * Drives the sound, video and thumbnail plug-ins through their channels, as a client would: a
 * method call returns a reply, and later progress arrives as events. Each test gets a fresh
 * plug-in host, a temporary directory and an empty event list. A test that needs events has to
 * call listen() before its first channel call, because an event sent earlier would not be
 * recorded. Media is generated on the spot, so expected durations, sizes and colours follow from
 * the numbers given to MediaSamples.
 */
#include "AudioPlaybackPlugin.h"
#include "MediaSamples.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "VideoPlaybackPlugin.h"
#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kolvane::channels;

namespace {
// One recorded plug-in event. The arguments are positional: in the checks below the first is the
// id of the player concerned.
struct Heard {
    QString event;
    QVariantList arguments;
};
} // namespace

// The host's sound, video and thumbnail plug-ins on Qt Multimedia, through the
// library's channels, with files the test writes; no sound device is needed
// (GStreamer plays into its own sink without a sound server).
class TestMediaPlugins : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<Heard> m_heard;
    std::unique_ptr<PluginEvents> m_events;

    // Writes a sample into the test's directory and returns its absolute path. A failed write
    // gives an empty string, which then shows up as a failed plug-in call.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        if (!MediaSamples::write(path, bytes))
            return {};
        return path;
    }

    void listen(const PluginId& id)
    {
        // The callback captures this and appends to m_heard. Assigning a new listener drops the
        // previous one, so one channel is heard at a time.
        m_events = std::make_unique<PluginEvents>(id, [this](const QString& event, const QVariantList& a) {
            m_heard.append(Heard { event, a });
        });
    }

    bool heard(const QString& event) const
    {
        return std::any_of(m_heard.cbegin(), m_heard.cend(), [&event](const Heard& h) { return h.event == event; });
    }

    // Returns the earliest match, or an empty record when there is none. Callers read arguments
    // with value(n), which yields an invalid QVariant instead of going out of range, so a missing
    // event fails the comparison.
    Heard first(const QString& event) const
    {
        for (const Heard& h : m_heard)
            if (h.event == event)
                return h;
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_dir = std::make_unique<QTemporaryDir>();
        // QTest runs the test methods on one object, so events of the previous test would
        // otherwise still count.
        m_heard.clear();
    }

    void cleanup()
    {
        // The listener goes before the host, so nothing is recorded during teardown, and the
        // directory goes last, after the players that read files from it.
        m_events.reset();
        m_host.reset();
        m_dir.reset();
    }

    void aVoiceClipPlaysToItsEnd()
    {
        listen(plugin::AudioPlayback);
        const QString wav = file(QStringLiteral("voice.wav"), MediaSamples::wavTone(600));
        const auto reply = runTask(PluginChannel(plugin::AudioPlayback).call(QStringLiteral("play"), { "v1", wav }));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        // Waiting for either outcome lets a playback error end the wait at once, and the next
        // check prints its message instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(heard(QStringLiteral("onComplete")) || heard(QStringLiteral("onError")), 15000);
        QVERIFY2(!heard(QStringLiteral("onError")),
            qPrintable(first(QStringLiteral("onError")).arguments.value(1).toString()));
        QCOMPARE(first(QStringLiteral("onComplete")).arguments.value(0).toString(), QStringLiteral("v1"));
        // The tone was made 600 long and the event reports 600, so both count milliseconds.
        QCOMPARE(first(QStringLiteral("onDuration")).arguments.value(1).toLongLong(), 600);
        auto* audio
            = qobject_cast<AudioPlaybackPlugin*>(m_host->registry().plugin(QStringLiteral("AudioPlaybackPlugin")));
        QVERIFY(audio);
        // Polled, since the player may be released a little after its completion event.
        QTRY_COMPARE(audio->playerCount(), 0);
    }

    void stopEndsPlaybackWithoutCompletion()
    {
        listen(plugin::AudioPlayback);
        const QString wav = file(QStringLiteral("long.wav"), MediaSamples::wavTone(5000));
        QVERIFY(runTask(PluginChannel(plugin::AudioPlayback).call(QStringLiteral("play"), { "v2", wav })).ok);
        // Waiting for the duration makes sure the 5000 ms clip is really loaded, so that stop
        // meets a live player.
        QTRY_VERIFY_WITH_TIMEOUT(heard(QStringLiteral("onDuration")), 10000);
        QVERIFY(runTask(PluginChannel(plugin::AudioPlayback).call(QStringLiteral("stop"), { "v2" })).ok);
        auto* audio
            = qobject_cast<AudioPlaybackPlugin*>(m_host->registry().plugin(QStringLiteral("AudioPlaybackPlugin")));
        QCOMPARE(audio->playerCount(), 0);
        // Delivers events still queued, so that a completion sent by mistake would be recorded
        // before the check.
        QCoreApplication::processEvents();
        QVERIFY(!heard(QStringLiteral("onComplete")));
    }

    void onlyLocalFilesAreTaken_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        // The video and thumbnail calls take the address as their first argument and use this list
        // whole. The sound call needs a player id in front, so its rows take web[0].
        const QVariantList web { QStringLiteral("https://example.com/a.wav") };
        QTest::newRow("sound from the web") << "kolvane/audio_playback"
                                            << "play" << QVariantList { "x", web[0] };
        QTest::newRow("sound, relative path") << "kolvane/audio_playback"
                                              << "play" << QVariantList { "x", "a.wav" };
        QTest::newRow("video from the web") << "kolvane/video_playback"
                                            << "create" << web;
        QTest::newRow("video, missing file") << "kolvane/video_playback"
                                             << "create" << QVariantList { "/nonexistent/v.avi" };
        QTest::newRow("thumbnail from the web") << "kolvane/video_thumbnail"
                                                << "thumbnailData" << web;
        QTest::newRow("thumbnail of a folder") << "kolvane/video_thumbnail"
                                               << "thumbnailData" << QVariantList { "/tmp" };
    }

    void onlyLocalFilesAreTaken()
    {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        // The call has to come back as a failed reply with a text; no listener is set because a
        // refusal is not expected as an event.
        const auto reply = runTask(PluginChannel(channel).call(method, arguments));
        QVERIFY(!reply.ok);
        QVERIFY(!reply.error.isEmpty());
    }

    void aVideoGivesItsFirstFrame()
    {
        const QString avi = file(QStringLiteral("clip.avi"),
            MediaSamples::mjpegAvi(MediaSamples::colourFrames(QSize(320, 240), QColor(200, 30, 30), 6), 10));
        // The second argument is the wanted width: a 320x240 clip asked for at 160 keeps its shape
        // and comes out as 160x120.
        const auto reply
            = runTask(PluginChannel(plugin::VideoThumbnail).call(QStringLiteral("thumbnailData"), { avi, 160 }));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        const QImage image = reply.value.value<QImage>();
        QCOMPARE(image.size(), QSize(160, 120));
        const QColor corner = image.pixelColor(4, 4);
        // The frame went through lossy JPEG, so the colour is checked by wide bounds around 200,
        // 30, 30 rather than exactly.
        QVERIFY2(corner.red() > 150 && corner.green() < 90 && corner.blue() < 90, qPrintable(corner.name()));
    }

    void aBrokenVideoHasNoThumbnail()
    {
        // QByteArrayLiteral takes its length from the array, so the zero bytes in the header do
        // not cut the sample short.
        const QString bad = file(QStringLiteral("broken.avi"), QByteArrayLiteral("RIFF\x10\0\0\0AVI not really"));
        const auto reply
            = runTask(PluginChannel(plugin::VideoThumbnail).call(QStringLiteral("thumbnailData"), { bad, 0 }));
        QVERIFY(!reply.ok);
        QVERIFY(reply.error.startsWith(QStringLiteral("thumbnailData: ")));
    }

    void aVideoPlaysInTheClient()
    {
        listen(plugin::VideoPlayback);
        const QString avi = file(QStringLiteral("play.avi"),
            MediaSamples::mjpegAvi(MediaSamples::colourFrames(QSize(160, 120), QColor(20, 40, 200), 5), 10));
        const auto created = runTask(PluginChannel(plugin::VideoPlayback).call(QStringLiteral("create"), { avi }));
        QVERIFY2(created.ok, qPrintable(created.error));
        const int id = created.value.toInt();
        // create answers with an id before the video is ready; the event tells when it is. Its
        // fourth argument is the duration: 5 frames at 10 per second last 500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(heard(QStringLiteral("onInitialized")), 10000);
        QCOMPARE(first(QStringLiteral("onInitialized")).arguments.value(0).toInt(), id);
        QCOMPARE(first(QStringLiteral("onInitialized")).arguments.value(3).toLongLong(), 500);
        QVERIFY(runTask(PluginChannel(plugin::VideoPlayback).call(QStringLiteral("play"), { id })).ok);
        QTRY_VERIFY_WITH_TIMEOUT(heard(QStringLiteral("onCompleted")), 10000);
        // Read after completion, when frames must have been delivered. Without one the image is
        // null and the size check fails.
        const QImage frame = first(QStringLiteral("onFrame")).arguments.value(1).value<QImage>();
        QCOMPARE(frame.size(), QSize(160, 120));
        QVERIFY(frame.pixelColor(3, 3).blue() > 150);
        QVERIFY(runTask(PluginChannel(plugin::VideoPlayback).call(QStringLiteral("dispose"), { id })).ok);
        auto* video
            = qobject_cast<VideoPlaybackPlugin*>(m_host->registry().plugin(QStringLiteral("VideoPlaybackPlugin")));
        QCOMPARE(video->playerCount(), 0);
        // A disposed id no longer names a player, so a further play has to be refused.
        QVERIFY(!runTask(PluginChannel(plugin::VideoPlayback).call(QStringLiteral("play"), { id })).ok);
    }
};

KOLVANE_TEST_CLASS(TestMediaPlugins)
#include "test_media_plugins.moc"

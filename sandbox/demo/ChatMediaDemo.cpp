/*
 * Makes a JPEG, a WAV tone, an AVI clip and a text file in memory, registers each as a GET route
 * on the platform double, and has one peer send the demo account messages that link to them. The
 * platform must already be running, because its base address is written into each media message as
 * it is built. Sizes in the messages come from the same byte arrays that are served, so the two
 * agree. Dimensions and durations are typed in by hand and have to follow the generators.
 */
#include "ChatMediaDemo.h"

#include "ChatServiceDouble.h"
#include "MediaSamples.h"
#include "PlatformDouble.h"
#include "platform/chat/ChatTypes.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace kolvane::chat;

namespace {
QByteArray picture()
{
    QImage image(640, 427, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(0x4A, 0x90, 0xD9));
    // The stop at 0.6 is about row 256 of 427: blue fades to yellow above it, and yellow to green
    // below.
    sky.setColorAt(0.6, QColor(0xF6, 0xD3, 0x65));
    sky.setColorAt(1, QColor(0x3C, 0x6E, 0x47));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF4, 0xC2));
    p.drawEllipse(QPoint(480, 130), 60, 60);
    p.setBrush(QColor(0x2E, 0x4D, 0x36));
    p.drawPolygon(QPolygon({ QPoint(0, 427), QPoint(180, 250), QPoint(360, 427) }));
    p.drawPolygon(QPolygon({ QPoint(250, 427), QPoint(470, 220), QPoint(640, 380), QPoint(640, 427) }));
    // Painting ends before the image is encoded, so that the JPEG has everything drawn.
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

// The handler captures copies of the bytes and the type, so the route still works after install's
// local arrays are gone.
void serve(PlatformDouble& platform, const QString& path, const QByteArray& bytes, const QByteArray& type)
{
    platform.server().on(
        "GET", path, [bytes, type](const RecordedRequest&) { return SandboxResponse::bytes(bytes, type); });
}

void to(ChatServiceDouble& chat, const QString& from, const QString& receiver, const ChatMessage& message)
{
    ChatSendOptions options;
    options.receiver = receiver;
    chat.sendAs(from, message, options);
}
} // namespace

void ChatMediaDemo::install(ChatServiceDouble& chat, PlatformDouble& platform, qint64 userId)
{
    const QString me = QStringLiteral("txim") + QString::number(userId);
    ChatUserInfo peer;
    peer.userID = MediaPeer;
    peer.nickName = QStringLiteral("林剪辑");
    chat.engine().addUser(peer);
    chat.befriend(MediaPeer, me);
    const QUrl base = platform.baseUrl();
    // The leading slash is cut off so that the path is resolved relative to the base address and
    // not from the root of its host. For sample.jpg the relative part is
    // "demo/chat/media/sample.jpg".
    const auto address
        = [&base](const QString& name) { return base.resolved(QUrl(FolderPath.mid(1) + name)).toString(); };

    const QByteArray jpeg = picture();
    serve(platform, FolderPath + QStringLiteral("sample.jpg"), jpeg, "image/jpeg");
    const QByteArray wav = MediaSamples::wavTone(3000, 523);
    serve(platform, FolderPath + QStringLiteral("voice.wav"), wav, "audio/wav");
    // 40 and 10 here belong with the duration of 4 in the video message below; change them
    // together.
    const QByteArray avi
        = MediaSamples::mjpegAvi(MediaSamples::colourFrames(QSize(320, 240), QColor(0x33, 0x66, 0x99), 40), 10);
    serve(platform, FolderPath + QStringLiteral("clip.avi"), avi, "video/x-msvideo");
    const QByteArray notes = QStringLiteral("外景拍摄清单\n1. 反光板\n2. 备用电池\n3. 三脚架\n").toUtf8();
    serve(platform, FolderPath + QStringLiteral("shot-list.txt"), notes, "text/plain; charset=utf-8");

    ChatMessage text;
    text.elemType = ElemType::Text;
    text.textElem = ChatTextElem { QStringLiteral("样片、语音和视频都发你了，清单在文件里。") };
    to(chat, MediaPeer, me, text);

    ChatMessage image;
    image.elemType = ElemType::Image;
    ChatImageElem imageElem;
    // 640 and 427 repeat the size drawn in picture() and must change with it.
    imageElem.imageList.append(
        ChatImage { QStringLiteral("demo-picture"), 0, jpeg.size(), 640, 427, address(QStringLiteral("sample.jpg")) });
    image.imageElem = imageElem;
    to(chat, MediaPeer, me, image);

    ChatMessage voice;
    voice.elemType = ElemType::Sound;
    voice.soundElem = ChatSoundElem { QString(), QStringLiteral("demo-voice"), wav.size(), 3,
        address(QStringLiteral("voice.wav")) };
    to(chat, MediaPeer, me, voice);

    ChatMessage video;
    video.elemType = ElemType::Video;
    ChatVideoElem videoElem;
    videoElem.videoType = QStringLiteral("avi");
    videoElem.videoSize = avi.size();
    videoElem.duration = 4;
    videoElem.url = address(QStringLiteral("clip.avi"));
    video.videoElem = videoElem;
    to(chat, MediaPeer, me, video);

    ChatMessage file;
    file.elemType = ElemType::File;
    file.fileElem = ChatFileElem { QString(), QStringLiteral("外景拍摄清单.txt"), QStringLiteral("demo-file"),
        address(QStringLiteral("shot-list.txt")), notes.size() };
    to(chat, MediaPeer, me, file);
}

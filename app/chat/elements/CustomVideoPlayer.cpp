/*
 * Covers the window with a black surface and paints the frames that the host's video plug-in
 * sends. The constructor builds the buttons, shows the widget, subscribes to the plug-in's events
 * and only then asks it to create a player. The id in the reply ties everything together: it
 * starts playback, filters events, goes with each later command and is disposed of in the
 * destructor. While m_id is 0 there is no player, so commands do nothing and events are dropped.
 * m_playing follows the commands sent and the plug-in's end and error events, and picks the
 * button's icon.
 */
#include "chat/elements/CustomVideoPlayer.h"

#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"
#include "platform/views/ResourceIcons.h"
#include "widgets/CustomSnackbar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

using namespace kolvane::channels;

CustomVideoPlayer::CustomVideoPlayer(QWidget* context, const QString& path)
    : QWidget(context ? context->window() : nullptr)
{
    setObjectName(QStringLiteral("videoPlayer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("videoPlay"));
    m_play->setFixedSize(48, 48);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("videoClose"));
    ResourceIcons::setIcon(m_close, ResourceIcons::Name::Close);
    m_close->setIconSize(QSize(16, 16));
    m_close->setFixedSize(28, 28);
    connect(m_play, &QToolButton::clicked, this, &CustomVideoPlayer::togglePlay);
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    // Needs m_play to exist. The play icon stays until the plug-in has answered with an id.
    setPlaying(false);
    // A child outside a layout is not resized with its parent, so the window's resize events are
    // watched to keep it covered.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    place();
    show();
    raise();
    setFocus();

    m_events
        = std::make_unique<PluginEvents>(plugin::VideoPlayback, [this](const QString& event, const QVariantList& a) {
              // Events carry the player's id first, and those of another player are ignored. An
              // empty list reads as id 0 and is dropped too.
              if (m_id == 0 || a.value(0).toInt() != m_id)
                  return;
              if (event == QLatin1String("onFrame")) {
                  m_frame = a.value(1).value<QImage>();
                  update();
                  emit frameShown();
              } else if (event == QLatin1String("onCompleted")) {
                  setPlaying(false);
                  emit finished();
              } else if (event == QLatin1String("onError")) {
                  setPlaying(false);
                  showErrorToast(parentWidget(), FailedText);
              }
          });
    QPointer<CustomVideoPlayer> self(this);
    QVariantList arguments;
    arguments << path;
    PluginChannel(plugin::VideoPlayback).invoke(QStringLiteral("create"), arguments, [self](const ChannelReply& reply) {
        if (!self)
            return;
        if (!reply.ok) {
            // Shown on the window, because close() deletes this widget and a toast on it would go
            // as well.
            showErrorToast(self->parentWidget(), FailedText);
            self->close();
            return;
        }
        self->m_id = reply.value.toInt();
        // The id has to be stored first, or togglePlay would return at once. m_playing is still
        // false here, so this sends "play" and turns the icon to pause.
        self->togglePlay();
    });
}

CustomVideoPlayer::~CustomVideoPlayer()
{
    if (m_id != 0) {
        QVariantList arguments;
        arguments << m_id;
        // The reply handler captures nothing, since the answer may come when this object no longer
        // exists.
        PluginChannel(plugin::VideoPlayback).invoke(QStringLiteral("dispose"), arguments, [](const ChannelReply&) {});
    }
}

void CustomVideoPlayer::call(const QString& method)
{
    if (m_id == 0)
        return;
    QVariantList arguments;
    arguments << m_id;
    PluginChannel(plugin::VideoPlayback).invoke(method, arguments, [](const ChannelReply&) {});
}

void CustomVideoPlayer::togglePlay()
{
    // Checked here as well as in call(), so that the icon does not change when no command can be
    // sent.
    if (m_id == 0)
        return;
    call(m_playing ? QStringLiteral("pause") : QStringLiteral("play"));
    setPlaying(!m_playing);
}

void CustomVideoPlayer::setPlaying(bool playing)
{
    m_playing = playing;
    ResourceIcons::setIcon(m_play, playing ? ResourceIcons::Name::Pause : ResourceIcons::Name::Play);
    m_play->setIconSize(QSize(28, 28));
}

// In a window of 800 by 600 the close mark lands at (752, 20) and the play button at (376, 532).
// Setting the geometry can bring a resize event that calls this again; the second pass finds the
// geometry unchanged, so it stops there.
void CustomVideoPlayer::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_close->move(width() - 20 - m_close->width(), 20);
    m_play->move((width() - m_play->width()) / 2, height() - 20 - m_play->height());
}

bool CustomVideoPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void CustomVideoPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void CustomVideoPlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        togglePlay();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CustomVideoPlayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // The strips of 60 above and 80 below keep the picture clear of the buttons, which reach 48
    // and 68 pixels in. At 800 by 600 that leaves 800 by 460, and a 1920 by 1080 frame is drawn at
    // 800 by 450.
    const QRect room = rect().adjusted(0, 60, 0, -80);
    QRect shown(QPoint(), m_frame.size().scaled(room.size(), Qt::KeepAspectRatio));
    shown.moveCenter(room.center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(shown, m_frame);
}

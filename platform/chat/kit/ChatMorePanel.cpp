/*
 * Builds a row of three buttons and turns a click into a request to the file dialog plugin. A
 * click calls pick, which starts a coroutine that awaits the dialog's answer without blocking the
 * event loop. The returned paths leave through filesChosen together with the kind. Nothing is
 * emitted when the call fails, no path comes back or the panel has been destroyed meanwhile.
 */
#include "platform/chat/kit/ChatMorePanel.h"

#include "platform/channels/PluginChannel.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace kolvane::chat {

namespace {
struct Action {
    ChatMorePanel::Kind kind;
    QString text;
    QString objectName;
};

// Line icons in the button text colour, so that they read on light and dark themes.
QIcon iconFor(ChatMorePanel::Kind kind, const QColor& colour)
{
    // Shapes are laid out on a 64 by 64 canvas. The buttons show icons at 32 by 32, so the pen
    // width of 4 comes out at about 2.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case ChatMorePanel::Picture: {
        painter.drawRoundedRect(QRectF(8, 12, 48, 40), 6, 6);
        painter.drawEllipse(QPointF(22, 25), 5, 5);
        const QPointF hills[] = { QPointF(10, 48), QPointF(26, 34), QPointF(36, 42), QPointF(44, 32), QPointF(54, 46) };
        painter.drawPolyline(hills, 5);
        break;
    }
    case ChatMorePanel::Video: {
        painter.drawRoundedRect(QRectF(6, 14, 52, 36), 6, 6);
        painter.setBrush(colour);
        const QPointF play[] = { QPointF(27, 23), QPointF(41, 32), QPointF(27, 41) };
        painter.drawPolygon(play, 3);
        break;
    }
    case ChatMorePanel::File: {
        const QPointF page[] = { QPointF(16, 6), QPointF(38, 6), QPointF(50, 18), QPointF(50, 58), QPointF(16, 58) };
        // The polygon closes itself from the last point to the first. Its slanted edge from (38,
        // 6) to (50, 18) is the cut corner that the next polyline completes into a fold.
        painter.drawPolygon(page, 5);
        const QPointF fold[] = { QPointF(38, 6), QPointF(38, 18), QPointF(50, 18) };
        painter.drawPolyline(fold, 3);
        painter.drawLine(QPointF(23, 32), QPointF(43, 32));
        painter.drawLine(QPointF(23, 42), QPointF(43, 42));
        break;
    }
    }
    return QIcon(pixmap);
}

// The panel comes as a guarded pointer because it may be destroyed while the dialog is open; a
// plain pointer would then dangle after the wait.
QCoro::Task<> pickFiles(QPointer<ChatMorePanel> panel, ChatMorePanel::Kind kind)
{
    QString title;
    QStringList filters;
    switch (kind) {
    case ChatMorePanel::Picture:
        title = ChatTranslation::tr(QStringLiteral("图片"));
        // A filter is a caption followed by its patterns in brackets, the form Qt's file dialogs
        // use.
        filters << ChatTranslation::tr(QStringLiteral("图片"))
                + QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.bmp *.webp)");
        break;
    case ChatMorePanel::Video:
        title = ChatTranslation::tr(QStringLiteral("视频"));
        filters << ChatTranslation::tr(QStringLiteral("视频"))
                + QStringLiteral(" (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)");
        break;
    // No filter is added for this kind, so the plugin receives an empty list.
    case ChatMorePanel::File:
        title = ChatTranslation::tr(QStringLiteral("文件"));
        break;
    }
    const kolvane::channels::PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    // The filter list goes in as one nested argument, so the call has three arguments whatever the
    // number of filters.
    arguments << title << filters << true;
    const QString method = QStringLiteral("pickFiles");
    const kolvane::channels::ChannelReply reply = co_await dialog.call(method, arguments);
    // First thing after the wait: the panel must be known to exist before its signal is emitted
    // below.
    if (!panel || !reply.ok)
        co_return;
    const QStringList paths = reply.value.toStringList();
    // Receivers of filesChosen can rely on at least one path.
    if (!paths.isEmpty())
        Q_EMIT panel->filesChosen(kind, paths);
}
} // namespace

ChatMorePanel::ChatMorePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("morePanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);
    const QList<Action> actions { { Picture, QStringLiteral("图片"), QStringLiteral("morePicture") },
        { Video, QStringLiteral("视频"), QStringLiteral("moreVideo") },
        { File, QStringLiteral("文件"), QStringLiteral("moreFile") } };
    for (const Action& action : actions) {
        auto* button = new QToolButton(this);
        button->setObjectName(action.objectName);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setText(ChatTranslation::tr(action.text));
        button->setIcon(iconFor(action.kind, palette().color(QPalette::ButtonText)));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(72, 72);
        // Copied for the lambda, since `action` refers into a list that ends with the constructor
        // while clicks come later.
        const Kind kind = action.kind;
        connect(button, &QToolButton::clicked, this, [this, kind] { pick(kind); });
        row->addWidget(button);
    }
    row->addStretch(1);
}

// The returned task is dropped on purpose of this plain call's signature; QCoro lets the coroutine
// run to its end without it.
void ChatMorePanel::pick(Kind kind) { pickFiles(QPointer<ChatMorePanel>(this), kind); }

} // namespace kolvane::chat

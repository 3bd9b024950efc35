#include "platform/chat/kit/ChatMorePanel.h"

#include "platform/channels/PluginChannel.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace kolvane::chat {

namespace {
struct Action {
    ChatMorePanel::Kind kind;
    QString text;
    QString objectName;
    QStyle::StandardPixmap icon;
};

QCoro::Task<> pickFiles(QPointer<ChatMorePanel> panel, ChatMorePanel::Kind kind)
{
    QString title;
    QStringList filters;
    switch (kind) {
    case ChatMorePanel::Picture:
        title = ChatTranslation::tr(QStringLiteral("图片"));
        filters << ChatTranslation::tr(QStringLiteral("图片"))
                + QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.bmp *.webp)");
        break;
    case ChatMorePanel::Video:
        title = ChatTranslation::tr(QStringLiteral("视频"));
        filters << ChatTranslation::tr(QStringLiteral("视频"))
                + QStringLiteral(" (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)");
        break;
    case ChatMorePanel::File:
        title = ChatTranslation::tr(QStringLiteral("文件"));
        break;
    }
    const kolvane::channels::PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    arguments << title << filters << true;
    const QString method = QStringLiteral("pickFiles");
    const kolvane::channels::ChannelReply reply = co_await dialog.call(method, arguments);
    if (!panel || !reply.ok)
        co_return;
    const QStringList paths = reply.value.toStringList();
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
    const QList<Action> actions { { Picture, QStringLiteral("图片"), QStringLiteral("morePicture"),
                                      QStyle::SP_FileIcon },
        { Video, QStringLiteral("视频"), QStringLiteral("moreVideo"), QStyle::SP_MediaPlay },
        { File, QStringLiteral("文件"), QStringLiteral("moreFile"), QStyle::SP_DirIcon } };
    for (const Action& action : actions) {
        auto* button = new QToolButton(this);
        button->setObjectName(action.objectName);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setText(ChatTranslation::tr(action.text));
        button->setIcon(style()->standardIcon(action.icon));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(72, 72);
        const Kind kind = action.kind;
        connect(button, &QToolButton::clicked, this, [this, kind] { pick(kind); });
        row->addWidget(button);
    }
    row->addStretch(1);
}

void ChatMorePanel::pick(Kind kind) { pickFiles(QPointer<ChatMorePanel>(this), kind); }

} // namespace kolvane::chat

/*
 * Lays out a dialog that lists the given paths and reports the choice by a signal. The constructor
 * does all the building: the title, one row per path, and the two buttons. Each row carries its
 * path as item data, which a click hands to the desktop opener. Accepting closes the dialog and
 * then emits the stored paths, while rejecting only closes it. The dialog deletes itself once
 * closed, so a caller must not keep a plain pointer to it beyond that.
 */
#include "platform/chat/kit/ChatSendFileConfirmation.h"

#include "platform/channels/PluginChannel.h"
#include "platform/chat/kit/ChatTranslation.h"

#include "platform/views/ResourceIcons.h"
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvane::chat {

namespace {
void openWithDesktop(const QString& path)
{
    const kolvane::channels::PluginChannel opener(kolvane::channels::plugin::UrlOpener);
    QVariantList arguments;
    // Made absolute so that the path does not depend on the working directory of whoever opens it.
    arguments << QFileInfo(path).absoluteFilePath();
    opener.invoke(QStringLiteral("openPath"), arguments, [](const kolvane::channels::ChannelReply&) {});
}
// By the name's ending: the few kinds people send most.
ResourceIcons::Name fileTypeIcon(const QFileInfo& info)
{
    static const QStringList pictures = { "jpg", "jpeg", "png", "gif", "bmp", "webp", "heic" };
    static const QStringList texts = { "txt", "md", "log", "csv" };
    static const QStringList archives = { "zip", "rar", "7z", "tar", "gz", "xz" };
    // suffix() is the part after the last dot, so "a.tar.gz" is looked up as "gz" and gets the
    // archive icon. Lowering the case lets "PHOTO.JPG" match "jpg"; a name without an ending falls
    // through to the plain file icon.
    const QString suffix = info.suffix().toLower();
    if (pictures.contains(suffix))
        return ResourceIcons::Name::Picture;
    if (texts.contains(suffix))
        return ResourceIcons::Name::Text;
    if (archives.contains(suffix))
        return ResourceIcons::Name::Archive;
    return ResourceIcons::Name::File;
}
} // namespace

QString ChatSendFileConfirmation::titleFor(const QString& showName, bool isGroup)
{
    const QString name = !showName.isEmpty()
        ? showName
        : ChatTranslation::tr(isGroup ? QStringLiteral("群聊") : QStringLiteral("对方"));
    return ChatTranslation::tr(
        QStringLiteral("发送给{{option1}}"), ChatTranslation::Options { { QStringLiteral("option1"), name } });
}

bool ChatSendFileConfirmation::containsFolder(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A path that does not exist is not a folder, and a link to a folder counts as one. An
        // empty list gives false.
        if (QFileInfo(path).isDir())
            return true;
    }
    return false;
}

ChatSendFileConfirmation::ChatSendFileConfirmation(
    const QStringList& paths, const QString& showName, bool isGroup, QWidget* parent)
    : QDialog(parent)
    , m_paths(paths)
{
    setObjectName(QStringLiteral("sendFileConfirmation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(titleFor(showName, isGroup));
    setFixedSize(600, paths.size() > 3 ? 500 : 300);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(titleFor(showName, isGroup), this);
    title->setObjectName(QStringLiteral("confirmationTitle"));
    // The show name is outside text; as plain text, any markup in it is displayed and not
    // interpreted.
    title->setTextFormat(Qt::PlainText);
    title->setProperty("kind", QStringLiteral("title"));
    column->addWidget(title);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("droppedFiles"));
    m_list->setIconSize(QSize(44, 44));
    m_list->setProperty("kind", QStringLiteral("card"));
    QFont font = m_list->font();
    font.setPixelSize(16);
    m_list->setFont(font);
    // Read once while building and used for the icons of all rows.
    const QColor ink = m_list->palette().color(QPalette::Text);
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(ResourceIcons::icon(fileTypeIcon(info), ink), info.fileName(), m_list);
        // The row shows just the file name, so files of the same name from two folders look alike;
        // the path kept here and in the tooltip tells them apart.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    // One-pixel dividers between the files.
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid palette(mid); padding: 6px; }"));
    connect(m_list, &QListWidget::itemClicked, this,
        [](QListWidgetItem* item) { openWithDesktop(item->data(Qt::UserRole).toString()); });
    column->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(ChatTranslation::tr(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelSend"));
    QPushButton* send = buttons->addButton(ChatTranslation::tr(QStringLiteral("发送")), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("confirmSend"));
    send->setProperty("kind", QStringLiteral("primary"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The popup closes at once; the files go out afterwards.
        const QStringList chosen = m_paths;
        // Closing deletes the dialog through the event loop, not inside this call, so the signal
        // can still be emitted on the next line.
        accept();
        Q_EMIT sendRequested(chosen);
    });
    column->addWidget(buttons);
}

} // namespace kolvane::chat

/*
 * Shows one file message as a card whose button depends on two members, the local path and the
 * downloading flag. A click goes to act, which starts download while no local path is known and
 * otherwise has the plug-in open the path. Code that changes either member calls showState
 * afterwards, so that the button's text and enabled state follow.
 */
#include "chat/elements/CustomFileElem.h"

#include "platform/channels/PluginChannel.h"
#include "platform/chat/kit/ChatMediaFiles.h"
#include "platform/files/SafeFileName.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/ElidedLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kolvane::chat;
using namespace kolvane::channels;

CustomFileElem::CustomFileElem(const ChatMessage& message, bool isSelf, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isSelf(isSelf)
{
    setObjectName(QStringLiteral("fileElem"));
    setProperty("kind", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedWidth(240);
    const ChatFileElem file = message.fileElem.value_or(ChatFileElem());
    // The path in the message counts only for the user's own files, and only if it is absolute and
    // names an existing file. Otherwise a copy already fetched for this address is taken, and the
    // button starts out offering to open it.
    if (isSelf && !file.path.isEmpty() && QFileInfo(file.path).isAbsolute() && QFileInfo(file.path).isFile())
        m_localPath = file.path;
    else if (const auto fetched = ChatMediaFiles::fetched(file.url))
        m_localPath = *fetched;

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // An empty file name is replaced by the last part of the path.
    auto* name = new ElidedLabel(SafeFileName::withoutFormatCharacters(
                                     file.fileName.isEmpty() ? QFileInfo(file.path).fileName() : file.fileName),
        this);
    name->setObjectName(QStringLiteral("fileName"));
    auto* size = new QLabel(sizeText(file.fileSize), this);
    size->setObjectName(QStringLiteral("fileSize"));
    size->setTextFormat(Qt::PlainText);
    size->setProperty("kind", QStringLiteral("weak"));
    column->addWidget(name);
    column->addWidget(size);
    line->addLayout(column, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("fileAction"));
    m_action->setProperty("kind", QStringLiteral("secondary"));
    line->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this, &CustomFileElem::act);
    showState();
}

QString CustomFileElem::sizeText(qint64 bytes)
{
    // Sizes under 1024 are shown as whole bytes, and a negative size as 0 B.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(0, bytes));
    const char* units[] = { "KB", "MB", "GB" };
    double value = double(bytes);
    int unit = -1;
    // The value is at least 1024 here, so the first pass always runs and unit ends between 0 and
    // 2. 1536 bytes give 1.5 KB; past GB only the number grows, so 2 TB reads 2048.0 GB.
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1), QLatin1String(units[unit]));
}

void CustomFileElem::showState()
{
    m_action->setEnabled(!m_downloading);
    m_action->setText(m_downloading ? DownloadingText : (m_localPath.isEmpty() ? DownloadText : OpenText));
}

void CustomFileElem::act()
{
    if (m_downloading)
        return;
    if (m_localPath.isEmpty()) {
        download();
        return;
    }
    QPointer<CustomFileElem> self(this);
    QVariantList arguments;
    arguments << m_localPath;
    // The reply may come after the card is gone, and only a failure is reported.
    PluginChannel(plugin::UrlOpener).invoke(QStringLiteral("openPath"), arguments, [self](const ChannelReply& reply) {
        if (self && !reply.ok)
            showErrorToast(self, CannotOpenText);
    });
}

QCoro::Task<> CustomFileElem::download()
{
    QPointer<CustomFileElem> self(this);
    // A copy in the coroutine's own frame, independent of m_message, which dies with the widget.
    const ChatFileElem file = m_message.fileElem.value_or(ChatFileElem());
    m_downloading = true;
    showState();
    // Named, not a temporary of the co_await expression (g++ 12 destroys those twice).
    auto fetching = ChatMediaFiles::localFile(QString(), file.url, file.fileName);
    const auto path = co_await fetching;
    // The card may have been destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    // Cleared for both outcomes: after a failure the button is enabled again for another try.
    m_downloading = false;
    if (!path) {
        showState();
        showErrorToast(this, FailedText);
        co_return;
    }
    // Path and button are updated before the signal, so receivers see the finished state.
    m_localPath = *path;
    showState();
    emit downloaded(m_localPath);
}

#include "FileDialogPlugin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {
// "pickFiles" (title, name filters such as "图片 (*.jpg *.png)", multiple)
// "pickFolder" (title), "pickSaveFile" (title, suggested file name). A
// cancelled dialog answers an empty list / text.

// A dialog opens in the user's own folder for its kind (pictures to pick,
// downloads to save into), not in whatever folder the program was started from.
QString startFolder(QStandardPaths::StandardLocation kind)
{
    const QString folder = QStandardPaths::writableLocation(kind);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void openDialog(QFileDialog::FileMode mode, const QString& title, const QStringList& filters,
    kolvane::channels::ReplyHandler reply, bool folder)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title,
        startFolder(folder ? QStandardPaths::DownloadLocation : QStandardPaths::PicturesLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    if (folder)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply, folder](int result) {
        const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        if (folder)
            reply(kolvane::channels::ChannelReply::success(chosen.value(0)));
        else
            reply(kolvane::channels::ChannelReply::success(chosen));
    });
    dialog->open();
}
} // namespace

FileDialogPlugin::FileDialogPlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::FileDialog, parent)
{
    addMethod(QStringLiteral("pickFiles"), [](const QVariantList& a, ReplyHandler reply) {
        const bool multiple = a.value(2).toBool();
        openDialog(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile, a.value(0).toString(),
            a.value(1).toStringList(), std::move(reply), false);
    });
    addMethod(QStringLiteral("pickFolder"), [](const QVariantList& a, ReplyHandler reply) {
        openDialog(QFileDialog::Directory, a.value(0).toString(), {}, std::move(reply), true);
    });
    addMethod(QStringLiteral("pickSaveFile"), [](const QVariantList& a, ReplyHandler reply) {
        auto* dialog = new QFileDialog(
            QApplication::activeWindow(), a.value(0).toString(), startFolder(QStandardPaths::DownloadLocation));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(a.value(1).toString());
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
            const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
            reply(kolvane::channels::ChannelReply::success(chosen.value(0)));
        });
        dialog->open();
    });
}

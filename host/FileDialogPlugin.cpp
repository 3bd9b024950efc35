#include "FileDialogPlugin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace {
// Qt's own file dialog (the one shown where the desktop offers none) names
// folders, drives and links in English whatever translation is loaded: its
// Chinese catalogue has no entries for them. Files keep the type Qt reads
// from the MIME database, which is already in the user's language.
class ChineseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        const QString qtType = QFileIconProvider::type(info);
        if (info.isFile())
            return qtType;
        static const QHash<QString, QString> chinese {
            { QStringLiteral("Folder"), QStringLiteral("文件夹") },
            { QStringLiteral("Drive"), QStringLiteral("驱动器") },
            { QStringLiteral("Shortcut"), QStringLiteral("快捷方式") },
            { QStringLiteral("Unknown"), QStringLiteral("未知") },
        };
        return chinese.value(qtType, qtType);
    }
};

// The dialog's size and date columns follow the system locale (often "C" on
// Linux: "0 bytes", "17 Dec 2026 10:46:35"); the client speaks the locale it
// set as the default.
class LocalFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static constexpr int SizeColumn = 1;
    static constexpr int DateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == DateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == SizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        return QIdentityProxyModel::data(index, role);
    }
};

QFileIconProvider* chineseFileTypes()
{
    // Outlives every dialog (they do not own it); never freed, as the dialogs
    // may still be closing when the program ends.
    static auto* provider = new ChineseFileTypes;
    return provider;
}

// Types and dates in the client's language, their columns wide enough to
// show them whole (Qt sizes them for "mp3Folder" and "10/29/81 02:02PM").
void speakTheClientsLanguage(QFileDialog* dialog)
{
    dialog->setIconProvider(chineseFileTypes());
    dialog->setProxyModel(new LocalFileColumns(dialog));
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    const QFontMetrics metrics = details->fontMetrics();
    // Room for the padding and the sort arrow of a header section.
    const int padding = 3 * metrics.horizontalAdvance(QLatin1Char('M'));
    int typeWidth = 0;
    for (const QString& type : { QStringLiteral("文件夹"), QStringLiteral("JPEG 图像"), QStringLiteral("纯文本文档") })
        typeWidth = std::max(typeWidth, metrics.horizontalAdvance(type));
    const QDateTime widest(QDate(2088, 12, 28), QTime(23, 58));
    const int dateWidth = metrics.horizontalAdvance(QLocale().toString(widest, QLocale::ShortFormat));
    QHeaderView* header = details->header();
    header->resizeSection(2, std::max(header->sectionSize(2), typeWidth + padding));
    header->resizeSection(3, std::max(header->sectionSize(3), dateWidth + padding));
    // The name takes what is left, so that the date is not pushed out of a
    // dialog as narrow as it opens inside the smallest window.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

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
    speakTheClientsLanguage(dialog);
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
        speakTheClientsLanguage(dialog);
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

#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Opens the picture editor on a local picture over the window of the calling
// page and completes once the editor has closed. onSaved is called at most
// once: after a confirmed save has written savePath (PNG data whatever its
// extension), after the editor is gone. The back arrow calls nothing.
//
// The editor lives as long as the calling page: when that page goes (sign
// out) the editor closes unsaved. An editor that cannot open closes itself,
// not the calling page, and says so with a toast.
class APP_EXPORT ImgEditorService {
public:
    using SavedHandler = std::function<void(const QString& file)>;

    QCoro::Task<> editImageFromUrl(QWidget* context, QString file, QString savePath, SavedHandler onSaved);
    // The editor itself; gives the reason it could not open, or nothing.
    QCoro::Task<std::optional<QString>> toImageEditor(
        QWidget* context, QString file, QString savePath, SavedHandler onSaved);
};

#pragma once

#include "app_export.h"

#include <QWidget>

namespace kolvane::chat {

// The input's more panel: pictures, videos and files to send, each chosen through
// the host's file dialog.
class APP_EXPORT ChatMorePanel : public QWidget {
    Q_OBJECT
public:
    enum Kind { Picture, Video, File };
    Q_ENUM(Kind)

    explicit ChatMorePanel(QWidget* parent = nullptr);

    // Opens the file dialog for `kind`; the chosen files come with `filesChosen`.
    void pick(Kind kind);

Q_SIGNALS:
    void filesChosen(ChatMorePanel::Kind kind, const QStringList& paths);
};

} // namespace kolvane::chat

#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace kolvane::chat {

class ChatMessageSelection;

// What stands in place of the input while messages are being chosen: forward them
// one by one, forward them merged, delete them, or leave multi-select. The actions
// that need a choice are off while nothing is chosen.
class APP_EXPORT ChatMultiSelectPanel : public QWidget {
    Q_OBJECT
public:
    ChatMultiSelectPanel(ChatMessageSelection* selection, QWidget* parent = nullptr);

Q_SIGNALS:
    void forwardOneByOne();
    void forwardMerged();
    void deleteSelected();

private:
    void refresh();

    QPointer<ChatMessageSelection> m_selection;
    QPushButton* m_oneByOne = nullptr;
    QPushButton* m_merged = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace kolvane::chat

#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatGroupInfo.h"
#include "platform/chat/ChatGroupListener.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace kolvane::chat {
class ChatSdk;
}

// The joined groups that the filter accepts, under letter headers. Loads them when
// made and again when a group's information changes.
class APP_EXPORT CustomTIMUIKitGroup : public QWidget, public kolvane::chat::ChatGroupListener {
    Q_OBJECT
public:
    using TapHandler = std::function<void(const kolvane::chat::ChatGroupInfo&, const kolvane::chat::ChatConversation&)>;

    CustomTIMUIKitGroup(TapHandler onTapItem, std::function<QWidget*()> emptyBuilder,
        std::function<bool(const kolvane::chat::ChatGroupInfo&)> groupCollector, QWidget* parent = nullptr);
    ~CustomTIMUIKitGroup() override;

    QList<kolvane::chat::ChatGroupInfo> shownGroups() const;
    void tapGroup(const kolvane::chat::ChatGroupInfo& group);

    void onGroupInfoChanged(const QString& groupID, const QList<kolvane::chat::ChatGroupChangeInfo>& changes) override;

private:
    void rebuild();

    TapHandler m_onTap;
    std::function<QWidget*()> m_emptyBuilder;
    std::function<bool(const kolvane::chat::ChatGroupInfo&)> m_filter;
    kolvane::chat::ChatSdk* m_sdk;
    QWidget* m_list = nullptr;
};

#pragma once

#include "app_export.h"
#include "platform/chat/ChatUserInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

// The signed-in chat user's own profile; one per process, found through the
// chat service locator.
class APP_EXPORT LoginUserInfo : public QObject {
    Q_OBJECT
public:
    static const QStringList defaultAvatarList;

    LoginUserInfo();

    const kolvane::chat::ChatUserInfo& userInfo() const { return m_userInfo; }

    // Takes the record; without a face address a default avatar is chosen.
    void setLoginUserInfo(const kolvane::chat::ChatUserInfo& info);
    QCoro::Task<> setRandomAvatar();
    // Forgets the profile (sign-out).
    void clear();

    // The process-wide instance, when start-up has registered one.
    static std::shared_ptr<LoginUserInfo> registered();

Q_SIGNALS:
    void changed();

private:
    kolvane::chat::ChatUserInfo m_userInfo;
};

/*
 * Holds a synchronous copy of two stored flags, which views read through the getters and refresh
 * on changed(). A missing or non-boolean stored value stays nullopt, so the optional getters can
 * tell it from a stored false.
 */
#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// The two chat display flags from the preferences; an absent flag counts as false.
class APP_EXPORT LocalSetting : public QObject {
    Q_OBJECT
public:
    static inline const QString OnlineStatusKey = QStringLiteral("isShowOnlineStatus");
    static inline const QString ReadingStatusKey = QStringLiteral("isShowReadingStatus");

    // Loads at once: the coroutine never suspends, so isLoaded() is already true when construction
    // ends.
    LocalSetting();

    QCoro::Task<> loadSettingsFromLocal();
    std::optional<bool> isShowOnlineStatus() const { return m_onlineStatus; }
    std::optional<bool> isShowReadingStatus() const { return m_readingStatus; }
    bool showsOnlineStatus() const { return m_onlineStatus.value_or(false); }
    bool showsReadingStatus() const { return m_readingStatus.value_or(false); }
    bool isLoaded() const { return m_loaded; }

Q_SIGNALS:
    void changed();

private:
    std::optional<bool> m_onlineStatus;
    std::optional<bool> m_readingStatus;
    bool m_loaded = false;
};

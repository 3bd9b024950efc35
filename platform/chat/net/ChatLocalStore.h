#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// This device's own values of chat messages (local custom data and number), kept in
// SQLite by chat user and message id so that they outlive the run. They never go to
// the chat service. Without a usable file the values are kept for this run only.
class APP_EXPORT ChatLocalStore {
public:
    // An empty path keeps the values in memory.
    explicit ChatLocalStore(const QString& path = {});
    ~ChatLocalStore();
    ChatLocalStore(const ChatLocalStore&) = delete;
    ChatLocalStore& operator=(const ChatLocalStore&) = delete;

    bool isPersistent() const { return m_persistent; }

    bool setData(const QString& userID, const QString& msgID, const QString& data);
    bool setInt(const QString& userID, const QString& msgID, int value);
    std::optional<QString> data(const QString& userID, const QString& msgID) const;
    std::optional<int> intValue(const QString& userID, const QString& msgID) const;

    // Where the app keeps them.
    static QString defaultPath();

private:
    bool open(const QString& path);
    bool put(const char* column, const QString& userID, const QString& msgID, const QVariant& value);
    QVariant get(const char* column, const QString& userID, const QString& msgID) const;

    QString m_connection;
    bool m_persistent = false;
};

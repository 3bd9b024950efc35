#pragma once

#include "app_export.h"

#include <QHash>
#include <QString>

namespace kolvane::chat {

// The chat kit's text lookup, keyed by the Chinese text itself. Templates carry the
// placeholders "{{option1}}", "{{option2}}" and "{{option3}}".
class APP_EXPORT ChatTranslation {
public:
    using Options = QHash<QString, QString>;

    static ChatTranslation& instance();
    static void resetForTest();

    // Chinese ("zh") needs no table: keys come back as they are.
    void setLanguage(const QString& language, const QHash<QString, QString>& table = {});
    QString language() const { return m_language; }

    // The text for `key` with the given placeholders ("option1" …) filled in.
    QString text(const QString& key, const Options& options = {}) const;
    static QString tr(const QString& key, const Options& options = {}) { return instance().text(key, options); }
    static QString fill(QString text, const Options& options);

private:
    ChatTranslation() = default;

    QString m_language = QStringLiteral("zh");
    QHash<QString, QString> m_table;
};

} // namespace kolvane::chat

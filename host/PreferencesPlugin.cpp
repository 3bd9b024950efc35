/*
 * Keeps the preferences in one JSON file and no copy in memory: reading loads the whole file, and
 * a change writes the whole file back.
 */
#include "PreferencesPlugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

PreferencesPlugin::PreferencesPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::Preferences, parent)
{
    addSyncMethod(QStringLiteral("getAll"), [this](const QVariantList&) { return ChannelReply::success(load()); });
    addSyncMethod(QStringLiteral("set"), [this](const QVariantList& a) {
        if (a.size() < 2)
            return missingArguments(QStringLiteral("set"), 2);
        const QVariant value = a.at(1);
        // Checked before loading, so a number or a list is refused with the file untouched.
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool)
            return ChannelReply::failure(QStringLiteral("set: only text and booleans are kept"));
        QVariantMap values = load();
        values.insert(a.at(0).toString(), value);
        return save(values);
    });
    addSyncMethod(QStringLiteral("remove"), [this](const QVariantList& a) {
        QVariantMap values = load();
        // Removing an absent key succeeds without writing.
        if (values.remove(a.value(0).toString()) == 0)
            return ChannelReply::success();
        return save(values);
    });
    addSyncMethod(QStringLiteral("clear"), [this](const QVariantList&) { return save({}); });
}

QString PreferencesPlugin::filePath()
{
    // Qt builds this folder from the organization and application names, so changing those moves
    // the file.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.json");
}

QVariantMap PreferencesPlugin::load() const
{
    QFile file(filePath());
    // No file yet, as on a first run, means no preferences.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

PreferencesPlugin::ChannelReply PreferencesPlugin::save(const QVariantMap& values) const
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed save leaves the
    // old preferences in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ChannelReply::failure(QStringLiteral("preferences: %1").arg(file.errorString()));
    // Set before writing, so the content is at no time readable by other users.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Indented));
    // An error in write() also surfaces here, which is why its result is not checked above.
    if (!file.commit())
        return ChannelReply::failure(QStringLiteral("preferences: %1").arg(file.errorString()));
    return ChannelReply::success();
}

/*
 * Keeps the client's settings in one in-memory table, filled when the instance is first used.
 * Loading puts the file's values in first and the environment's on top, so lookups need no
 * knowledge of the source. Writing goes to a given path and leaves the loaded table as it is.
 */
#include "services/core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

Settings::Settings() { load(); }

Settings& Settings::instance()
{
    static Settings settings;
    return settings;
}

QString Settings::filePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an empty one, so the path never depends on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kolvanedisk/settings.ini");
}

QString Settings::environmentName(const QString& key) { return QStringLiteral("KOLVANE_") + key.toUpper(); }

QHash<QString, QString> Settings::parse(const QString& text)
{
    QHash<QString, QString> values;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // Section headers are skipped like comments, so equal keys in different sections are one
        // key.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) or without a key before it (0). Only the first "=" splits:
        // "a=b=c" gives "a" the value "b=c".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

bool Settings::write(const QString& path, const QHash<QString, QString>& values, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The target is replaced only by commit(), so a failed write leaves the previous file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QStringList keys = values.keys();
    // QHash has no stable order; sorting gives the same file for the same values.
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys)
        file.write((key + QLatin1Char('=') + values.value(key) + QLatin1Char('\n')).toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void Settings::load()
{
    m_values.clear();
    QFile file(filePath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_values = parse(QString::fromUtf8(file.readAll()));

    const QStringList env = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : env) {
        // The prefix is 8 characters long, so a bare "KOLVANE_" would give an empty key.
        if (!name.startsWith(QStringLiteral("KOLVANE_")) || name.size() <= 8)
            continue;
        // KOLVANE_SERVER_URL becomes "server_url". Keys are case-sensitive, so only a lower-case
        // key in the file is overridden.
        m_values.insert(name.mid(8).toLower(), qEnvironmentVariable(name.toLocal8Bit().constData()));
    }
}

// The fallback serves absent keys only; a key set to nothing gives its empty value.
QString Settings::value(const QString& key, const QString& fallback) const { return m_values.value(key, fallback); }

bool Settings::contains(const QString& key) const { return m_values.contains(key); }

void Settings::resetForTest() { instance().load(); }

#pragma once

#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"
#include "ScriptEndpoints.h"
#include "ScriptedPlugin.h"
#include "TestPluginHost.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class EditScriptPage;
class QPushButton;

// The script screens against the script double and the object store's
// double, signed in as 10001, with a window that the router shows its pages
// in and a scripted file dialog and opener. One for the executable: the
// client's connection keeps the trust it was first given.
class ScriptPageFixture {
public:
    static constexpr qint64 User = 10001;
    static constexpr qint64 Order = 20251201;

    static ScriptPageFixture& instance();
    bool start(QString* error);
    void reset();
    void finish();

    PlatformDouble& platform() { return m_platform; }
    ObjectStoreDouble& store() { return m_store; }
    ScriptEndpoints& scripts() { return *m_scripts; }
    QWidget& window() { return *m_window; }
    ScriptedPlugin& fileDialog() { return m_fileDialog; }
    ScriptedPlugin& opener() { return m_opener; }

    // Opens the page through the router, as a person would reach it.
    EditScriptPage* openPage(const QString& location = QStringLiteral("/editScript?order_id=20251201"));
    // A picture kept on the store; its public address.
    QString storedPicture(const QString& name);
    // A picture the platform double serves after `delayMs` (or 404 with `missing`).
    QString servedPicture(const QString& name, int delayMs = 0, bool missing = false);
    // A local picture file to pick.
    QString localPicture(const QString& name);
    // The next pick of the file dialog gives these paths.
    void pickNext(const QStringList& paths);

    QStringList toastTexts() const;
    QStringList alertTexts() const;
    // Clicks the visible button with this text (a dialog's "确认" …); false when there is none.
    bool click(const QString& text);
    QList<RecordedRequest> requests(const QString& call) const;
    // The test clock, in milliseconds since the epoch; moves only by advance().
    void advanceClock(qint64 ms);

    static nlohmann::ordered_json shot(qint64 sort, const QString& focalLength, const QStringList& references = {});

private:
    ScriptPageFixture();

    bool m_started = false;
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    ScriptedPlugin m_fileDialog;
    ScriptedPlugin m_opener;
    PlatformDouble m_platform;
    ObjectStoreDouble m_store;
    std::unique_ptr<ScriptEndpoints> m_scripts;
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_files;
    QStringList m_nextPick;
    QDateTime m_now;
};

// The one fixture the suites of the script editor share.
inline ScriptPageFixture& world() { return ScriptPageFixture::instance(); }

#pragma once

#include "ContentEndpoints.h"
#include "ManualTime.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "TestPluginHost.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class ManageContentPageState;

// The my-works page's world for its tests: the platform double serving the
// posts of user 10001, a signed-in session, and time that moves only when the
// test says so.
class ContentListFixture {
public:
    static constexpr qint64 User = 10001;

    // One world for the whole executable (the classes share the process-wide
    // session, settings and trust).
    static ContentListFixture& shared();

    bool start(QString* error);
    // Before each test: `published` posts in status 0 and `drafts` in status
    // 1 (newest first by id), records cleared, a session.
    void reset(int published, int drafts = 0);

    void useManualTime(ManageContentPageState& state);
    // Moves time on, firing the delays that fall due.
    void advance(qint64 ms);

    PlatformDouble& platform() { return m_platform; }
    ContentEndpoints& content() { return *m_content; }
    QList<RecordedRequest> listRequests() const;

private:
    ContentListFixture() = default;
    bool m_started = false;
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-content-list") };
    std::unique_ptr<ContentEndpoints> m_content;
    ManualTime m_time;
};

/*
 * Keeps one process-wide test world for the content list: a fake platform, its content endpoints
 * and a hand-driven clock. start() sets up the platform and plugin host once, while reset()
 * rebuilds the global data, posts and session. Page states join the manual clock through
 * useManualTime(), after which advance() moves their time.
 */
#include "ContentListFixture.h"

#include "TestPlatform.h"
#include "TestTasks.h"
#include "pages/contentPages/manageContent/ManageContentPageState.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/image/NetworkPictureCache.h"

#include <QDateTime>

ContentListFixture& ContentListFixture::shared()
{
    // Allocated once and never deleted, so its destructor does not run during static teardown at
    // exit.
    static ContentListFixture* world = new ContentListFixture;
    return *world;
}

bool ContentListFixture::start(QString* error)
{
    if (m_started)
        return true;
    m_started = true;
    if (!useTestPlatform(m_platform, error))
        return false;
    m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-content-list"));
    return true;
}

void ContentListFixture::reset(int published, int drafts)
{
    GlobalData::resetForTest();
    GlobalData::userId = User;
    NetworkPictureCache::instance().resetForTest();
    m_content = std::make_unique<ContentEndpoints>(User);
    for (int i = 0; i < published + drafts; ++i) {
        ContentEndpoints::Post post;
        post.id = 1 + i;
        // Published posts come first: reset(2, 1) gives ids 1 and 2 status 0, and id 3 status 1.
        post.status = i < published ? 0 : 1;
        post.title = (post.status == 0 ? QStringLiteral("作品") : QStringLiteral("草稿")) + QString::number(post.id);
        post.updatetime = 1767225600 + post.id;
        // Single prices rise with the id while group prices fall, so ordering by one reverses the
        // other.
        post.singleImgPrice = 10 + i;
        post.groupImgPrice = 100 - i;
        post.numViews = 12345;
        m_content->addPost(post);
    }
    m_content->install(m_platform);
    runTask(TokenService::setData(QStringLiteral("tok-session")));
    // Replies reach the client unless a test says otherwise.
    m_platform.server().loseRepliesTo({});
    m_platform.server().deepenRepliesTo({});
    m_platform.clearRecords();
    // Starts manual time 24 hours ahead of the real clock.
    m_time.reset(QDateTime::currentMSecsSinceEpoch() + 86'400'000);
}

void ContentListFixture::useManualTime(ManageContentPageState& state)
{
    // Both callbacks capture this fixture, so it must outlive their use by the state.
    state.setClockForTest([this] { return m_time.now(); },
        [this](QObject* owner, int ms, std::function<void()> fire) { m_time.schedule(owner, ms, std::move(fire)); });
}

void ContentListFixture::advance(qint64 ms) { m_time.advance(ms); }

QList<RecordedRequest> ContentListFixture::listRequests() const
{
    return m_platform.acceptedTo(ContentEndpoints::ListPath);
}

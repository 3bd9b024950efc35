/*
 * Runs the shot list of one order: reads the stored script, shows a card for each shot, and stores
 * drags, additions, picture edits and deletions. m_shots and m_keys are parallel lists, and a key
 * stays with its shot while positions and server ids change, so code that waits looks its position
 * up again by key afterwards. getMovieScript() merges what the server holds into the page;
 * settle() makes reorder, save and delete wait for running additions and reloads, because they
 * need the shots' ids. A call that got no answer is resolved by reading the script again, not by
 * sending it twice. Coroutines test a QPointer to the page after each wait before touching
 * members, as the page may be gone by then.
 */
#include "pages/editScriptPage/EditScriptPage.h"

#include "models/common/ResponseEnvelope.h"
#include "pages/editScriptPage/BottomSheetFrame.h"
#include "pages/editScriptPage/ScriptDetailView.h"
#include "pages/editScriptPage/ScriptShotCard.h"
#include "pages/editScriptPage/ShotEditSheet.h"
#include "pages/editScriptPage/ShotPictureUpload.h"
#include "platform/channels/PluginChannel.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/views/ReorderableGrid.h"
#include "router/Router.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"
#include "services/download/UrlToFileServe.h"
#include "services/script/GetScriptServe.h"
#include "services/script/UpdateScriptServe.h"
#include "services/upload/ImageUploader.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/historyScriptWaterfall/HistroyScriptWaterfall.h"
#include "widgets/historyScriptWaterfall/ShotTiles.h"
#include "widgets/upload/UploadProgressOverlay.h"

#include <QCoroSignal>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using kolvane::views::ReorderableGrid;

namespace {
// A label that acts on a click.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, QWidget* parent, std::function<void()> action)
        : QLabel(text, parent)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release inside the label, so a press dragged off it does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

// Works on its by-value copy and returns it with sort running from 1 in list order: sorts 2, 5, 9
// come back as 1, 2, 3. An empty list stays empty.
template <class Picture> QList<Picture> renumbered(QList<Picture> list)
{
    qint64 sort = 1;
    for (Picture& picture : list)
        picture.sort = sort++;
    return list;
}

ReferenceImageData referenceAt(const QString& url, qint64 sort)
{
    ReferenceImageData picture;
    picture.imageUrl = url;
    picture.sort = sort;
    return picture;
}

// Lists each extension in lower and upper case, since a file dialog may match patterns by case: an
// extension "png" adds "*.png *.PNG" between the brackets.
QString pictureFilter()
{
    QStringList patterns;
    for (const QString& extension : EditScriptPage::PickableExtensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("图片 (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

// Builds the header and the grid, then starts the first read without waiting for it. The grid must
// exist before that read, because its refresh() fills it.
EditScriptPage::EditScriptPage(qint64 orderId, QWidget* parent)
    : QWidget(parent)
    , m_orderId(orderId)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const auto back = [] { router().pop(); };
    auto* chevron = new QToolButton(this);
    chevron->setAutoRaise(true);
    chevron->setIcon(ShotTiles::icon(ShotTiles::Icon::Back, 14, palette().color(QPalette::Text)));
    chevron->setIconSize(QSize(14, 14));
    chevron->setCursor(Qt::PointingHandCursor);
    connect(chevron, &QToolButton::clicked, this, back);
    auto* title = new ClickableLabel(QStringLiteral("编辑脚本"), this, back);
    QFont titleFont = title->font();
    titleFont.setFamilies({ QStringLiteral("GenJyuuGothic"), titleFont.family() });
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    header->addWidget(chevron);
    header->addWidget(title);
    header->addSpacing(16);
    m_blank = new QPushButton(QStringLiteral("手动创建"), this);
    m_import = new QPushButton(QStringLiteral("从历史分镜中导入"), this);
    for (QPushButton* button : { m_blank, m_import }) {
        button->setProperty("kind", "secondary");
        button->setFixedHeight(30);
        button->setCursor(Qt::PointingHandCursor);
        QFont f = button->font();
        f.setPixelSize(15);
        button->setFont(f);
        header->addWidget(button);
    }
    header->addStretch();
    column->addLayout(header);
    connect(m_blank, &QPushButton::clicked, this, [this] { addBlankShot(); });
    connect(m_import, &QPushButton::clicked, this, [this] { openHistory(); });

    m_grid = new ReorderableGrid(ReorderableGrid::Flow::Vertical, this);
    m_grid->setTileShape(400, 2.5, 24, 16);
    connect(m_grid, &ReorderableGrid::tileMoved, this, [this](int from, int to) { scriptReorder(from, to); });
    column->addWidget(m_grid, 1);

    getMovieScript();
}

// Gives nullptr for a position outside the grid, so callers need no range check of their own.
ScriptShotCard* EditScriptPage::card(int position) const
{
    const QList<QWidget*> tiles = m_grid->tiles();
    return position >= 0 && position < tiles.size() ? qobject_cast<ScriptShotCard*>(tiles.at(position)) : nullptr;
}

ShotEditSheet* EditScriptPage::editSheet() const { return m_sheet.data(); }

HistroyScriptWaterfall* EditScriptPage::historyPicker() const { return m_history.data(); }

UploadProgressOverlay* EditScriptPage::uploadOverlay() const { return m_overlay.data(); }

// Gives -1 once the shot has left the page. Callers that waited must test for that before indexing
// m_shots.
int EditScriptPage::indexOfKey(quint64 key) const { return static_cast<int>(m_keys.indexOf(key)); }

// Builds new cards for the whole list on each call, so a card pointer taken earlier must not be
// kept across it. m_keys must be as long as m_shots here.
void EditScriptPage::refresh()
{
    QList<QWidget*> tiles;
    for (int i = 0; i < m_shots.size(); ++i) {
        auto* c = new ScriptShotCard(m_shots.at(i), i);
        const quint64 key = m_keys.at(i);
        // Captures the key and not i: the position is looked up at the click, and a shot that has
        // gone is ignored.
        connect(c, &ScriptShotCard::clicked, this, [this, key] {
            const int position = indexOfKey(key);
            if (position >= 0)
                showScriptDetail(position);
        });
        connect(c, &ScriptShotCard::editClicked, this, [this, key] {
            const int position = indexOfKey(key);
            if (position >= 0)
                openEditor(position);
        });
        tiles << c;
    }
    m_grid->setTiles(tiles);
    Q_EMIT refreshed();
}

// Reads the script and merges it into the page. True means the merge took place; false means the
// read failed, with the list and m_unconfirmed left as they were, or the page is gone.
QCoro::Task<bool> EditScriptPage::getMovieScript()
{
    QPointer<EditScriptPage> self(this);
    // Counted, not flagged, because several reads can overlap. settle() waits until the count is
    // back at 0.
    ++m_reloads;
    auto reading = GetScriptServe::read(m_orderId);
    std::optional<QList<MovieScriptData>> read = co_await reading;
    if (!self)
        co_return false;
    // Lowered before settled() goes out on either path; otherwise a waiting settle() would wake,
    // still see a running reload and sleep again.
    --m_reloads;
    if (!read) {
        Q_EMIT settled();
        co_return false;
    }
    QList<MovieScriptData> loaded = std::move(*read);
    // Stable, so shots with equal sort values keep the order in which they were read.
    std::stable_sort(loaded.begin(), loaded.end(),
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a comparator
        [](const MovieScriptData& a, const MovieScriptData& b) { return a.sort < b.sort; });
    for (MovieScriptData& shot : loaded)
        shot.sortPictures();

    // Each loaded shot keeps the key of the shot it was on the page: by its
    // ids, or, for one stored by an addition whose ids were not known yet,
    // by the place the addition gave it.
    QList<quint64> keys;
    // Keys already given away in this merge. Without it two loaded shots with the same ids or the
    // same sort would share a key, and indexOfKey() would find just the first.
    QSet<quint64> taken;
    for (const MovieScriptData& shot : std::as_const(loaded)) {
        // 0 stands for "no key found yet" and ends both searches as soon as it changes.
        quint64 key = 0;
        for (int i = 0; i < m_shots.size() && key == 0; ++i) {
            const MovieScriptData& old = m_shots.at(i);
            // Unconfirmed shots are left out here: their ids say nothing yet, so the second loop
            // matches them by place.
            const bool known = !m_unconfirmed.contains(m_keys.at(i)) && (old.scriptId != 0 || old.relationId != 0);
            if (known && old.scriptId == shot.scriptId && old.relationId == shot.relationId
                && !taken.contains(m_keys.at(i)))
                key = m_keys.at(i);
        }
        // With three stored shots, an addition gave its shot sort 4; a loaded shot with sort 4
        // that matched no ids takes over that key, and with it an open dialog stays tied to its
        // shot.
        for (int i = 0; i < m_shots.size() && key == 0; ++i) {
            if (m_unconfirmed.contains(m_keys.at(i)) && m_shots.at(i).sort == shot.sort
                && !taken.contains(m_keys.at(i)))
                key = m_keys.at(i);
        }
        if (key == 0)
            key = newKey();
        taken.insert(key);
        keys << key;
    }
    // Shots the server is known not to hold stay on the page after the stored
    // ones: those whose addition it refused, the one open in the dialog, and
    // those of an addition whose call is still on its way. An unconfirmed
    // shot the script does not hold was not stored: it goes.
    const quint64 open = m_sheet ? m_editKey : 0;
    // Shots with ids that the server no longer returns are skipped by the first test, so a shot
    // deleted elsewhere leaves the page.
    for (int i = 0; i < m_shots.size(); ++i) {
        const quint64 key = m_keys.at(i);
        const MovieScriptData& shot = m_shots.at(i);
        if (taken.contains(key) || shot.scriptId != 0 || shot.relationId != 0)
            continue;
        if (!m_unconfirmed.contains(key) || key == open || m_storing) {
            loaded << shot;
            keys << key;
        }
    }
    // Both lists are replaced together with no wait between, which keeps them parallel for
    // whatever runs next.
    m_shots = loaded;
    m_keys = keys;
    // An addition still on its way keeps its shots unconfirmed until its own reload.
    if (!m_storing)
        m_unconfirmed.clear();
    else
        m_unconfirmed.subtract(taken);
    // The merge may have moved the shot being edited, so the index is taken again from its key.
    if (m_editKey != 0 && indexOfKey(m_editKey) >= 0)
        m_currentShotIndex = indexOfKey(m_editKey);
    refresh();
    Q_EMIT settled();
    co_return true;
}

// Waits until no addition and no reload runs, then makes sure no shot is left unconfirmed. True
// means the ids on the page can be relied on for a store call; on false the caller must give up.
QCoro::Task<bool> EditScriptPage::settle()
{
    QPointer<EditScriptPage> self(this);
    // A loop, because settled() is sent by every finished reload and addition: one of them ending
    // does not mean the others have.
    while (self && (m_adding || m_reloads > 0))
        co_await qCoro(this, &EditScriptPage::settled);
    if (!self)
        co_return false;
    // Keys are still here when the read that should have confirmed them failed. One more read is
    // tried; if that fails too, the set stays filled and the user is told.
    if (!m_unconfirmed.isEmpty()) {
        co_await getMovieScript();
        if (!self)
            co_return false;
    }
    if (!m_unconfirmed.isEmpty()) {
        showErrorToast(this, ResponseEnvelope::NoReplyMessage);
        co_return false;
    }
    co_return true;
}

// Moves the shot on the page first, then stores the new numbering. The target is clamped: with
// four shots a drop at 4 lands at index 3.
QCoro::Task<> EditScriptPage::scriptReorder(int from, int to)
{
    QPointer<EditScriptPage> self(this);
    if (from < 0 || from >= m_keys.size())
        co_return;
    // Remembered by key, since the reloads awaited below can change what stands at this index.
    const quint64 key = m_keys.at(from);
    // The grid shows the drop at once; the list follows once every shot is known.
    m_shots.move(from, qBound(0, to, int(m_shots.size()) - 1));
    m_keys.move(from, qBound(0, to, int(m_keys.size()) - 1));
    refresh();
    // Skipped when nothing is pending, so an ordinary drag goes straight to the store call.
    if (!m_unconfirmed.isEmpty() || m_adding || m_reloads > 0) {
        const bool ready = co_await settle();
        if (!self)
            co_return;
        if (!ready) {
            refresh();
            co_return;
        }
        // A reload put the list back in stored order: drop the shot again.
        const int now = indexOfKey(key);
        if (now < 0)
            co_return;
        m_shots.move(now, qBound(0, to, int(m_shots.size()) - 1));
        m_keys.move(now, qBound(0, to, int(m_keys.size()) - 1));
    }
    // A shot without ids was never confirmed stored (its addition failed):
    // in the list it would be stored again as a new shot by every drag.
    QList<MovieScriptData> stored;
    // Every shot is numbered, though not every one is sent. With A and C stored and B without ids
    // between them, the page holds 1, 2, 3 and the call carries A with 1 and C with 3.
    for (int i = 0; i < m_shots.size(); ++i) {
        m_shots[i].sort = i + 1;
        if (m_shots[i].scriptId != 0 || m_shots[i].relationId != 0)
            stored << m_shots[i];
    }
    refresh();
    if (stored.isEmpty())
        co_return;
    auto storing = UpdateScriptServe::saveList(m_orderId, stored);
    const UpdateScriptServe::Outcome outcome = co_await storing;
    if (!self)
        co_return;
    // Whichever order the server keeps now, the page shows it.
    if (outcome == UpdateScriptServe::Outcome::Unanswered) {
        co_await getMovieScript();
        if (!self)
            co_return;
    }
    refresh();
}

void EditScriptPage::alertUnsettled()
{
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Alert, ResponseEnvelope::NoReplyMessage);
}

// Keeps the two buttons in step with the flag. It does not send settled(); whoever ends an
// addition has to do so, or settle() and the history picker's import button stay waiting.
void EditScriptPage::setAdding(bool adding)
{
    m_adding = adding;
    m_blank->setEnabled(!adding);
    m_import->setEnabled(!adding);
}

// Appends the shots to the page at once, stores them, and lets a reload bring their ids. Until the
// answer comes their keys sit in m_unconfirmed, which holds back drags, saves and deletions
// through settle().
QCoro::Task<> EditScriptPage::addNewScript(QList<MovieScriptData> shots)
{
    QPointer<EditScriptPage> self(this);
    // Two additions at once would number from the same count.
    if (m_adding)
        co_return;
    // Set before the first wait, so a second call made meanwhile meets the check above.
    setAdding(true);
    // The flag has to fall before settled() is sent, because settle() tests m_adding when it
    // wakes. The exits that leave the page alive go through here.
    const auto finish = [this] {
        setAdding(false);
        refresh();
        Q_EMIT settled();
    };
    // An earlier addition whose answer was lost is settled first: this one
    // is its retry, and must not store the shots a second time.
    if (!m_unconfirmed.isEmpty()) {
        // A copy, because a successful reload empties m_unconfirmed and the keys are needed
        // afterwards to see which shots survived.
        const QSet<quint64> earlier = m_unconfirmed;
        co_await getMovieScript();
        if (!self)
            co_return;
        // Still filled means the read failed, so whether the earlier shots are stored remains open
        // and nothing new may be sent.
        if (!m_unconfirmed.isEmpty()) {
            alertUnsettled();
            finish();
            co_return;
        }
        const bool stored
            = std::any_of(earlier.begin(), earlier.end(), [this](quint64 key) { return indexOfKey(key) >= 0; });
        if (stored) {
            showSuccessToast(this, QStringLiteral("添加成功"));
            finish();
            co_return;
        }
    }
    // Counted after the reload above, which may have changed the list. With n = 3, two added shots
    // get sort 4 and 5.
    const qsizetype n = m_shots.size();
    QList<quint64> added;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        // Zero ids mark a shot as new. Shots picked from history may carry ids of the script they
        // came from, which must not be used here.
        shots[i].scriptId = 0;
        shots[i].relationId = 0;
        shots[i].sort = n + i + 1;
        shots[i].isSelected = false;
        const quint64 key = newKey();
        m_shots.append(shots[i]);
        m_keys.append(key);
        added << key;
        // Stored or not, it is unknown until the call answers.
        m_unconfirmed.insert(key);
    }
    refresh();
    // Covers just the store call. While it is set, a reload that overlaps keeps these shots and
    // their unconfirmed keys even if the server does not list them yet.
    m_storing = true;
    auto storing = UpdateScriptServe::saveList(m_orderId, shots);
    const UpdateScriptServe::Outcome outcome = co_await storing;
    if (!self)
        co_return;
    // Must fall before the reload below: with it set, getMovieScript() would keep shots that were
    // not stored, and they would pass for stored ones.
    m_storing = false;
    switch (outcome) {
    case UpdateScriptServe::Outcome::Done:
        setAdding(false);
        showSuccessToast(this, QStringLiteral("添加成功"));
        // Not awaited. The coroutine runs at once up to its first wait, so m_reloads is already
        // raised when finish() sends settled(), and settle() goes on waiting for the ids.
        getMovieScript();
        break;
    case UpdateScriptServe::Outcome::Refused:
        // Not stored: nothing waits for their ids, and drags leave them out.
        for (quint64 key : std::as_const(added))
            m_unconfirmed.remove(key);
        break;
    case UpdateScriptServe::Outcome::Unanswered: {
        // The script says whether they were stored; sending them again could
        // store them twice.
        const bool answered = co_await getMovieScript();
        if (!self)
            co_return;
        // The merge drops unconfirmed shots that the script lacks, so a key still present speaks
        // for a stored shot. That holds just after a successful read, hence the test of answered
        // as well: a failed one leaves all of them in the list.
        const bool stored
            = std::any_of(added.begin(), added.end(), [this](quint64 key) { return indexOfKey(key) >= 0; });
        if (answered && stored)
            showSuccessToast(this, QStringLiteral("添加成功"));
        else
            alertUnsettled();
        break;
    }
    }
    finish();
}

// Fills the text fields with "无" and leaves the link empty, then takes the same way as an import,
// including the rule of one addition at a time.
QCoro::Task<> EditScriptPage::addBlankShot()
{
    MovieScriptData shot;
    const QString none = QStringLiteral("无");
    shot.cameraPosition = none;
    shot.duration = none;
    shot.focalLength = none;
    shot.notes = none;
    shot.shootingScale = none;
    shot.movement = none;
    shot.music = none;
    shot.dialog = none;
    shot.externalLink = QString();
    QList<MovieScriptData> list;
    list.append(std::move(shot));
    co_await addNewScript(list);
}

// One picker at a time. The coroutine stays suspended while the picker is shown.
QCoro::Task<> EditScriptPage::openHistory()
{
    QPointer<EditScriptPage> self(this);
    if (m_history)
        co_return;
    // Holds a guarded pointer, since the picker lies over the window and its callback could run
    // after the page has gone.
    const std::function<void(QList<MovieScriptData>)> onImport = [self](QList<MovieScriptData> picked) {
        if (self)
            self->addNewScript(picked);
    };
    auto* picker = new HistroyScriptWaterfall(onImport);
    m_history = picker;
    // The sheet takes 0.8 of the window's height: 720 of 900 pixels.
    auto* frame = new BottomSheetFrame(window(), picker, 0.8);
    connect(picker, &HistroyScriptWaterfall::closeRequested, frame, [frame] { DialogManager::dismiss(frame); });
    // While an addition runs, a second one could not start.
    picker->importButton()->setEnabled(!m_adding);
    // The picker is the context object, so the connection ends with it and the lambda never
    // reaches a destroyed button.
    connect(this, &EditScriptPage::settled, picker, [this, picker] { picker->importButton()->setEnabled(!m_adding); });
    co_await DialogManager::open(this, frame, DialogManager::Closing::ByOutsideClick);
}

QCoro::Task<> EditScriptPage::showScriptDetail(int position)
{
    if (position < 0 || position >= m_shots.size())
        co_return;
    m_currentShotIndex = position;
    auto* view = new ScriptDetailView(m_shots.at(position), position);
    connect(view, &ScriptDetailView::closeClicked, view, [view] { DialogManager::finish(view, 0); });
    co_await DialogManager::open(this, view, DialogManager::Closing::ByOutsideClick);
}

// A question closed without an answer counts as no.
QCoro::Task<bool> EditScriptPage::_showConfirmDialog(QString text)
{
    const std::optional<bool> answer = co_await DialogManager::showConfirmDialog(this, text);
    co_return answer.value_or(false);
}

QList<QPair<QString, QString>> EditScriptPage::referenceStrip() const
{
    QList<QPair<QString, QString>> strip;
    for (const StripEntry& entry : m_reference)
        strip.append({ entry.url, entry.file });
    return strip;
}

// Gives each entry a fresh id. Addresses cannot tell entries apart, as new pictures have none
// until they are uploaded, and positions change with moves. An empty url marks a new picture, an
// empty file one whose thumbnail has not arrived.
EditScriptPage::StripEntry EditScriptPage::stripEntry(const QString& url, const QString& file)
{
    StripEntry entry;
    entry.id = m_nextPictureId++;
    entry.url = url;
    entry.file = file;
    return entry;
}

// Pushes the strip and both busy flags to the dialog. Call it after changing any of them; with no
// dialog open it does nothing.
void EditScriptPage::refreshSheet()
{
    if (!m_sheet)
        return;
    QList<ShotEditSheet::Picture> pictures;
    for (const StripEntry& entry : std::as_const(m_reference))
        pictures.append(ShotEditSheet::Picture { entry.id, entry.file });
    m_sheet->setPictures(pictures);
    m_sheet->setSaving(m_saving);
    m_sheet->setDeleting(m_deleting);
}

EditScriptPage::~EditScriptPage()
{
    // Laid over the window, not over the page: they would outlive it.
    if (m_sheet)
        DialogManager::dismiss(m_sheet->parentWidget());
    if (m_history)
        DialogManager::dismiss(m_history->parentWidget());
    // Removes the thumbnails' temporary folders, which would otherwise stay on disk after the
    // page.
    dropDownloaded();
}

// Compares addresses place by place, so adding, removing and moving all count: stored A, B against
// a strip of B, A is unsaved. A new picture differs by its empty address. Without a dialog, or
// once the shot is gone, there is nothing to lose.
bool EditScriptPage::hasUnsavedWork() const
{
    const int position = indexOfKey(m_editKey);
    if (!m_sheet || position < 0)
        return false;
    const QList<ReferenceImageData>& stored = m_shots.at(position).referenceImageList;
    if (stored.size() != m_reference.size())
        return true;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (m_reference.at(i).url != stored.at(i).imageUrl)
            return true;
    }
    return false;
}

// m_downloaded holds thumbnails fetched by this page and never files the user picked, so removing
// the folders cannot touch the user's own pictures.
void EditScriptPage::dropDownloaded()
{
    for (const QString& file : std::as_const(m_downloaded))
        PrivateTempFolder::removeFolderOf(file);
    m_downloaded.clear();
}

// Opens the dialog for one shot and stays suspended until it closes. A second dialog is refused
// while one is open, because the strip, the key and the opening number exist once per page.
QCoro::Task<> EditScriptPage::openEditor(int position)
{
    QPointer<EditScriptPage> self(this);
    if (position < 0 || position >= m_shots.size() || m_sheet)
        co_return;
    m_currentShotIndex = position;
    m_editKey = m_keys.at(position);
    // Identifies this opening. Work that waits compares it later, so a late thumbnail, answer or
    // save does not act on a dialog opened afterwards.
    const quint64 opening = ++m_opening;
    // The strip is the shot's pictures at once; downloads only bring their thumbnails.
    m_reference.clear();
    dropDownloaded();
    QStringList urls;
    for (const ReferenceImageData& picture : m_shots.at(position).referenceImageList) {
        m_reference.append(stripEntry(picture.imageUrl, QString()));
        urls << picture.imageUrl;
    }
    // Started without waiting, so the dialog appears at once. No sheet exists yet; should the
    // files come back immediately, the refreshSheet() below still shows them.
    resetReferenceImages(opening, urls);

    auto* sheet = new ShotEditSheet;
    m_sheet = sheet;
    connect(sheet, &ShotEditSheet::saveClicked, this, [this] { saveScript(); });
    connect(sheet, &ShotEditSheet::deleteClicked, this, [this] { deleteScript(); });
    connect(sheet, &ShotEditSheet::addClicked, this, [this] { addPicture(); });
    connect(sheet, &ShotEditSheet::removeClicked, this, [this](quint64 id) { removePicture(id); });
    connect(sheet, &ShotEditSheet::moved, this, [this](int from, int to) { movePicture(from, to); });
    refreshSheet();
    m_overlay = new UploadProgressOverlay(sheet, m_overallProgress, m_overallUploading);
    // Fraction 0 gives the sheet its own height instead of a share of the window's.
    auto* frame = new BottomSheetFrame(window(), sheet, 0);
    // Escape and a click beside the sheet (the side bar's too) would drop the
    // strip's edits unasked: the frame asks first.
    frame->setUnsavedCheck([self] { return self && self->hasUnsavedWork(); });
    co_await DialogManager::open(this, frame, DialogManager::Closing::ByContentOnly);
    if (!self)
        co_return;
    // Closed beside it: nothing is stored.
}

// Fetches thumbnails and attaches them to the strip. Files that arrive too late are removed from
// disk here, since no other place knows of them.
QCoro::Task<> EditScriptPage::resetReferenceImages(quint64 opening, QStringList urls)
{
    QPointer<EditScriptPage> self(this);
    if (urls.isEmpty())
        co_return;
    const QList<UrlFilePatch> files = co_await UrlToFileServe::call(urls);
    // Thumbnails of an earlier opening are dropped.
    if (!self || opening != m_opening) {
        for (const UrlFilePatch& patch : files)
            PrivateTempFolder::removeFolderOf(patch.file);
        co_return;
    }
    // Recorded before matching, so files whose entry the user has meanwhile removed are cleaned up
    // as well.
    for (const UrlFilePatch& patch : files)
        m_downloaded << patch.file;
    // Matched by address and not by index, because the user may have moved or removed entries
    // during the download.
    for (const UrlFilePatch& patch : files) {
        for (StripEntry& entry : m_reference) {
            if (entry.url == patch.url && entry.file.isEmpty())
                entry.file = patch.file;
        }
    }
    refreshSheet();
}

// Lets the user pick one picture and appends it to the strip. Nothing is uploaded before the
// dialog is saved.
QCoro::Task<> EditScriptPage::addPicture()
{
    QPointer<EditScriptPage> self(this);
    if (m_picking)
        co_return;
    m_picking = true;
    const PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    arguments << QString() << QStringList(pictureFilter()) << false << GlobalData::allowedExtensions;
    const ChannelReply reply = co_await dialog.call(QStringLiteral("pickFiles"), arguments);
    if (!self)
        co_return;
    // Cleared before the reply is examined, so a failed or cancelled choice does not block the
    // next one.
    m_picking = false;
    if (!reply.ok) {
        LoggerManager::error(QStringLiteral("选择图片失败: ") + reply.error);
        co_return;
    }
    const QStringList picked = reply.value.toStringList();
    if (picked.isEmpty() || picked.first().isEmpty())
        co_return;
    // With the dialog open the message belongs on it, since it covers the page.
    QWidget* const toastContext = m_sheet ? static_cast<QWidget*>(m_sheet) : this;
    if (m_reference.size() >= MaxReferencePictures) {
        showErrorToast(toastContext, QStringLiteral("最多只能上传5张"));
        co_return;
    }
    // Named: a temporary made inside a co_await expression is destroyed twice (g++ 12).
    const QStringList first { picked.first() };
    const QStringList pictures = co_await ImageUploader::readablePictures(toastContext, first);
    if (!self || pictures.isEmpty())
        co_return;
    m_reference.append(stripEntry(QString(), picked.first()));
    refreshSheet();
}

// Changes the strip alone; the stored shot keeps the picture until the dialog is saved.
QCoro::Task<> EditScriptPage::removePicture(quint64 pictureId)
{
    QPointer<EditScriptPage> self(this);
    const quint64 opening = m_opening;
    const bool confirmed = co_await _showConfirmDialog(QStringLiteral("您确定要移除这张图片吗？"));
    // The question may outlast the dialog, and the strip may by then belong to another shot.
    if (!self || !confirmed || opening != m_opening)
        co_return;
    for (qsizetype i = 0; i < m_reference.size(); ++i) {
        if (m_reference[i].id == pictureId) {
            m_reference.removeAt(i);
            break;
        }
    }
    refreshSheet();
}

// Unlike a drag in the grid, a position out of range is ignored and not clamped.
void EditScriptPage::movePicture(int from, int to)
{
    if (from < 0 || from >= m_reference.size() || to < 0 || to >= m_reference.size())
        return;
    m_reference.move(from, to);
    refreshSheet();
}

// Averages the progress of the four picture kinds: 0.5, 1, 1 and 1 give 3.5 / 4 = 0.875. The
// overlay shows while at least one kind uploads, and both values are kept for an overlay created
// later.
void EditScriptPage::onUploadProgress()
{
    double sum = 0;
    for (double value : m_progress)
        sum += value;
    m_overallProgress = sum / 4;
    m_overallUploading = std::any_of(m_uploading.begin(), m_uploading.end(), [](bool b) { return b; });
    if (m_overlay) {
        m_overlay->setProgress(m_overallProgress);
        m_overlay->setOverlayVisible(m_overallUploading);
    }
}

// Stores the edited shot: settle, upload new pictures, store, then check if no answer came. True
// means the shot is stored. A call while a save runs, or with no shot being edited, returns false
// at once.
QCoro::Task<bool> EditScriptPage::saveScript()
{
    QPointer<EditScriptPage> self(this);
    if (m_saving || m_editKey == 0)
        co_return false;
    m_saving = true;
    refreshSheet();
    // Every exit after this point with the page alive goes through it; otherwise the sheet would
    // stay marked as saving and later saves would be refused.
    const auto done = [&](bool result) {
        if (self) {
            m_saving = false;
            refreshSheet();
        }
        return result;
    };
    // Key and opening are taken before the first wait, as the members may point to another shot
    // later.
    const quint64 key = m_editKey;
    const quint64 opening = m_opening;
    // A shot just added gets its ids through this. Sent without them it would be stored as a new
    // one.
    const bool ready = co_await settle();
    if (!self)
        co_return false;
    const int position = indexOfKey(key);
    if (!ready || position < 0)
        co_return done(false);
    MovieScriptData shot = m_shots.at(position);

    // The strip as it stands: stored pictures keep their addresses, new files go up.
    const QList<StripEntry> strip = m_reference;
    QStringList newFiles;
    for (const StripEntry& entry : strip) {
        if (entry.url.isEmpty()) {
            qDebug().noquote() << "新增的图片";
            newFiles << entry.file;
        }
    }
    QList<std::optional<QString>> uploaded;
    if (!newFiles.isEmpty()) {
        // Progress can arrive after the page has closed, hence the guarded pointer instead of
        // this.
        const ShotPictureUpload::Progress progress = [self](double fraction, bool uploading) {
            if (!self)
                return;
            self->m_progress[Reference] = fraction;
            self->m_uploading[Reference] = uploading;
            self->onUploadProgress();
        };
        m_uploading[Reference] = true;
        onUploadProgress();
        uploaded = co_await ShotPictureUpload::upload(newFiles, progress);
        if (!self)
            co_return false;
        m_uploading[Reference] = false;
        onUploadProgress();
        // All or nothing: one missing address ends the save before the script is touched, and the
        // strip keeps its files for another try.
        const bool allUp = uploaded.size() == newFiles.size()
            && std::all_of(uploaded.begin(), uploaded.end(), [](auto url) { return url.has_value(); });
        if (!allUp) {
            showErrorToast(m_sheet ? static_cast<QWidget*>(m_sheet) : this, UploadFailedText);
            co_return done(false);
        }
    }
    // The kinds the dialog does not edit upload nothing: they are done at once.
    for (int kind = Scene; kind <= Posture; ++kind) {
        m_progress[static_cast<std::size_t>(kind)] = 1.0;
        m_uploading[static_cast<std::size_t>(kind)] = false;
    }
    onUploadProgress();

    QList<ReferenceImageData> references;
    QList<StripEntry> settledStrip = strip;
    // Walks the uploaded addresses apart from the strip. For a strip of u1, file a, u2, file b,
    // uploaded holds two addresses: the first goes to place 2, the second to place 4, and the
    // sorts run 1 to 4.
    qsizetype next = 0;
    for (qsizetype i = 0; i < settledStrip.size(); ++i) {
        StripEntry& entry = settledStrip[i];
        if (entry.url.isEmpty())
            entry.url = *uploaded.at(next++);
        references.append(referenceAt(entry.url, i + 1));
    }
    // The uploaded pictures are stored ones now: a second save does not send them again.
    if (opening == m_opening && m_reference.size() == settledStrip.size()) {
        for (qsizetype i = 0; i < m_reference.size(); ++i) {
            if (m_reference[i].id == settledStrip[i].id)
                m_reference[i].url = settledStrip[i].url;
        }
    }
    shot.referenceImageList = references;
    shot.sceneImageList = renumbered(shot.sceneImageList);
    shot.lightImageList = renumbered(shot.lightImageList);
    shot.postureImageList = renumbered(shot.postureImageList);

    auto storing = UpdateScriptServe::call(m_orderId, shot);
    const UpdateScriptServe::Saved saved = co_await storing;
    const UpdateScriptServe::Outcome outcome = saved.outcome;
    shot = saved.shot;
    if (!self)
        co_return false;
    if (outcome == UpdateScriptServe::Outcome::Refused) {
        refresh();
        co_return done(false);
    }
    if (outcome == UpdateScriptServe::Outcome::Unanswered) {
        // Saved or not, the script says: a second save of a shot without ids
        // would store it twice.
        const bool creating = shot.scriptId == 0 && shot.relationId == 0;
        if (creating)
            m_unconfirmed.insert(key);
        const bool answered = co_await getMovieScript();
        if (!self)
            co_return false;
        const int now = indexOfKey(key);
        bool stored = false;
        if (answered && now >= 0) {
            const MovieScriptData& held = m_shots.at(now);
            // Counts as stored when the shot has ids and holds the same addresses in the same
            // order. The pictures are what the dialog edits, so they tell the new state from the
            // old.
            stored = (held.scriptId != 0 || held.relationId != 0) && held.referenceImageList.size() == references.size()
                && std::equal(references.begin(), references.end(), held.referenceImageList.begin(),
                    // Not a coroutine: a comparator.
                    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
                    [](const ReferenceImageData& a, const ReferenceImageData& b) { return a.imageUrl == b.imageUrl; });
        }
        if (!stored) {
            alertUnsettled();
            refresh();
            co_return done(false);
        }
    } else {
        // Looked up again, as the list may have changed during the call. If the shot has left the
        // page, there is no entry to update.
        const int now = indexOfKey(key);
        if (now >= 0)
            m_shots[now] = shot;
    }
    refresh();
    // A dialog opened since then belongs to another edit and is left open.
    if (m_sheet && opening == m_opening)
        DialogManager::finish(m_sheet->parentWidget(), 1);
    showSuccessToast(this, QStringLiteral("保存成功"));
    co_return done(true);
}

// Asks, waits for the ids, deletes on the server, and takes the shot off the page once it is known
// to be gone.
QCoro::Task<> EditScriptPage::deleteScript()
{
    QPointer<EditScriptPage> self(this);
    if (m_deleting || m_editKey == 0)
        co_return;
    // Set before the question, so a second click cannot raise another one.
    m_deleting = true;
    refreshSheet();
    const quint64 key = m_editKey;
    const quint64 opening = m_opening;
    const bool confirmed = co_await _showConfirmDialog(QStringLiteral("是否删除该分镜？"));
    if (!self)
        co_return;
    bool removed = false;
    bool settledNow = false;
    // The delete call names the shot by its ids, which a running addition or reload may still have
    // to deliver.
    if (confirmed)
        settledNow = co_await settle();
    if (settledNow) {
        if (!self)
            co_return;
        const int position = indexOfKey(key);
        if (position >= 0) {
            // A copy, because a reload during the call replaces the list.
            const MovieScriptData shot = m_shots.at(position);
            auto deleting = UpdateScriptServe::deleteScript(shot.relationId, shot.scriptId);
            const UpdateScriptServe::Outcome outcome = co_await deleting;
            if (!self)
                co_return;
            removed = outcome == UpdateScriptServe::Outcome::Done;
            if (outcome == UpdateScriptServe::Outcome::Unanswered) {
                // Gone from the script is deleted; still there is not.
                const bool answered = co_await getMovieScript();
                if (!self)
                    co_return;
                // A failed read leaves the shot in place and proves nothing, so a successful
                // answer is required too.
                removed = answered && indexOfKey(key) < 0;
                if (!removed)
                    alertUnsettled();
            }
            if (removed) {
                // After a reload that confirmed the deletion the shot is already out of the list;
                // after a plain success it still has to be removed, from both lists alike.
                const int now = indexOfKey(key);
                if (now >= 0) {
                    m_shots.removeAt(now);
                    m_keys.removeAt(now);
                }
                // With key 0, saveScript() and deleteScript() return at once, so a click before
                // the dialog has closed does nothing.
                m_editKey = 0;
                m_currentShotIndex = -1;
                refresh();
            }
        }
    }
    // settle() also returns false when the page has gone, a case the block above does not cover.
    if (!self)
        co_return;
    m_deleting = false;
    refreshSheet();
    if (removed) {
        if (m_sheet && opening == m_opening)
            DialogManager::finish(m_sheet->parentWidget(), 1);
        showSuccessToast(this, QStringLiteral("删除成功"));
    }
}

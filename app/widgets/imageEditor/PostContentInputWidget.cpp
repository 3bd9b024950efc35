/*
 * Turns words typed into a post body into topic or user searches, shows the found rows in a
 * floating card and writes a picked row back into the text. An edit reaches handleInputChange,
 * which has handleChange classify it, resets the lists and calls request; that spaces the calls
 * and starts fetch, whose reply fills the rows refreshPopup draws. The word being written is
 * remembered as a keyword and as its index among the pattern's matches, and the insert methods
 * find it again by that index. The generation counter, raised by each reset, ties a reply to its
 * word.
 */
#include "widgets/imageEditor/PostContentInputWidget.h"

#include "models/common/ResponseEnvelope.h"
#include "models/content/ContentTopicListModel.h"
#include "models/content/SearchUserListModel.h"
#include "platform/views/StyledTextField.h"
#include "services/core/Clock.h"
#include "services/core/FormatCount.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/SqlSecureServe.h"
#include "services/core/TokenService.h"
#include "services/image/NetworkPictureCache.h"
#include "services/updateInfo/UpdateContentServe.h"
#include "widgets/imageEditor/PostTextPatterns.h"
#include "widgets/imageEditor/RichTextEditingController.h"

#include "platform/views/ResourceIcons.h"
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using Json = nlohmann::ordered_json;
using kolvane::views::StyledTextField;

namespace {
constexpr int PopupWidth = 360;
constexpr int PopupHeight = 300;
constexpr int AddTopicHeight = 150;
constexpr int RowHeight = 40;
constexpr int AvatarSide = 30;

// Keeps names and topics from the platform as plain text. A QLabel in its default format guesses
// whether its text is rich text, so a name such as "<b>x</b>" would be drawn as markup.
QLabel* plainInputLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

PostContentInputWidget::PostContentInputWidget(
    RichTextEditingController* controller, const QString& hint, int minLines, int characterLimit, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_client(std::make_shared<HttpsClient>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new StyledTextField(true, this);
    m_field->setObjectName(QStringLiteral("postContentField"));
    m_field->setHint(hint);
    m_field->setMinimumLines(minLines);
    m_field->setCharacterLimit(characterLimit);
    m_field->setStyleSheet(QStringLiteral("QTextEdit { border-radius: 4px; }"));
    QFont font = m_field->font();
    font.setPixelSize(14);
    m_field->setFont(font);
    layout->addWidget(m_field);
    // The controller is held as a raw pointer and used on edits and insertions, so it must not be
    // null and must stay alive for as long as this widget handles input.
    m_controller->attach(m_field);
    connect(m_field, &StyledTextField::userEdited, this, &PostContentInputWidget::handleInputChange);
    // Where there is no room above the field the pop-up follows the line being typed.
    connect(m_field, &QTextEdit::cursorPositionChanged, this, [this] {
        if (isPopupShown())
            placePopup();
    });
    // The filter sits on the application because a press that should close the pop-up can land on
    // widgets outside this one. Qt drops the filter by itself when this object is destroyed.
    qApp->installEventFilter(this);
}

// Clears the shared flag of which each suspended fetch holds a copy; a fetch that resumes
// afterwards reads the flag before it touches a member.
PostContentInputWidget::~PostContentInputWidget()
{
    *m_alive = false;
    // The pop-up is a child of the window, not of this widget, so it would stay behind if it were
    // not deleted here. The QPointer is already null when the window has destroyed the pop-up
    // first.
    delete m_popup;
}

void PostContentInputWidget::setClockForTest(Clock now, Scheduler schedule)
{
    // Passing empty functions brings back the system clock and QTimer, since both members are
    // tested before use.
    m_now = std::move(now);
    m_schedule = std::move(schedule);
}

// The leading :: is needed because inside the class Clock names the std::function alias, which
// hides the global Clock.
qint64 PostContentInputWidget::now() const { return m_now ? m_now() : ::Clock::currentMSecsSinceEpoch(); }

// Works on its arguments alone and leaves it to the caller to apply the result. The text put back
// and the action are found separately, so one edit may set both.
PostContentInputWidget::ChangeOutcome PostContentInputWidget::handleChange(
    const QString& previousText, const QString& text, int cursor)
{
    ChangeOutcome out;
    // A deletion that touches a stored mention turns it back into "@name".
    if (text.size() < previousText.size()) {
        out.hidePopup = true;
        for (const posttext::Match& m : posttext::matches(posttext::mentionPattern(), previousText)) {
            // The cursor is tested against the old text, with both ends included. In "hi
            // @bob{{{7}}} x" the mention spans 3 to 14; backspacing its last brace leaves the
            // cursor at 13, so the text becomes "hi @bob x" with the cursor at 3 + 4 = 7.
            if (m.start <= cursor && cursor <= m.end) {
                const QString shown = QLatin1Char('@') + m.group1;
                out.text = previousText.left(m.start) + shown + previousText.mid(m.end);
                out.cursor = m.start + static_cast<int>(shown.size());
                break;
            }
        }
    }
    // The trigger words before the cursor, in the text as reported.
    const auto lastBefore = [&text, cursor](const QRegularExpression& pattern, int& index, int& start) {
        // Later matches overwrite earlier ones, so the last one ending at or before the cursor
        // remains; a word the cursor stands inside ends after it and is passed over. The index
        // counts all matches of the pattern because the insert methods list them with the same
        // pattern. In "@a @b" with the cursor at 5 the key is "b", the index 1 and the start 3.
        const QList<posttext::Match> all = posttext::matches(pattern, text);
        QString key;
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).end <= cursor) {
                key = all.at(i).group1;
                index = i;
                start = all.at(i).start;
            }
        }
        return key;
    };
    int userIndex = 0;
    int userStart = -1;
    int topicIndex = 0;
    int topicStart = -1;
    const QString userKey = lastBefore(posttext::userTriggerPattern(), userIndex, userStart);
    const QString topicKey = lastBefore(posttext::topicPattern(), topicIndex, topicStart);
    if (text.isEmpty())
        return out;
    // The range test keeps at() inside the text and gives a null QChar otherwise. A space, "@" or
    // "#" right before the cursor means that no word has been begun there, so the lists are reset
    // instead of searching for an older word.
    const QChar before = cursor > 0 && cursor <= text.size() ? text.at(cursor - 1) : QChar();
    if (cursor <= 0 || before == QLatin1Char(' ') || before == QLatin1Char('@') || before == QLatin1Char('#')) {
        out.action = ChangeOutcome::Action::Reset;
        return out;
    }
    // With both kinds before the cursor the one starting later wins. In "#a @b" the user word
    // starts at 3 and the topic at 0, so users are searched. In "@b#a" the user pattern takes the
    // whole text from 0, but the topic starts at 2, so topics are searched for "a".
    const bool useUser = !userKey.isEmpty() && (topicKey.isEmpty() || userStart > topicStart);
    if (useUser) {
        out.action = ChangeOutcome::Action::Users;
        out.key = userKey;
        out.matchIndex = userIndex;
    } else if (!topicKey.isEmpty()) {
        out.action = ChangeOutcome::Action::Topics;
        out.key = topicKey;
        out.matchIndex = topicIndex;
    } else {
        out.action = ChangeOutcome::Action::Reset;
    }
    return out;
}

void PostContentInputWidget::handleInputChange(const QString& text, int cursor)
{
    const ChangeOutcome out = handleChange(m_previousText, text, cursor);
    if (out.hidePopup)
        hidePopup();
    if (out.text)
        m_controller->setText(*out.text, out.cursor);
    switch (out.action) {
    case ChangeOutcome::Action::Nothing:
        break;
    case ChangeOutcome::Action::Reset:
        resetList();
        break;
    case ChangeOutcome::Action::Users:
        // The reset must come before the request: it raises the generation that the new fetch
        // carries and puts the paging back to page 1. In the other order the new reply would be
        // dropped as outdated.
        resetList();
        m_showUserList = true;
        m_currentKeyword = out.key;
        m_currentMatchIndex = out.matchIndex;
        requestUserList(out.key);
        break;
    case ChangeOutcome::Action::Topics:
        resetList();
        m_showUserList = false;
        m_currentKeyword = out.key;
        m_currentMatchIndex = out.matchIndex;
        requestTopicList(out.key);
        break;
    }
    // Read back from the controller instead of taken from the argument, because breaking up a
    // mention may just have replaced the reported text. The next edit is compared with this value
    // to recognise a deletion.
    m_previousText = m_controller->text();
}

void PostContentInputWidget::resetList()
{
    // Whatever is still out was asked for a word that is gone.
    ++m_generation;
    // The rows go before the list widgets are cleared. Clearing can move a scroll bar and so call
    // checkListScroll, which then finds no rows and requests nothing.
    m_topics = ListState<ContentTopicListData>();
    m_users = ListState<SearchUserListData>();
    // The hidden pop-up is not rebuilt, and the next word's rows may be as many
    // as these: its rows must not be taken for already shown.
    if (m_topicList)
        m_topicList->clear();
    if (m_userList)
        m_userList->clear();
    hidePopup();
    refreshPopup();
}

void PostContentInputWidget::requestTopicList(const QString& key) { request(Kind::Topics, key); }
void PostContentInputWidget::requestUserList(const QString& key) { request(Kind::Users, key); }

void PostContentInputWidget::request(Kind kind, const QString& key)
{
    const qint64 t = now();
    // A word change and a scroll to the end share this one window, for topics and users together.
    if (t - m_lastRequestMs <= RequestSpacingMs) {
        // Sent once the window ends, if the word is still the one written.
        m_trailingKind = kind;
        m_trailingKey = key;
        // One timer serves the whole window. Further calls only replace the kind and key it will
        // use, so the last one wins.
        if (!m_trailingPending) {
            m_trailingPending = true;
            const auto fire = [this] {
                m_trailingPending = false;
                const bool current
                    = m_trailingKey == m_currentKeyword && m_showUserList == (m_trailingKind == Kind::Users);
                // Going through request again makes the page and the loading state those of the
                // moment of firing, not those of the moment the call was held back.
                if (current)
                    request(m_trailingKind, m_trailingKey);
            };
            // The extra 1 gets past the <= test above. With the last request at 1000 and t at 1200
            // the wait is 301, so the timer is due at 1501, and 501 is more than 500.
            const int wait = static_cast<int>(m_lastRequestMs + RequestSpacingMs + 1 - t);
            if (m_schedule)
                m_schedule(this, wait, fire);
            else
                QTimer::singleShot(wait, Qt::PreciseTimer, this, fire);
        }
    } else {
        // The window starts here even when the tests below stop the fetch because a page is still
        // out or the list has ended.
        m_lastRequestMs = t;
        if (kind == Kind::Topics && m_topics.notLoading && m_topics.hasMore) {
            // Lowered before the fetch starts, so that another scroll signal cannot ask for the
            // same page twice; fetch raises it again when it finishes.
            m_topics.notLoading = false;
            fetch(kind, key, m_topics.nextPage, m_generation);
        } else if (kind == Kind::Users && m_users.notLoading && m_users.hasMore) {
            m_users.notLoading = false;
            fetch(kind, key, m_users.nextPage, m_generation);
        }
    }
    if (kind == Kind::Users && !m_users.rows.isEmpty())
        showList(true);
    if (kind == Kind::Topics && !m_topics.rows.isEmpty())
        showList(false);
}

// Loads one page and appends it to the rows of its kind. The coroutine can outlive the widget, so
// it holds its own copies of the flag and the client, and after each co_await it tests the flag
// before it reads a member.
QCoro::Task<> PostContentInputWidget::fetch(Kind kind, QString key, int page, quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<HttpsClient> client = m_client;
    // Taken before the request goes out, so that the token renewal below is given the session in
    // which the request was made.
    const quint64 session = TokenService::sessionEnds();
    Json query = Json::object();
    query["page"] = page;
    query["pageSize"] = PageSize;
    if (kind == Kind::Users)
        query["my_uid"] = GlobalData::userId;
    query["keywords"] = SqlSecureServe::preprocessKeywords(key).toStdString();
    // A named path: g++ 12 destroys a temporary made inside a co_await twice.
    const QString path = kind == Kind::Users ? UsersPath : TopicsPath;
    const std::optional<Json> reply = co_await client->get(path, query);
    // An outdated reply leaves without raising notLoading. The reset has already put a fresh state
    // in place, and its flag may by now belong to the new word's fetch.
    if (!*alive || generation != m_generation)
        co_return;
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    // Refers into the member state. resetList assigns a new ListState in place, so the reference
    // stays valid across the next co_await while the widget lives.
    bool& hasMore = kind == Kind::Users ? m_users.hasMore : m_topics.hasMore;
    if (envelope && envelope->ok() && envelope->data.is_array() && !envelope->data.empty()) {
        if (!envelope->token.isEmpty())
            co_await TokenService::renewData(envelope->token, session);
        // Renewing the token suspends once more, and meanwhile the widget may be destroyed or the
        // word may change, so the test is repeated before rows are added.
        if (!*alive || generation != m_generation)
            co_return;
        int count = 0;
        // A throw from fromJson comes before the append and the page step, so the rows already
        // loaded stay as they are. Caught here, it still lets the code below raise notLoading.
        try {
            if (kind == Kind::Users) {
                const SearchUserListModel model = SearchUserListModel::fromJson(*reply);
                m_users.rows.append(model.data);
                ++m_users.nextPage;
                count = static_cast<int>(model.data.size());
            } else {
                const ContentTopicListModel model = ContentTopicListModel::fromJson(*reply);
                m_topics.rows.append(model.data);
                ++m_topics.nextPage;
                count = static_cast<int>(model.data.size());
            }
            // A short page is the last one. With 14 rows the second page brings 4 and ends the
            // paging; with exactly 20 the second page is full, and only the empty third one ends
            // it.
            if (count < PageSize)
                hasMore = false;
            showPopup();
        } catch (const std::exception& e) {
            LoggerManager::warning(QStringLiteral("话题或用户列表无法读取: %1").arg(QString::fromStdString(e.what())));
            hasMore = false;
        }
    } else if (envelope && envelope->ok()) {
        hasMore = false;
        // Without topic rows the pop-up offers to add the word as a topic.
        if (kind == Kind::Topics)
            showPopup();
    } else {
        // A failed request ends the paging too, so scrolling does not repeat it; the next reset
        // allows asking again.
        hasMore = false;
    }
    if (kind == Kind::Users)
        m_users.notLoading = true;
    else
        m_topics.notLoading = true;
    if (kind == Kind::Users && !m_users.rows.isEmpty())
        showList(true);
    if (kind == Kind::Topics && !m_topics.rows.isEmpty())
        showList(false);
    refreshPopup();
}

void PostContentInputWidget::insertTopicItem(const QString& topic)
{
    const QString text = m_controller->text();
    const QList<posttext::Match> all = posttext::matches(posttext::topicPattern(), text);
    // The index was taken from an earlier text, so it is checked against the matches of the
    // present one; out of range, the text stays unchanged.
    if (m_currentMatchIndex >= 0 && m_currentMatchIndex < all.size()) {
        const posttext::Match& m = all.at(m_currentMatchIndex);
        // The closing space ends the topic, since the pattern stops at a blank. Picking "abc" for
        // "hi #ab" replaces 3 to 6, giving "hi #abc " with the cursor at 3 + 5 = 8.
        const QString inserted = QLatin1Char('#') + topic + QLatin1Char(' ');
        m_controller->setText(
            text.left(m.start) + inserted + text.mid(m.end), m.start + static_cast<int>(inserted.size()));
        resetList();
    }
    m_previousText = m_controller->text();
}

void PostContentInputWidget::insertUserItem(const QString& name, qint64 id)
{
    const QString text = m_controller->text();
    const QList<posttext::Match> all = posttext::matches(posttext::userTriggerPattern(), text);
    if (m_currentMatchIndex >= 0 && m_currentMatchIndex < all.size()) {
        const posttext::Match& m = all.at(m_currentMatchIndex);
        // The whole trigger word is replaced by the stored form. Picking bob with id 7 for "@bo"
        // writes "@bob{{{7}}}", and the cursor lands 11 units after the match's start.
        const QString inserted
            = QLatin1Char('@') + name + QStringLiteral("{{{") + QString::number(id) + QStringLiteral("}}}");
        m_controller->setText(
            text.left(m.start) + inserted + text.mid(m.end), m.start + static_cast<int>(inserted.size()));
        resetList();
    }
    m_previousText = m_controller->text();
}

void PostContentInputWidget::addCurrentTopic()
{
    const QString topic = m_currentKeyword;
    insertTopicItem(topic);
    // The answer is not waited for; a refusal shows its own toast.
    UpdateContentServe::createTopic(this, topic);
}

void PostContentInputWidget::showList(bool users)
{
    m_showUserList = users;
    refreshPopup();
}

bool PostContentInputWidget::isPopupShown() const { return m_popup && m_popup->isVisible(); }

void PostContentInputWidget::showPopup()
{
    m_popupWanted = true;
    refreshPopup();
}

void PostContentInputWidget::hidePopup()
{
    m_popupWanted = false;
    if (m_popup)
        m_popup->hide();
}

void PostContentInputWidget::refreshPopup()
{
    // A user list without rows hides the pop-up even when it is wanted. A topic list without rows
    // does not, because the row for adding the word takes its place.
    const bool visible = m_popupWanted && !(m_showUserList && m_users.rows.isEmpty()) && window();
    if (!visible) {
        if (m_popup)
            m_popup->hide();
        return;
    }
    // Built once, on first showing, and afterwards only hidden, shown and refilled.
    if (!m_popup) {
        // A child of the window, not a pop-up window: the typing stays in the field.
        m_popup = new QFrame(window());
        m_popup->setObjectName(QStringLiteral("postContentPopup"));
        m_popup->setProperty("kind", QStringLiteral("card"));
        m_popup->setAutoFillBackground(true);
        m_popup->setFocusPolicy(Qt::NoFocus);
        m_popup->setFixedSize(PopupWidth, PopupHeight);
        auto* column = new QVBoxLayout(m_popup);
        column->setContentsMargins(8, 4, 8, 8);
        column->setSpacing(0);
        auto* closeRow = new QHBoxLayout;
        closeRow->addStretch(1);
        auto* close = new QPushButton(m_popup);
        close->setObjectName(QStringLiteral("popupClose"));
        ResourceIcons::setIcon(close, ResourceIcons::Name::Close);
        close->setIconSize(QSize(12, 12));
        close->setFocusPolicy(Qt::NoFocus);
        close->setFlat(true);
        close->setFixedSize(24, 24);
        close->setCursor(Qt::PointingHandCursor);
        // Both panes' marks close the pop-up.
        connect(close, &QPushButton::clicked, this, [this] { hidePopup(); });
        closeRow->addWidget(close);
        column->addLayout(closeRow);
        const auto makeList = [this](const QString& name) {
            auto* list = new QListWidget(m_popup);
            list->setObjectName(name);
            list->setFocusPolicy(Qt::NoFocus);
            list->setFrameShape(QFrame::NoFrame);
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            list->setUniformItemSizes(true);
            return list;
        };
        m_topicList = makeList(QStringLiteral("topicList"));
        m_userList = makeList(QStringLiteral("userList"));
        column->addWidget(m_topicList, 1);
        column->addWidget(m_userList, 1);
        // The topic is copied out of the item before the call, because insertTopicItem resets the
        // lists and that deletes the item. The full topic is stored there, so the shortened label
        // does not affect what is inserted.
        connect(m_topicList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { insertTopicItem(item->data(Qt::UserRole).toString()); });
        connect(m_userList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            insertUserItem(item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toLongLong());
        });
        connect(m_topicList->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { checkListScroll(Kind::Topics); });
        connect(
            m_userList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkListScroll(Kind::Users); });

        m_addTopicRow = new QWidget(m_popup);
        m_addTopicRow->setObjectName(QStringLiteral("addTopicRow"));
        m_addTopicRow->setFixedHeight(AddTopicHeight);
        auto* addLayout = new QHBoxLayout(m_addTopicRow);
        addLayout->addWidget(plainInputLabel(QStringLiteral("#"), m_addTopicRow));
        QLabel* keyword = plainInputLabel(QString(), m_addTopicRow);
        keyword->setObjectName(QStringLiteral("addTopicKeyword"));
        addLayout->addWidget(keyword, 1);
        auto* link = new QPushButton(QStringLiteral("添加此话题"), m_addTopicRow);
        link->setObjectName(QStringLiteral("addTopicLink"));
        link->setProperty("kind", QStringLiteral("link"));
        link->setFlat(true);
        link->setFocusPolicy(Qt::NoFocus);
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QPushButton::clicked, this, [this] { addCurrentTopic(); });
        addLayout->addWidget(link);
        column->addWidget(m_addTopicRow);
        column->addStretch(0);
    }
    const bool users = m_showUserList;
    const bool noTopics = !users && m_topics.rows.isEmpty();
    m_userList->setVisible(users);
    m_topicList->setVisible(!users && !noTopics);
    m_addTopicRow->setVisible(noTopics);
    if (noTopics)
        m_addTopicRow->findChild<QLabel*>(QStringLiteral("addTopicKeyword"))->setText(m_currentKeyword);

    // Rows are added as they come; a reset empties them.
    QListWidget* list = users ? m_userList : m_topicList;
    // Widgets and rows correspond by position, so only the missing tail is built: a second page of
    // 10 adds items 10 to 19 and leaves the first ten alone.
    const int have = list->count();
    const int want = users ? static_cast<int>(m_users.rows.size()) : static_cast<int>(m_topics.rows.size());
    if (have > want)
        list->clear();
    for (int i = list->count(); i < want; ++i) {
        auto* item = new QListWidgetItem(list);
        item->setSizeHint(QSize(PopupWidth - 24, RowHeight));
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        h->setSpacing(8);
        if (users) {
            const SearchUserListData& user = m_users.rows.at(i);
            item->setData(Qt::UserRole, user.name);
            item->setData(Qt::UserRole + 1, user.id);
            auto* avatar = new QLabel(row);
            avatar->setFixedSize(AvatarSide, AvatarSide);
            const QString url = user.avatarUrl;
            const auto paint = [avatar, url] {
                const QImage face = NetworkPictureCache::instance().picture(url, QSize(AvatarSide, AvatarSide));
                if (!face.isNull())
                    avatar->setPixmap(QPixmap::fromImage(face));
            };
            // Painted at once if the cache has the picture; a null image leaves the label blank
            // until the cache reports this url as ready.
            paint();
            // The avatar is the context object, so the connection ends when the label is
            // destroyed. Otherwise a picture arriving after a reset would be painted through a
            // dangling pointer.
            connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, avatar,
                [paint, url](const QString& ready) {
                    if (ready == url)
                        paint();
                });
            h->addWidget(avatar);
            QLabel* name = plainInputLabel(user.name, row);
            name->setFixedWidth(230);
            h->addWidget(name);
            QLabel* fans = plainInputLabel(FormatCount::simpleCount(user.numFollows) + QStringLiteral(" 粉丝"), row);
            fans->setProperty("kind", QStringLiteral("weak"));
            h->addWidget(fans);
        } else {
            const ContentTopicListData& topic = m_topics.rows.at(i);
            item->setData(Qt::UserRole, topic.topic);
            h->addWidget(plainInputLabel(QStringLiteral("#"), row));
            const QString views
                = QStringLiteral(" ") + FormatCount::simpleCount(topic.numViews) + QStringLiteral("次浏览");
            QLabel* count = plainInputLabel(views, row);
            count->setProperty("kind", QStringLiteral("weak"));
            QLabel* text = plainInputLabel(QString(), row);
            // The view count keeps its full width and the topic gets what is left: with a count 70
            // pixels wide that is 360 - 60 - 70 = 230.
            const int room = PopupWidth - 60 - count->sizeHint().width();
            text->setText(text->fontMetrics().elidedText(topic.topic, Qt::ElideRight, room));
            h->addWidget(text);
            h->addWidget(count);
            h->addStretch(1);
        }
        // The list takes ownership of the row widget, so clearing the list destroys it too.
        list->setItemWidget(item, row);
    }
    placePopup();
    m_popup->show();
    m_popup->raise();
}

void PostContentInputWidget::placePopup()
{
    if (!m_popup || !window())
        return;
    QWidget* frame = window();
    const QPoint anchor = m_field->mapTo(frame, QPoint(0, 0));
    const int gap = 4;
    // Keeps the right edge inside the window: at a width of 400 an anchor at 100 moves to 40. The
    // inner max holds the upper bound at 0 in a window narrower than the pop-up, as std::clamp
    // needs bounds in order.
    const int left = std::clamp(anchor.x(), 0, std::max(0, frame->width() - PopupWidth));
    // All positions are in window coordinates, since the window is the pop-up's parent. A field at
    // y 320 leaves 320 - 300 - 4 = 16 and the pop-up goes above it; one at 200 does not.
    if (anchor.y() - PopupHeight - gap >= 0) {
        m_popup->move(left, anchor.y() - PopupHeight - gap);
        return;
    }
    // No room above the field: the pop-up keeps clear of the line being
    // typed, below it where it fits, else above it, else beside it.
    const QRect line(m_field->viewport()->mapTo(frame, m_field->cursorRect().topLeft()), m_field->cursorRect().size());
    // With the cursor's line from 210 to 229 the pop-up would end at 533, which fits a window 600
    // high but not one 500 high.
    if (line.bottom() + gap + PopupHeight <= frame->height()) {
        m_popup->move(left, line.bottom() + gap);
        return;
    }
    if (line.top() - gap - PopupHeight >= 0) {
        m_popup->move(left, line.top() - gap - PopupHeight);
        return;
    }
    // Centred on the line and then pushed inside the window: a centre at 219 gives 69. It stands
    // right of the cursor if the width allows, else left of it, at worst at the window's edge.
    const int top = std::clamp(line.center().y() - PopupHeight / 2, 0, std::max(0, frame->height() - PopupHeight));
    const int besideRight = line.right() + gap;
    const int beside
        = besideRight + PopupWidth <= frame->width() ? besideRight : std::max(0, line.left() - gap - PopupWidth);
    m_popup->move(beside, top);
}

void PostContentInputWidget::checkListScroll(Kind kind)
{
    QListWidget* list = kind == Kind::Users ? m_userList : m_topicList;
    const bool hasRows = kind == Kind::Users ? !m_users.rows.isEmpty() : !m_topics.rows.isEmpty();
    const QScrollBar* bar = list->verticalScrollBar();
    // Asks for the next page within the last 10 units of the scroll range, so from 111 on when the
    // maximum is 120. A list that hardly scrolls asks for nothing.
    if (hasRows && bar->maximum() > 10 && bar->value() > bar->maximum() - 10)
        request(kind, m_currentKeyword);
}

bool PostContentInputWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isPopupShown()) {
        auto* press = static_cast<QMouseEvent*>(event);
        // The press may belong to another widget, so its global position is used. Presses inside,
        // the close button's included, leave the pop-up to its own widgets.
        const QPoint inPopup = m_popup->mapFromGlobal(press->globalPosition().toPoint());
        if (!m_popup->rect().contains(inPopup))
            hidePopup();
    }
    // The base class returns false, so the press that closed the pop-up still reaches its target.
    return QWidget::eventFilter(watched, event);
}

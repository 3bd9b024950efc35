#pragma once

#include "app_export.h"
#include "models/content/ContentTopicListData.h"
#include "models/content/SearchUserListData.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HttpsClient;
class QFrame;
class QListWidget;
class RichTextEditingController;

namespace kolvane::views {
class StyledTextField;
}

// The post body field: the user writes "#topic" and "@user" words, and while
// one is being written a pop-up above the field lists matching topics or
// users from the platform; a picked row writes the topic or the stored
// mention ("@name{{{id}}}") into the text, and a topic the platform does not
// know can be added. Backspacing into a stored mention turns it back into
// "@name". List requests stay more than 500 ms apart; one the window drops is
// sent once when it ends if its word is still the one being written, and a
// reply to a request from before the latest reset is dropped. The pop-up
// never takes the keyboard focus; a click outside closes it.
class APP_EXPORT PostContentInputWidget : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    using Scheduler = std::function<void(QObject* owner, int ms, std::function<void()> fire)>;

    static inline const QString TopicsPath = QStringLiteral("/mobileapp/content/content_info/get_content_topic_list");
    static inline const QString UsersPath = QStringLiteral("/mobileapp/content/content_info/get_search_user_list");
    static constexpr int PageSize = 10;
    static constexpr int RequestSpacingMs = 500;

    PostContentInputWidget(RichTextEditingController* controller, const QString& hint, int minLines, int characterLimit,
        QWidget* parent = nullptr);
    ~PostContentInputWidget() override;

    // What one change of the text leads to.
    struct ChangeOutcome {
        // The mention broken up: the text and cursor set back.
        std::optional<QString> text;
        int cursor = 0;
        bool hidePopup = false;
        enum class Action { Nothing, Reset, Users, Topics } action = Action::Nothing;
        QString key;
        int matchIndex = 0;
        bool operator==(const ChangeOutcome&) const = default;
    };
    static ChangeOutcome handleChange(const QString& previousText, const QString& text, int cursor);

    void setClockForTest(Clock now, Scheduler schedule);

    kolvane::views::StyledTextField* field() const { return m_field; }
    QFrame* popup() const { return m_popup; }
    bool isPopupShown() const;
    bool showUserList() const { return m_showUserList; }
    QString currentKeyword() const { return m_currentKeyword; }
    const QList<ContentTopicListData>& topics() const { return m_topics.rows; }
    const QList<SearchUserListData>& users() const { return m_users.rows; }
    bool topicsHaveMore() const { return m_topics.hasMore; }
    bool usersHaveMore() const { return m_users.hasMore; }
    QListWidget* topicList() const { return m_topicList; }
    QListWidget* userList() const { return m_userList; }
    QString previousText() const { return m_previousText; }

    void handleInputChange(const QString& text, int cursor);
    void requestTopicList(const QString& key);
    void requestUserList(const QString& key);
    void insertTopicItem(const QString& topic);
    void insertUserItem(const QString& name, qint64 id);
    // Writes the current word as a topic and asks the platform to create it.
    void addCurrentTopic();
    void resetList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Row> struct ListState {
        bool notLoading = true;
        int nextPage = 1;
        bool hasMore = true;
        QList<Row> rows;
    };
    enum class Kind { Topics, Users };
    void request(Kind kind, const QString& key);
    QCoro::Task<> fetch(Kind kind, QString key, int page, quint64 generation);
    void showList(bool users);
    void showPopup();
    void hidePopup();
    void refreshPopup();
    void placePopup();
    void checkListScroll(Kind kind);
    qint64 now() const;

    RichTextEditingController* m_controller;
    kolvane::views::StyledTextField* m_field = nullptr;
    std::shared_ptr<HttpsClient> m_client;
    qint64 m_lastRequestMs = 0;
    QString m_currentKeyword;
    ListState<ContentTopicListData> m_topics;
    ListState<SearchUserListData> m_users;
    bool m_showUserList = true;
    int m_currentMatchIndex = 0;
    QString m_previousText;
    bool m_popupWanted = false;
    quint64 m_generation = 0;
    bool m_trailingPending = false;
    Kind m_trailingKind = Kind::Topics;
    QString m_trailingKey;

    QPointer<QFrame> m_popup;
    QListWidget* m_topicList = nullptr;
    QListWidget* m_userList = nullptr;
    QWidget* m_addTopicRow = nullptr;
    Clock m_now;
    Scheduler m_schedule;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/*
 * Lists the group members that can be mentioned and reports the one picked. setMembers() only
 * stores its input; the visible list is rebuilt by filter(), which therefore has to follow it for
 * new members to appear. A click and chooseCurrent() end alike, in memberChosen with the name and
 * id read back from the item.
 */
#include "platform/chat/kit/ChatAtMemberPanel.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace kolvane::chat {

namespace {
// An entry's visible text may combine name and id, so each is also stored on the item under its
// own role.
constexpr int UserIdRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
} // namespace

ChatAtMemberPanel::ChatAtMemberPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("atMemberPanel"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("atMemberList"));
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list);
    setFixedHeight(180);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Q_EMIT memberChosen(item->data(NameRole).toString(), item->data(UserIdRole).toString());
    });
}

// The first non-empty of name card, nickname and id wins: with no card and the nickname "Ann", the
// result is "Ann".
QString ChatAtMemberPanel::displayName(const ChatGroupMember& member)
{
    if (!member.nameCard.isEmpty())
        return member.nameCard;
    if (!member.nickName.isEmpty())
        return member.nickName;
    return member.userID;
}

void ChatAtMemberPanel::setMembers(const QList<ChatGroupMember>& members, bool offerAll)
{
    m_members = members;
    m_offerAll = offerAll;
}

bool ChatAtMemberPanel::filter(const QString& query)
{
    // Deletes the old items, so item pointers taken before this call are invalid.
    m_list->clear();
    auto add = [this](const QString& name, const QString& userID, const QString& shown) {
        auto* item = new QListWidgetItem(shown, m_list);
        item->setData(UserIdRole, userID);
        item->setData(NameRole, name);
    };
    const QString all = ChatTranslation::tr(QStringLiteral("所有人"));
    // The entry for everyone is matched on its translated text, and goes in first so that it
    // becomes the preselected row.
    if (m_offerAll && (query.isEmpty() || all.contains(query, Qt::CaseInsensitive)))
        add(all, AtType::AllMembers, all);
    for (const ChatGroupMember& member : m_members) {
        const QString name = displayName(member);
        // Matches the name as displayed: a nickname hidden behind a name card does not count.
        if (!query.isEmpty() && !name.contains(query, Qt::CaseInsensitive)
            && !member.userID.contains(query, Qt::CaseInsensitive))
            continue;
        // Name "Ann" with id "u7" is shown as "Ann (u7)"; a member known only by id is shown as
        // "u7", not twice.
        add(name, member.userID,
            name == member.userID ? name : name + QStringLiteral(" (") + member.userID + QLatin1Char(')'));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // As high as its entries, up to six of them.
    const int row = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height() + 4);
    // With rows of 20 and a frame of 1, three entries give 60 + 2 + 4 = 66 and nine give 120 + 2 +
    // 4 = 126. An empty list has no row hint, hence the font height as lower bound.
    setFixedHeight(std::min(m_list->count(), 6) * row + 2 * m_list->frameWidth() + 4);
    return m_list->count() > 0;
}

int ChatAtMemberPanel::visibleCount() const { return m_list->count(); }

void ChatAtMemberPanel::chooseCurrent()
{
    // There is no current item when the last filter matched nothing; then no signal is sent.
    if (QListWidgetItem* item = m_list->currentItem())
        Q_EMIT memberChosen(item->data(NameRole).toString(), item->data(UserIdRole).toString());
}

void ChatAtMemberPanel::moveCurrent(int step)
{
    // On an empty list the upper bound below would be -1, under the lower bound 0, which
    // std::clamp does not allow.
    if (m_list->count() == 0)
        return;
    // Stops at both ends instead of wrapping round.
    const int row = std::clamp(m_list->currentRow() + step, 0, m_list->count() - 1);
    m_list->setCurrentRow(row);
}

} // namespace kolvane::chat

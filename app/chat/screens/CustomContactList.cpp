/*
 * Builds a contact page from fixed top items and friends sorted under letters, each shown as a
 * clickable row. Friends are tagged and sorted first, then placed behind the top items in one
 * list, which goes to the A–Z container together with a builder that makes the row for an index.
 * Without friends the container is skipped and the top items sit directly above the empty view.
 * Taps travel from a row's signal to the callback the caller gave.
 */
#include "chat/screens/CustomContactList.h"

#include "chat/elements/CustomAvatar.h"
#include "chat/screens/CustomAZListViewContainer.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/views/ResourceIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace kolvane::chat;

CustomListRow::CustomListRow(QWidget* leading, const QString& name, bool chevron, QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one pixel larger than the top one, matching the separator line that
    // paintEvent draws along the lower edge.
    row->setContentsMargins(12, 8, 12, 9);
    row->setSpacing(10);
    leading->setParent(this);
    row->addWidget(leading);
    auto* label = new QLabel(this);
    // Set before the text because names come from other users and could otherwise be taken for
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    row->addWidget(label, 1);
    if (chevron) {
        auto* mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("chevron"));
        ResourceIcons::setPixmap(mark, ResourceIcons::Name::Forward, 14, QPalette::PlaceholderText);
        row->addWidget(mark);
    }
}

void CustomListRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(underMouse() ? QPalette::AlternateBase : QPalette::Window));
    p.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}

void CustomListRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the row does not count, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

CustomContactList::CustomContactList(const QList<ChatFriendInfo>& friends,
    std::function<void(const ChatFriendInfo&)> onTap, const QList<CustomTopListItem>& topList, bool showOnlineStatus,
    std::function<QWidget*()> emptyBuilder, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto topRow = [this](const CustomTopListItem& item) {
        auto* icon = new QLabel;
        icon->setPixmap(item.icon.pixmap(28, 28));
        icon->setFixedSize(28, 28);
        auto* row = new CustomListRow(icon, item.name, true, this);
        row->setObjectName(item.id);
        // Copied because the connection outlives the item reference; the row as context object
        // ends the connection when it is destroyed.
        auto tap = item.onTap;
        connect(row, &CustomListRow::tapped, row, [tap] {
            if (tap)
                tap();
        });
        return row;
    };
    QList<CustomISuspensionBeanImpl> entries;
    for (const ChatFriendInfo& info : friends)
        entries << CustomISuspensionBeanImpl::tagged(info);
    CustomISuspensionBeanImpl::sort(entries);
    // Tests the friends alone, so top items without friends still lead to the empty view.
    if (friends.isEmpty()) {
        for (const CustomTopListItem& item : topList)
            layout->addWidget(topRow(item));
        // The empty view takes the remaining height; without one, a stretch keeps the top items at
        // the top.
        if (emptyBuilder)
            layout->addWidget(emptyBuilder(), 1);
        else
            layout->addStretch(1);
        return;
    }
    QList<CustomISuspensionBeanImpl> all;
    for (const CustomTopListItem& item : topList)
        all << CustomISuspensionBeanImpl::top(item);
    all << entries;
    // The list is captured by value and also handed to the container below, so an index means the
    // same entry in both. Reordering only one of them would put rows under wrong letters.
    auto builder = [all, topRow, onTap, showOnlineStatus, this](int index) -> QWidget* {
        const auto& data = all.at(index).data;
        if (const auto* item = std::get_if<CustomTopListItem>(&data))
            return topRow(*item);
        // Cannot throw here: the list holds only top items, handled above, and friends.
        const ChatFriendInfo info = std::get<ChatFriendInfo>(data);
        // Stays empty when online status is switched off; otherwise it is looked up once, as the
        // row is built.
        std::optional<ChatUserStatus> status;
        if (showOnlineStatus)
            status = ChatFriendshipModel::instance().statusOf(info.userID);
        auto* row = new CustomListRow(new CustomAvatar(info.userProfile.faceUrl, 28, status),
            CustomISuspensionBeanImpl::nameOf(info), false, this);
        row->setObjectName(QStringLiteral("friend_") + info.userID);
        connect(row, &CustomListRow::tapped, row, [onTap, info] {
            if (onTap)
                onTap(info);
        });
        return row;
    };
    layout->addWidget(new CustomAZListViewContainer(all, builder, true, this));
}

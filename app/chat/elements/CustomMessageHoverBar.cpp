/*
 * Lays out a row of icon buttons for one message and reports which was pressed and where. The
 * constructor takes its entries from items(), and each button carries its entry's id in its object
 * name, by which tap() finds it again. A pointer click and a tap() both end in the tapped signal,
 * and differ only in the position sent.
 */
#include "chat/elements/CustomMessageHoverBar.h"

#include "chat/messages/CustomMessageJson.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/views/ResourceIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

using namespace kolvane::chat;

namespace {
// Knows where the pointer let go, so that the menu can open there.
class HoverItemButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Holds a value only while a mouse release is being handled, so a click from code or the
    // keyboard finds it empty.
    std::optional<QPoint> releasedAt;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // QToolButton emits clicked from inside its own release handler, so the position has to be
        // stored before that call and cleared after it; a value left behind would be used for a
        // later click without a mouse.
        releasedAt = mapTo(window(), event->position().toPoint());
        QToolButton::mouseReleaseEvent(event);
        releasedAt.reset();
    }
};
} // namespace

CustomMessageHoverBar::CustomMessageHoverBar(const ChatMessage& message, QWidget* parent)
    : QWidget(parent)
    , m_items(items(message))
{
    setObjectName(QStringLiteral("hoverBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("hoverBox"));
    box->setProperty("kind", QStringLiteral("card"));
    box->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(box);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    QColor iconColour = ChatThemeModel::instance().theme().weakTextColor;
    // A theme may leave this colour unset; the icons then take the palette's button text colour.
    if (!iconColour.isValid())
        iconColour = palette().color(QPalette::ButtonText);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        auto* button = new HoverItemButton(box);
        button->setObjectName(QStringLiteral("hover_") + item.id);
        button->setIcon(ResourceIcons::icon(item.icon, iconColour));
        button->setIconSize(QSize(14, 14));
        button->setToolTip(item.name);
        button->setAccessibleName(item.name);
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        const QString id = item.id;
        connect(button, &QToolButton::clicked, this, [this, button, id] {
            // Without a mouse release the centre is used: a 22 px button whose corner is at (100,
            // 40) in the window reports (110, 50).
            const QPoint at = button->releasedAt.value_or(button->mapTo(button->window(), button->rect().center()));
            Q_EMIT tapped(id, at);
        });
        line->addWidget(button);
        // Dividers stand only between buttons: three for four items, two for a poll's three.
        if (i + 1 < m_items.size()) {
            auto* divider = new QFrame(box);
            divider->setObjectName(QStringLiteral("hoverDivider"));
            divider->setFrameShape(QFrame::VLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setForegroundRole(QPalette::Mid);
            divider->setFixedSize(1, 22);
            line->addWidget(divider);
        }
    }
}

QList<CustomMessageHoverBar::Item> CustomMessageHoverBar::items(const ChatMessage& message)
{
    QList<Item> list;
    list.append(Item {
        QStringLiteral("reaction"), ChatTranslation::tr(QStringLiteral("表情回应")), ResourceIcons::Name::Smile });
    list.append(
        Item { QStringLiteral("reply"), ChatTranslation::tr(QStringLiteral("回复")), ResourceIcons::Name::Reply });
    if (!isVoteMessage(message))
        list.append(Item {
            QStringLiteral("forward"), ChatTranslation::tr(QStringLiteral("转发")), ResourceIcons::Name::Share });
    list.append(
        Item { QStringLiteral("more"), ChatTranslation::tr(QStringLiteral("更多")), ResourceIcons::Name::More });
    return list;
}

bool CustomMessageHoverBar::isVoteMessage(const ChatMessage& message)
{
    // The cheap tests come first, so that only custom messages with data are parsed.
    if (message.elemType != ElemType::Custom || !message.customElem || message.customElem->data.isEmpty())
        return false;
    const auto json = CustomMessageJson::parseObject(message.customElem->data);
    if (!json)
        return false;
    const auto id = json->find("businessID");
    // The type is tested before the value is read, because get() throws when the field is, say, a
    // number.
    return id != json->end() && id->is_string() && id->get<std::string>() == "group_poll";
}

QStringList CustomMessageHoverBar::itemIds() const
{
    QStringList ids;
    for (const Item& item : m_items)
        ids.append(item.id);
    return ids;
}

void CustomMessageHoverBar::tap(const QString& id)
{
    // An id without a button, such as "forward" on a poll, does nothing.
    if (auto* button = findChild<QToolButton*>(QStringLiteral("hover_") + id))
        button->click();
}

#include "platform/chat/kit/ChatThemeModel.h"

#include <QChildEvent>
#include <QWidget>

namespace kolvane::chat {

ChatThemeModel::ChatThemeModel()
    : m_theme(ChatTheme::defaultTheme())
{
}

ChatThemeModel& ChatThemeModel::instance()
{
    static ChatThemeModel model;
    return model;
}

void ChatThemeModel::resetForTest()
{
    instance().m_theme = ChatTheme::defaultTheme();
    instance().m_chosen = false;
}

void ChatThemeModel::selectBuiltInDarkTheme() { replace(ChatTheme::builtInDarkTheme()); }

void ChatThemeModel::setTheme(const ChatTheme& theme)
{
    m_chosen = true;
    replace(theme.overlaidOn(ChatTheme::defaultTheme()));
}

void ChatThemeModel::replace(const ChatTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    Q_EMIT changed();
}

namespace {
// Follows a ground's widgets as they are polished (fully made, about to
// show), so that words added later, a reaction for instance, read too.
class GroundWordsInk : public QObject {
public:
    GroundWordsInk(const QColor& ink, QObject* parent)
        : QObject(parent)
        , m_ink(ink)
    {
    }

    void take(QWidget* widget, bool ground = false)
    {
        // A widget with colours of its own (a card the style sheet paints)
        // keeps them, and so do the words on it.
        if (widget->testAttribute(Qt::WA_SetPalette) && !ground)
            return;
        QPalette palette = widget->palette();
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
            palette.setColor(role, m_ink);
        widget->setPalette(palette);
        widget->installEventFilter(this);
        for (QObject* child : widget->children()) {
            if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
                take(inner);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            if (child && !child->isWindow())
                take(child);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QColor m_ink;
};
} // namespace

void ChatThemeModel::inkWords(QWidget* ground, const QColor& ink)
{
    if (!ground || !ink.isValid())
        return;
    (new GroundWordsInk(ink, ground))->take(ground, true);
}

} // namespace kolvane::chat

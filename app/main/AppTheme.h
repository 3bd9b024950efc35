#pragma once

// How to style a page and open a dialog
// -------------------------------------
// Colours, fonts and sizes come from one place: the root view's theme, turned
// into the application's palette and ONE application style sheet (below).
// Menus, pop-ups, tool tips and every page follow it, under both appearances.
//
// In a page:
// - Write no colour in a widget's style sheet. A local sheet may set a shape
//   only (radius, padding, margins, font size).
// - Give a widget a kind and let the application style sheet draw it:
//       button->setProperty("kind", "primary");
//   "primary"   the accent button of a form or dialog ("确认", "保存")
//   "secondary" a plain framed button beside it ("取消", "返回")
//   "danger"    a destructive button, or a label that warns
//   "link"      a flat text button or label that reads as a link
//   "card"      a raised surface: dialog content, a tile, a panel
//               (a plain QWidget also needs setAttribute(Qt::WA_StyledBackground))
//   "title"     a heading label
//   "weak"      secondary text (hints, counts, times)
//   "tag"       a small rounded badge label
//   "toolbar"   a bar above a list; its buttons are flat
//   Set the kind before the widget is shown; to change it later, call
//   style()->unpolish(w) and style()->polish(w) after setProperty.
// - Painting by hand: take colours from palette() (Window, Base,
//   AlternateBase, Text, PlaceholderText, Highlight, HighlightedText, Button,
//   ButtonText, Mid, Light, Dark, ToolTipBase, Link) and, for accents, from
//   kolvane::chat::ChatKitCore::instance().theme() (primaryColor,
//   cautionColor, weakTextColor, onlineColor, …).
//
// A dialog: see widgets/DialogManager.h — build the content as a widget of
// kind "card", then `co_await DialogManager::open(this, content)`.

#include "app_export.h"
#include "platform/chat/kit/ChatTheme.h"

#include <QColor>
#include <QPalette>
#include <QString>

// One of the two themes of the run. Both are dark: the client draws its own
// dark ground whatever the desktop looks like; the system appearance only
// chooses the font and whether the navigation pane draws a ground of its own.
class APP_EXPORT AppTheme {
public:
    enum class Appearance { Light, Dark };

    // The theme for the desktop's appearance, made from the kit's colour roles.
    static AppTheme forAppearance(Appearance appearance, const kolvane::chat::ChatTheme& roles);

    Appearance appearance() const { return m_appearance; }
    const kolvane::chat::ChatTheme& roles() const { return m_roles; }
    // Empty: the desktop's own font.
    QString fontFamily() const { return m_fontFamily; }
    bool hasTransparentNavigation() const { return m_transparentNavigation; }

    QColor windowColor() const;
    QColor textColor() const;
    QColor surfaceColor() const;
    QColor accentColor() const;
    QColor weakTextColor() const;
    QColor dangerColor() const;
    QColor successColor() const;
    // The light cards that float over pages (toasts, the notice, the alert).
    QColor paperColor() const;
    QColor inkColor() const;

    QPalette palette() const;
    QString styleSheet() const;

    // Makes this the application's palette, style sheet and font.
    void apply() const;

private:
    Appearance m_appearance = Appearance::Light;
    kolvane::chat::ChatTheme m_roles;
    QString m_fontFamily;
    bool m_transparentNavigation = false;
};

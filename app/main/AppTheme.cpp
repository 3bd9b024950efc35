/*
 * Turns the chat kit's colour roles into the look of the whole application. forAppearance() fixes
 * the roles, the font family and the navigation ground; the colour methods then give each role a
 * meaning and a fallback. palette() and styleSheet() both draw on those methods, so a change to
 * one colour reaches native painting and styled widgets alike. apply() installs the palette, the
 * font and the sheet on the running application.
 */
#include "main/AppTheme.h"

#include <QApplication>
#include <QFont>

using kolvane::chat::ChatTheme;

namespace {
// Blends each channel linearly: a share of 0 gives a, 1 gives b. Adding 0.5 before the cut to int
// rounds to nearest, which holds because the blend stays non-negative for shares from 0 to 1. The
// result is opaque; the alpha of both inputs is dropped.
QColor mix(const QColor& a, const QColor& b, double shareOfB)
{
    const auto channel = [shareOfB](int x, int y) { return int(x + (y - x) * shareOfB + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// A role that was never set is an invalid QColor, which would otherwise read as black without any
// warning.
QColor valid(const QColor& colour, const QColor& fallback) { return colour.isValid() ? colour : fallback; }

// Writes a colour for a Qt style sheet. The hex form carries no alpha, so it serves opaque colours
// only; others become, for example, rgba(255, 255, 255, 20), with alpha on Qt's 0 to 255 scale and
// not as a fraction.
QString css(const QColor& colour)
{
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}
} // namespace

// Both appearances take their colours from the same roles, laid over the kit's built-in dark
// theme. Dark differs only in its font family and in a navigation bar that lets the window show
// through; Light keeps the members' defaults.
AppTheme AppTheme::forAppearance(Appearance appearance, const ChatTheme& roles)
{
    AppTheme theme;
    theme.m_appearance = appearance;
    theme.m_roles = roles.overlaidOn(ChatTheme::builtInDarkTheme());
    if (appearance == Appearance::Dark) {
        theme.m_fontFamily = QStringLiteral("Roboto");
        theme.m_transparentNavigation = true;
    }
    return theme;
}

// The ground is black at 30 % over the chat views' ground: the window is
// opaque here, so the translucent ground is composed once, in advance.
QColor AppTheme::windowColor() const
{
    // With the fallback, each channel goes from 32 to 32 - 32 * 0.3 = 22.4, rounded to 22, giving
    // #161616.
    return mix(valid(m_roles.chatBgColor, QColor(0x20, 0x20, 0x20)), Qt::black, 0.3);
}

QColor AppTheme::textColor() const { return valid(m_roles.chatMessageTextColor, Qt::white); }

QColor AppTheme::surfaceColor() const { return valid(m_roles.selfMessageBgColor, QColor(0x33, 0x33, 0x33)); }

// The chat header's ground is the accent here; the kit's primary colour stands in when that role
// is unset.
QColor AppTheme::accentColor() const { return valid(m_roles.chatHeaderBgColor, m_roles.primaryColor); }

QColor AppTheme::weakTextColor() const { return valid(m_roles.weakTextColor, QColor(0x99, 0x99, 0x99)); }

QColor AppTheme::dangerColor() const { return valid(m_roles.cautionColor, QColor(0xFF, 0x58, 0x4C)); }

QColor AppTheme::successColor() const { return valid(m_roles.onlineColor, QColor(0x4C, 0xAF, 0x50)); }

QColor AppTheme::paperColor() const { return valid(m_roles.whiteColor, Qt::white); }

// Dark grey on the light cards rather than pure black.
QColor AppTheme::inkColor() const { return mix(valid(m_roles.textColor, Qt::black), paperColor(), 0.26); }

// Covers widgets and painting code that read the palette rather than the style sheet. The shades
// are derived from the surface colour by lighter(), which scales brightness in per cent: a grey of
// 51 gives about 60 for buttons, 61 for alternate rows and 81 for Light. A pure black surface
// would stay black in all of them.
QPalette AppTheme::palette() const
{
    const QColor window = windowColor();
    const QColor text = textColor();
    const QColor base = surfaceColor();
    const QColor button = base.lighter(118);
    const QColor accent = accentColor();
    const QColor weak = weakTextColor();

    QPalette p;
    // QPalette keeps a separate set for each group, so every role is written three times; a role
    // set for one group alone would leave the others at their defaults.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? weak : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, base.lighter(120));
        p.setColor(group, QPalette::Text, disabled ? weak : text);
        p.setColor(group, QPalette::PlaceholderText, weak);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? weak : text);
        p.setColor(group, QPalette::BrightText, paperColor());
        // A selection in a disabled widget loses the accent, so it does not look active.
        p.setColor(group, QPalette::Highlight, disabled ? valid(m_roles.desktopMessageInputBgColor, weak) : accent);
        p.setColor(group, QPalette::HighlightedText, paperColor());
        p.setColor(group, QPalette::Light, base.lighter(160));
        p.setColor(group, QPalette::Midlight, base.lighter(130));
        p.setColor(group, QPalette::Mid, valid(m_roles.desktopMessageInputBgColor, QColor(0x7F, 0x7F, 0x7F)));
        p.setColor(group, QPalette::Dark, window.darker(150));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, accent.darker(115));
    }
    return p;
}

// Builds the sheet from sections, each with its own numbering of places: %4 is the accent in the
// menu section but the raised surface in the button section. Check the arg() list under a section
// before reusing a number. The arguments of one call are filled in together, so inserted text is
// not scanned for places again.
QString AppTheme::styleSheet() const
{
    const QString window = css(windowColor());
    const QString text = css(textColor());
    const QString surface = css(surfaceColor());
    const QString raised = css(surfaceColor().lighter(118));
    const QString accent = css(accentColor());
    const QString accentHover = css(accentColor().lighter(112));
    const QString onAccent = css(paperColor());
    const QString weak = css(weakTextColor());
    const QString line = css(valid(m_roles.desktopMessageInputBgColor, QColor(0x7F, 0x7F, 0x7F)));
    const QString danger = css(dangerColor());
    const QString success = css(successColor());
    const QString paper = css(paperColor());
    const QString ink = css(inkColor());
    const QString noticePaper = css(paperColor().darker(107));
    // These overlays are the text colour at low alpha, so they lighten a dark ground and darken a
    // light one when the text contrasts with it: 20 of 255 is about 8 %, 36 about 14 % and 40
    // about 16 %.
    const QString hover = css(withAlpha(textColor(), 20));
    const QString selected = css(withAlpha(textColor(), 36));
    const QString divider = css(withAlpha(textColor(), 40));
    // The tint is black at about 16 %, laid over whatever the bar stands on.
    const QString navigationGround
        = m_transparentNavigation ? QStringLiteral("transparent") : css(withAlpha(QColor(Qt::black), 40));

    QString sheet;
    // Plain widgets that open windows of their own.
    sheet += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }"
                            "QMenu::item { padding: 0 24px; min-height: 44px; background: transparent; }"
                            "QMenu::item:selected { background: %4; color: %5; }"
                            "QMenu::item:disabled { color: %6; }"
                            "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }"
                            "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }")
                 .arg(surface, text, line, accent, onAccent, weak);
    // The combo box's drop-down list is a view of its own and needs its colours repeated here.
    // Character 8226 is the bullet shown for hidden password input.
    sheet += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox {"
                            " background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                            " selection-background-color: %4; selection-color: %5; }"
                            "QLineEdit, QSpinBox, QComboBox { padding: 0 10px; min-height: 28px; }"
                            "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus,"
                            " QComboBox:focus { border: 2px solid %4; }"
                            "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %6; }"
                            "QLineEdit { lineedit-password-character: 8226; }"
                            "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                            " selection-background-color: %4; selection-color: %5; }")
                 .arg(surface, text, line, accent, onAccent, weak);
    sheet += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; max-height: 6px; }"
                            "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                 .arg(raised, accent);

    // The kinds a page gives its widgets.
    sheet += QStringLiteral(
        "QPushButton[kind=\"primary\"] { background: %1; color: %2; border: none; border-radius: 4px;"
        " padding: 6px 16px; min-height: 20px; }"
        "QPushButton[kind=\"primary\"]:hover { background: %3; }"
        "QToolButton[kind=\"primary\"] { background: %1; color: %2; border: none; border-radius: 4px; }"
        "QToolButton[kind=\"primary\"]:hover { background: %3; }"
        "QPushButton[kind=\"primary\"]:disabled { background: %4; color: %5; }"
        "QPushButton[kind=\"secondary\"] { background: %4; color: %6; border: 1px solid %7; border-radius: 4px;"
        " padding: 6px 16px; min-height: 20px; }"
        "QPushButton[kind=\"secondary\"]:hover { border-color: %1; }"
        "QPushButton[kind=\"secondary\"]:disabled { color: %5; }"
        "QPushButton[kind=\"danger\"] { background: %8; color: %2; border: none; border-radius: 4px;"
        " padding: 6px 16px; min-height: 20px; }"
        "QPushButton[kind=\"danger\"]:disabled { background: %4; color: %5; }"
        "QLabel[kind=\"danger\"] { color: %8; }"
        "QPushButton[kind=\"link\"], QToolButton[kind=\"link\"] { background: transparent; color: %1; border: none;"
        " padding: 0; }"
        "QPushButton[kind=\"link\"]:hover, QToolButton[kind=\"link\"]:hover { color: %3; }"
        "QPushButton[kind=\"link\"]:disabled, QToolButton[kind=\"link\"]:disabled { color: %5; }"
        "QLabel[kind=\"link\"] { color: %1; }")
                 .arg(accent, onAccent, accentHover, raised, weak, text, line, danger);
    // The star matches a widget of any class by its kind property. Qt evaluates such properties
    // when a widget is polished, so one whose kind changes later must be polished again before it
    // changes its look. Tags and notices use the accent at 60 of 255, about 24 %, as a tint behind
    // normal text.
    sheet += QStringLiteral(
        "*[kind=\"card\"] { background: %1; color: %2; border-radius: 8px; }"
        "QLabel[kind=\"title\"] { color: %2; font-size: 18px; font-weight: bold; }"
        "QLabel[kind=\"weak\"] { color: %3; }"
        "QLabel[kind=\"tag\"] { background: %4; color: %5; border-radius: 4px; padding: 2px 8px; font-size: 12px; }"
        "*[kind=\"notice\"] { background: %4; border-radius: 6px; }"
        "*[kind=\"notice\"] QLabel { color: %5; font-size: 13px; }"
        "*[kind=\"toolbar\"] { background: %6; border-bottom: 1px solid %7; }"
        "*[kind=\"toolbar\"] QPushButton, *[kind=\"toolbar\"] QToolButton { background: transparent; color: %2;"
        " border: none; border-radius: 4px; padding: 4px 10px; }"
        "*[kind=\"toolbar\"] QPushButton:hover, *[kind=\"toolbar\"] QToolButton:hover { background: %8; }"
        "*[kind=\"toolbar\"] QPushButton:disabled, *[kind=\"toolbar\"] QToolButton:disabled { color: %3; }")
                 .arg(surface, text, weak, css(withAlpha(accentColor(), 60)), text, window, divider, hover);

    // The client's own overlays and frames.
    sheet += QStringLiteral("#toast { background: %1; border: 1px solid %2; border-radius: 8px; }"
                            "#toastText { color: %3; font-size: 14px; }"
                            "#toastIcon { color: %1; border-radius: 11px; font-weight: bold; }"
                            "#toast[tone=\"error\"] #toastIcon { background: %4; }"
                            "#toast[tone=\"success\"] #toastIcon { background: %5; }"
                            "#toast[tone=\"error\"] #toastAction { color: %4; }"
                            "#toast[tone=\"success\"] #toastAction { color: %5; }"
                            "#noticeCard { background: %6; border-radius: 10px; }"
                            "#noticeTitle { color: %3; font-size: 16pt; font-weight: 900; }"
                            "#noticeMessage { color: %3; font-size: 14pt; font-weight: 300; }"
                            "#simpleAlert { background: %1; border-radius: 8px; }"
                            "#simpleAlert QLabel { color: %7; font-size: 12pt; }"
                            "#chatToast { color: %1; background: %8; border-radius: 25px; padding: 14px 24px; }")
                 .arg(paper, css(withAlpha(QColor(Qt::black), 30)), ink, danger, success, noticePaper,
                     css(valid(m_roles.textColor, Qt::black)), css(withAlpha(QColor(Qt::black), 115)));
    // The selected rule must stay after the hover rule: both are equally specific, so the later
    // one wins and a selected entry keeps its ground under the pointer.
    sheet
        += QStringLiteral("#sideBar { background: %1; }"
                          "#sideBar QPushButton { color: %2; background: transparent; border: none; border-radius: 4px;"
                          "  text-align: left; padding: 7px 10px; font-size: 14px; }"
                          "#sideBar QPushButton:hover { background: %3; }"
                          "#sideBar QPushButton[selected=\"true\"] { background: %4; border-left: 3px solid %5; }"
                          "#sideBarDivider { color: %6; }"
                          "#footerName { color: %2; font-size: 14px; }"
                          "#gearButton { color: %2; font-size: 16px; }")
               .arg(navigationGround, text, hover, selected, accent, divider);
    return sheet;
}

void AppTheme::apply() const
{
    // The desktop's font as it was before any theme, for the light appearance.
    static const QFont desktopFont = QApplication::font();
    QApplication::setPalette(palette());
    // Starting from the desktop font and not the current one lets a change from dark to light drop
    // Roboto, while size and weight stay the desktop's.
    QFont font = desktopFont;
    if (!m_fontFamily.isEmpty())
        font.setFamilies({ m_fontFamily });
    QApplication::setFont(font);
    // The call replaces the application's whole sheet, so styleSheet() has to return every rule
    // each time.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(styleSheet());
}

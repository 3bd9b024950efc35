#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>

// The menu that has popped up, if any.
inline QMenu* openPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// A menu's entries as the user reads them: "—" for a separator, "✓" before a ticked one.
inline QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("—") : (a->isChecked() ? "✓" : "") + a->text());
    return texts;
}

inline QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The frame of the chat's short questions and refusals, shown with
// DialogManager over the whole window: its text as plain text, and its
// buttons in a row at the right below it.
struct ChatQuestionCard {
    ChatQuestionCard(const QString& name, const QString& text, const QString& textName);

    // A button at the end of the row; `kind` styles it (primary, danger).
    QPushButton* addButton(const QString& label, const QString& name, const QString& kind);

    QWidget* content = nullptr;
    QLabel* text = nullptr;

private:
    QHBoxLayout* m_buttons = nullptr;
};

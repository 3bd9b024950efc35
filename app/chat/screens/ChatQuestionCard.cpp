/*
 * Builds a card with a message above a row of buttons that callers append one by one. The card
 * widget has no parent and the struct never deletes it, so whoever shows it must take ownership.
 */
#include "chat/screens/ChatQuestionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

ChatQuestionCard::ChatQuestionCard(const QString& name, const QString& message, const QString& textName)
    : content(new QWidget)
{
    content->setObjectName(name);
    content->setProperty("kind", QStringLiteral("card"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setMinimumWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(16);
    text = new QLabel(message, content);
    text->setObjectName(textName);
    // Keeps Qt from rendering markup that a message may contain; the default format detects rich
    // text.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    m_buttons = new QHBoxLayout;
    // The stretch comes before the buttons and so pushes them to the right; later buttons join
    // after it.
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

QPushButton* ChatQuestionCard::addButton(const QString& label, const QString& name, const QString& kind)
{
    auto* button = new QPushButton(label, content);
    button->setObjectName(name);
    button->setProperty("kind", kind);
    button->setCursor(Qt::PointingHandCursor);
    m_buttons->addWidget(button);
    return button;
}

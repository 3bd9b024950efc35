/*
 * Puts a message on a card as selectable rich text, with no button and no signal of its own, so
 * closing it is left to its holder.
 */
#include "widgets/dialogManager/SimpleAlert.h"

#include <QLabel>
#include <QVBoxLayout>

SimpleAlert::SimpleAlert(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("simpleAlert"));
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(420);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setTextFormat(Qt::RichText);
    // Escaped first, so only the <br> tags added afterwards act as markup.
    text->setText(QStringLiteral("<div style=\"line-height:150%;\">%1</div>")
                      .arg(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    text->setWordWrap(true);
    // An alert may name a path or a figure to copy.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(text);
}

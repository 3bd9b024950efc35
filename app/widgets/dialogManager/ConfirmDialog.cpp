/*
 * Builds the card once from its arguments: the message as escaped rich text, and below it one or
 * two buttons that report through answered(). A forced card has no button that emits
 * answered(false), so true is the only answer its buttons can give. Closing the card is up to the
 * receiver of the signal.
 */
#include "widgets/dialogManager/ConfirmDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString& message, bool isForced, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isForced(isForced)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", "card");
    setMinimumWidth(280);
    setMaximumWidth(420);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("dialogText"));
    // Rich text is needed for the line height set in the div below.
    text->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are put in; the other way round the <br> tags would be
    // escaped too and show as text. "a<b", newline, "c" becomes "a&lt;b<br>c".
    text->setText(QStringLiteral("<div style=\"line-height:150%;\">%1</div>")
                      .arg(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    text->setStyleSheet(QStringLiteral("QLabel { font-size: 14pt; }"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    if (!isForced) {
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setProperty("kind", "secondary");
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT answered(false); });
        buttons->addWidget(cancel);
    }
    // Added in both cases: it pushes the confirm button to the right end, whether or not a cancel
    // button stands at the left.
    buttons->addStretch();
    auto* confirm = new QPushButton(QStringLiteral("确认"), this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setProperty("kind", "primary");
    confirm->setCursor(Qt::PointingHandCursor);
    connect(confirm, &QPushButton::clicked, this, [this] { Q_EMIT answered(true); });
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(16);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

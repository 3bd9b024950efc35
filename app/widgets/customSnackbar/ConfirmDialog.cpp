/*
 * Lays the message over two buttons and turns their clicks into one signal, answered(false) for
 * the left and answered(true) for the right. The widget does not hide or delete itself on a click;
 * that is left to whoever receives the signal.
 */
#include "widgets/customSnackbar/ConfirmDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace customSnackbar {

ConfirmDialog::ConfirmDialog(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("contentDialog"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", "card");
    setStyleSheet(QStringLiteral("QLabel { font-size: 14px; } QPushButton { min-height: 30px; font-size: 14px; }"));
    setMaximumWidth(MaxWidth);

    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("dialogText"));
    // Markup in the message is shown as typed: "<b>" stays three visible characters.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);

    auto* back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("kind", "secondary");
    connect(back, &QPushButton::clicked, this, [this] { Q_EMIT answered(false); });
    auto* confirm = new QPushButton(QStringLiteral("确认"), this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setProperty("kind", "primary");
    connect(confirm, &QPushButton::clicked, this, [this] { Q_EMIT answered(true); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Equal stretch shares the row evenly: at the full 368 width, 320 remain inside the margins,
    // and less the gap of 8 each button gets 156.
    buttons->addWidget(back, 1);
    buttons->addWidget(confirm, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

} // namespace customSnackbar

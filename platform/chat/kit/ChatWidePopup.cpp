/*
 * Builds a dialog around a given widget and runs a handler when it is submitted. The constructor
 * lays out title, content and buttons, and sizes the dialog from the window behind it. The submit
 * button and outside callers share submit(), which closes the dialog before it calls the handler.
 */
#include "platform/chat/kit/ChatWidePopup.h"

#include "platform/chat/kit/ChatTranslation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvane::chat {

ChatWidePopup::ChatWidePopup(QWidget* over, const QString& title, QWidget* content, const QString& submitLabel,
    double widthShare, double heightShare)
    : QDialog(over ? over->window() : nullptr)
{
    setObjectName(QStringLiteral("widePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("popupTitle"));
    // Markup in a title is shown as typed.
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("kind", QStringLiteral("title"));
    column->addWidget(heading);
    // The dialog owns the content from here on and destroys it with itself; `content` must not be
    // null.
    content->setParent(this);
    column->addWidget(content, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(ChatTranslation::tr(QStringLiteral("取消")), this);
    cancel->setObjectName(QStringLiteral("popupCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_submit = new QPushButton(submitLabel, this);
    m_submit->setObjectName(QStringLiteral("popupSubmit"));
    m_submit->setProperty("kind", QStringLiteral("primary"));
    connect(m_submit, &QPushButton::clicked, this, &ChatWidePopup::submit);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);
    // A share of 0.5 of a 1200 px wide window gives 600 px. Without `over` no size is set here.
    if (QWidget* window = over ? over->window() : nullptr)
        resize(int(window->width() * widthShare), int(window->height() * heightShare));
}

void ChatWidePopup::submit()
{
    // submit() can be called without the button, so the disabled state has to be checked here too.
    if (!m_submit->isEnabled())
        return;
    // Closing marks the dialog for deletion, so the handler runs from a local copy and not from
    // the member.
    const auto handler = m_onSubmit;
    accept();
    if (handler)
        handler();
}

} // namespace kolvane::chat

/*
 * Recognises the customer-service desk's messages and builds the widgets that show them. The
 * predicates rest on one step, which checks the custom element, parses its JSON and yields the
 * "type" string, or nothing; a notice becomes a centred label, and what is not a notice becomes a
 * card. No state is kept between calls, so each call parses the message data afresh.
 */
#include "platform/chat/kit/ChatCustomerService.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/json/JsonText.h"

#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace kolvane::chat {

namespace {
using Json = nlohmann::ordered_json;

// The desk's "type", or nothing for any other message.
std::optional<std::string> deskType(const ChatMessage& message)
{
    // The element pointer is tested here because the next step reads through it.
    if (message.elemType != ElemType::Custom || !message.customElem)
        return std::nullopt;
    const QByteArray data = message.customElem->data.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is applied before parsing: 65,536 bytes
    // are still read, one more and the message is no desk message.
    if (data.isEmpty() || data.size() > 64 * 1024)
        return std::nullopt;
    const Json json = JsonText::read<Json>(data).value_or(Json());
    if (!json.is_object() || json.value("src", Json()) != "customer_service")
        return std::nullopt;
    const Json type = json.value("type", Json());
    // A number or a missing key ends here, since get<std::string>() throws on a value that is not
    // a string.
    if (!type.is_string())
        return std::nullopt;
    return type.get<std::string>();
}

// Needs customElem to be set, as it is read without a test. A missing key or a value that is not a
// string gives an empty text.
QString textOf(const ChatMessage& message, const char* key)
{
    const Json json = JsonText::read<Json>(message.customElem->data).value_or(Json());
    const Json value = json.is_object() ? json.value(key, Json()) : Json();
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}
} // namespace

bool ChatCustomerService::isCustomerServiceMessage(const ChatMessage& message)
{
    const auto type = deskType(message);
    return type && (*type == "typing" || *type == "card" || *type == "notice");
}

// An empty optional equals no string, so a message that is not the desk's gives false.
bool ChatCustomerService::isTypingMessage(const ChatMessage& message) { return deskType(message) == "typing"; }

bool ChatCustomerService::isRowMessage(const ChatMessage& message) { return deskType(message) == "notice"; }

bool ChatCustomerService::isInvisible(const ChatMessage& message) { return isTypingMessage(message); }

QWidget* ChatCustomerService::messageView(
    const ChatMessage& message, bool blink, std::function<void(const QString&)> send, QWidget* parent)
{
    Q_UNUSED(send);
    const ChatTheme& theme = ChatThemeModel::instance().theme();
    if (isRowMessage(message)) {
        auto* notice = new QLabel(textOf(message, "text"), parent);
        notice->setObjectName(QStringLiteral("deskNotice"));
        // Plain text keeps QLabel from reading tags in the message as rich text.
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setContentsMargins(0, 10, 0, 10);
        notice->setProperty("kind", QStringLiteral("weak"));
        return notice;
    }
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("deskCard"));
    card->setMaximumWidth(260);
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, blink ? theme.cautionColor : theme.othersMessageBgColor);
    // The card's words in the chat's message colour, which its background is
    // chosen for; the application's text colour may be the background's own.
    palette.setColor(QPalette::WindowText, theme.chatMessageTextColor);
    card->setPalette(palette);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(textOf(message, "title"), card);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(textOf(message, "text"), card);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    ChatThemeModel::inkWords(card, theme.chatMessageTextColor);
    return card;
}

} // namespace kolvane::chat

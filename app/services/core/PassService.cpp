/*
 * Puts the request for a text-message code behind a puzzle and reduces the server's reply to a
 * bool, sending the text of a failure to the user through ServiceNotifier.
 */
#include "services/core/PassService.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/json/JsonText.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"

#include <QPointer>
#include <QWidget>

namespace {
nlohmann::ordered_json phoneBody(const QString& phone)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["phone"] = phone.toStdString();
    return body;
}
} // namespace

QCoro::Task<bool> PassService::sendCode(QWidget* context, QString phone)
{
    const std::optional<bool> solved = co_await ServiceNotifier::ask(context, ServiceNotifier::Question::Puzzle);
    // No answer, as with a closed dialog or no display, counts as unsolved.
    if (!solved.value_or(false))
        co_return false;
    co_return co_await _sendCode(phone, context);
}

QCoro::Task<bool> PassService::_sendCode(QString phone, QWidget* context)
{
    // The view may be destroyed while the request is awaited; the pointer then turns null and the
    // error notice is dropped.
    QPointer<QWidget> page(context);
    HttpsClient client;
    const std::optional<ResponseEnvelope> reply
        = ResponseEnvelope::read(co_await client.post(SendCodePath, phoneBody(phone)));
    // An accepted envelope is not enough: its data must also read as 0.
    if (reply && reply->ok() && JsonText::integer<qint64>(reply->data) == 0)
        co_return true;
    if (page)
        ServiceNotifier::notify(
            page, ServiceNotifier::Kind::Error, reply ? reply->message : ResponseEnvelope::NoReplyMessage);
    co_return false;
}

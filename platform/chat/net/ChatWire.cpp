/*
 * Translates between JSON text and ChatWireFrame. The reader decides the kind by the keys present,
 * testing "event", then "op", then "code", and returns nothing when a required key is missing or
 * has the wrong type. The three writers build objects that the reader accepts.
 */
#include "platform/chat/net/ChatWire.h"

#include "platform/json/JsonText.h"

namespace kolvane::chat {

namespace {
std::string utf8(const QString& text) { return text.toStdString(); }
} // namespace

std::optional<ChatWireFrame> ChatWire::read(const QString& text)
{
    const std::optional<ordered_json> read = JsonText::read(text);
    if (!read || !read->is_object())
        return std::nullopt;
    const ordered_json& parsed = *read;
    ChatWireFrame frame;
    const auto data = parsed.find("data");
    const auto event = parsed.find("event");
    // "event" is tested first, so a frame that has it is an event even if it also carries an id.
    // An event needs no id.
    if (event != parsed.end()) {
        if (!event->is_string())
            return std::nullopt;
        frame.kind = ChatWireFrame::Kind::Event;
        frame.name = QString::fromStdString(event->get<std::string>());
        // Missing event data becomes an empty object, whereas a missing answer payload below
        // becomes null.
        frame.payload = data == parsed.end() ? ordered_json::object() : *data;
        return frame;
    }
    // Numbers that do not fit are malformed: read through the parser's own
    // conversion, a code of 2^32 would come out 0, a success.
    const auto id = parsed.find("id");
    const std::optional<qint64> idValue = id == parsed.end() ? std::nullopt : JsonText::integer<qint64>(*id);
    if (!idValue)
        return std::nullopt;
    frame.id = *idValue;
    const auto op = parsed.find("op");
    // An "op" makes it a request even when a "code" is there too. Arguments may be absent but must
    // otherwise be an object.
    if (op != parsed.end()) {
        const auto args = parsed.find("args");
        if (!op->is_string() || (args != parsed.end() && !args->is_object()))
            return std::nullopt;
        frame.kind = ChatWireFrame::Kind::Request;
        frame.name = QString::fromStdString(op->get<std::string>());
        frame.payload = args == parsed.end() ? ordered_json::object() : *args;
        return frame;
    }
    const auto code = parsed.find("code");
    const std::optional<int> codeValue = code == parsed.end() ? std::nullopt : JsonText::integer<int>(*code);
    if (!codeValue)
        return std::nullopt;
    frame.kind = ChatWireFrame::Kind::Answer;
    frame.code = *codeValue;
    const auto desc = parsed.find("desc");
    // The description is optional: one that is not a string is passed over and desc stays empty,
    // without losing the answer.
    if (desc != parsed.end() && desc->is_string())
        frame.desc = QString::fromStdString(desc->get<std::string>());
    frame.payload = data == parsed.end() ? ordered_json() : *data;
    return frame;
}

QString ChatWire::request(qint64 id, const QString& op, const ordered_json& args)
{
    ordered_json frame = ordered_json::object();
    frame["id"] = id;
    frame["op"] = utf8(op);
    // Anything but an object, such as null, is sent as {}, because read() rejects a request with
    // other arguments.
    frame["args"] = args.is_object() ? args : ordered_json::object();
    return QString::fromStdString(frame.dump());
}

// The id must be that of the request being answered, as it is what pairs the two. Null data is
// written as "data": null.
QString ChatWire::answer(qint64 id, int code, const QString& desc, const ordered_json& data)
{
    ordered_json frame = ordered_json::object();
    frame["id"] = id;
    frame["code"] = code;
    frame["desc"] = utf8(desc);
    frame["data"] = data;
    return QString::fromStdString(frame.dump());
}

QString ChatWire::event(const QString& name, const ordered_json& data)
{
    ordered_json frame = ordered_json::object();
    frame["event"] = utf8(name);
    frame["data"] = data;
    return QString::fromStdString(frame.dump());
}

} // namespace kolvane::chat

#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace kolvane::chat {

// Every asynchronous answer of the chat client: code 0 is success, anything else
// comes with a description and default data.
template <class T = std::monostate>
struct ChatResult {
    int code = 0;
    QString desc;
    T data {};

    bool ok() const { return code == 0; }
    static ChatResult success(T value = {}) { return ChatResult { 0, {}, std::move(value) }; }
    static ChatResult failure(int c, QString d) { return ChatResult { c, std::move(d), {} }; }
    template <class U>
    static ChatResult failureOf(const ChatResult<U>& other) { return ChatResult { other.code, other.desc, {} }; }
};

} // namespace kolvane::chat

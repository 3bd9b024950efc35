#pragma once

#include "models/order/OrderReplyTable.h"

#include <QString>

#include <nlohmann/json.hpp>

// A typed order reply: the envelope with its "data" read as D (a record or a
// list of records). Every key required, "exdata" absent or null; JsonReadError
// otherwise, and no part of a malformed reply is kept.
template <class D> struct OrderReply {
    qint64 code = 0;
    D data {};
    QString message;
    qint64 time = 0;
    QString token;

    static OrderReply fromJson(const nlohmann::ordered_json& json) { return orderReplyTable<OrderReply>().read(json); }
    // The six keys in order, "exdata" as null.
    nlohmann::ordered_json toJson() const { return orderReplyTable<OrderReply>().write(*this); }
};

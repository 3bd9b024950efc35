#pragma once

#include "models/common/StrictEnvelope.h"

#include <QString>

#include <nlohmann/json.hpp>

// A content call's reply: the envelope with its "data" read as D (a record or
// a list of records). Every key required and of its kind, "exdata" absent or
// null; one bad key anywhere, down to the last nested record, leaves no
// record at all (JsonReadError).
template <class D> struct ContentReply {
    qint64 code = 0;
    D data {};
    QString message;
    qint64 time = 0;
    QString token;

    static ContentReply fromJson(const nlohmann::ordered_json& json)
    {
        return strictEnvelopeTable<ContentReply, ExdataRule::AbsentOrNull>().read(json);
    }
    // The six keys in order, "exdata" as null.
    nlohmann::ordered_json toJson() const
    {
        return strictEnvelopeTable<ContentReply, ExdataRule::AbsentOrNull>().write(*this);
    }

    bool operator==(const ContentReply&) const = default;
};

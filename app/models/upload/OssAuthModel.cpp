/*
 * Converts the credentials reply to and from JSON through one table of entries. Plain keys bind
 * straight to a member, while "exdata" and "token" bring their own read and write functions
 * because null is a legal value for them.
 */
#include "models/upload/OssAuthModel.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<OssAuthModel>& ossAuthModelTable()
{
    using T = JsonRecord<OssAuthModel>;
    static const T t {
        T::required("code", &OssAuthModel::code), T::required("data", &OssAuthModel::data),
        T::custom(
            "exdata",
            [](const Json& value, OssAuthModel&, bool present) {
                // `present` tells a missing key from an explicit null, and just the null passes.
                // Nothing is stored.
                if (!present || !value.is_null())
                    throw JsonReadError("\"exdata\" is missing or not null");
            },
            [](const OssAuthModel&) { return Json(nullptr); }),
        T::required("message", &OssAuthModel::message), T::required("time", &OssAuthModel::time),
        T::custom(
            "token",
            [](const Json& value, OssAuthModel& record, bool present) {
                if (!present || !(value.is_null() || value.is_string()))
                    throw JsonReadError("\"token\" is missing or not a text or null");
                // A null leaves the optional as it was, empty in a fresh record. An empty text
                // does set it, so "" is written back as "" and not as null.
                if (value.is_string())
                    record.token = QString::fromStdString(value.get<std::string>());
            },
            [](const OssAuthModel& record) { return record.token ? Json(record.token->toStdString()) : Json(nullptr); })
    };
    return t;
}
} // namespace

OssAuthModel OssAuthModel::fromJson(const Json& json) { return ossAuthModelTable().read(json); }

Json OssAuthModel::toJson() const { return ossAuthModelTable().write(*this); }

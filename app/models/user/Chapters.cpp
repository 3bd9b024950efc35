#include "models/user/Chapters.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

Chapters Chapters::fromJson(const Json& json)
{
    Chapters c;
    c.id = JsonFields::requireInteger(json, "id");
    c.title = JsonFields::requireText(json, "title");
    return c;
}

Json Chapters::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title.toStdString();
    return j;
}

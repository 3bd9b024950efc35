/*
 * Reads and writes one chapter through a two-entry static table.
 */
#include "models/user/Chapters.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using ChaptersRecord = JsonRecord<Chapters>;
const ChaptersRecord& chaptersTable()
{
    // A chapter without a title is refused, while one whose title is an empty text still has the
    // key.
    static const ChaptersRecord t { ChaptersRecord::required("id", &Chapters::id),
        ChaptersRecord::required("title", &Chapters::title) };
    return t;
}
} // namespace

Chapters Chapters::fromJson(const Json& json) { return chaptersTable().read(json); }

Json Chapters::toJson() const { return chaptersTable().write(*this); }

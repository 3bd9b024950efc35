/*
 * Reads and writes refined pictures through one key table, whose single custom entry exists
 * because the chosen mark lives in a shared observable object, not in a plain field.
 */
#include "models/order/RefinedPicListData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<RefinedPicListData>& refinedPicListDataTable()
{
    using R = RefinedPicListData;
    using T = JsonRecord<R>;
    static const T t {
        T::required("id", &R::id),
        T::required("name", &R::name),
        T::required("size", &R::size),
        T::required("createtime", &R::createtime),
        T::required("updatetime", &R::updatetime),
        T::required("url", &R::url),
        T::required("compressed_img_url", &R::compressedImgUrl),
        T::required("contrast_img_url", &R::contrastImgUrl),
        T::custom(
            "is_multi_chosen",
            [](const Json& value, R& r, bool) {
                qint64 chosen = 0;
                if (!value.is_null()) {
                    const std::optional<qint64> v = jsonrecord::Value<qint64>::read(value);
                    // Null never gets here and leaves 0, while a 2 gives 2. A value that does not
                    // read as a qint64 must end in fail, as v is dereferenced next.
                    if (!v)
                        jsonrecord::fail("is_multi_chosen", jsonrecord::Value<qint64>::kind);
                    chosen = *v;
                }
                // A new object is made, not the old one set: copies of a record share theirs, so
                // setting it in place would change them too.
                r.isMultiChosen = std::make_shared<ObservableInt>(chosen);
            },
            [](const R& r) { return Json(r.isMultiChosen ? r.isMultiChosen->value() : 0); }),
        T::required("enable_display", &R::enableDisplay),
        T::required("is_life_photo", &R::isLifePhoto),
    };
    return t;
}
} // namespace

RefinedPicListData RefinedPicListData::fromJson(const Json& json) { return refinedPicListDataTable().read(json); }

Json RefinedPicListData::toJson() const { return refinedPicListDataTable().write(*this); }

#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace kolvane::drive {

// What one drive request came to. `errorNumber` is the drive's "errno" when
// the drive refused (or -1 when no readable reply came); `error` never holds
// the access token. `cancelled`: the request was stopped (or never sent)
// because its work was cancelled.
struct DriveReply {
    bool ok = false;
    bool cancelled = false;
    qint64 errorNumber = -1;
    QString error;
    nlohmann::ordered_json body;

    static DriveReply failure(QString error, qint64 errorNumber = -1)
    {
        DriveReply r;
        r.error = std::move(error);
        r.errorNumber = errorNumber;
        return r;
    }
};

} // namespace kolvane::drive

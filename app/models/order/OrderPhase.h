#pragma once

#include "app_export.h"

#include <optional>

// The four phase numbers the client moves an order through. The numbers
// belong to the platform; the client only ever sets both parties' phase to
// the same value, and never anything but 6, 7 or 8.
class APP_EXPORT OrderPhase {
public:
    static constexpr int Shot = 5; // originals are expected
    static constexpr int Choosing = 6; // the buyer picks pictures to refine
    static constexpr int Refining = 7; // the seller refines them
    static constexpr int Refined = 8; // the last phase the client sets

    // What the drive shows of an order when its phase is checked.
    struct Contents {
        bool hasUnprocessedOriginals = false;
        bool hasPicturesToRefine = false;
        bool hasRefinedPictures = false;
    };

    // The phase to move to, from the buyer's phase as read and the order's
    // pictures; nothing when the order stays where it is.
    static std::optional<int> next(int buyerPhase, const Contents& contents);
    // After an uploaded original has been recorded: 6 from seller phase 5.
    static std::optional<int> afterOriginalRecorded(int sellerPhase);
    // After a refined picture has been uploaded: 8 from seller phase 7.
    static std::optional<int> afterRefinedUploaded(int sellerPhase);
};

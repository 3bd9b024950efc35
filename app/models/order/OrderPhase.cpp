/*
 * Picks an order's next phase from its current one and, in next, from what its pictures show; no
 * state is kept.
 */
#include "models/order/OrderPhase.h"

std::optional<int> OrderPhase::next(int buyerPhase, const Contents& contents)
{
    if (buyerPhase == Shot && contents.hasUnprocessedOriginals)
        return Choosing;
    if (buyerPhase == Choosing && contents.hasPicturesToRefine)
        return Refining;
    if (buyerPhase == Refining && contents.hasRefinedPictures)
        return Refined;
    // Buyer phase 6 with only hasRefinedPictures set matches no test and ends here: no phase is
    // skipped.
    return std::nullopt;
}

std::optional<int> OrderPhase::afterOriginalRecorded(int sellerPhase)
{
    return sellerPhase == Shot ? std::optional<int>(Choosing) : std::nullopt;
}

std::optional<int> OrderPhase::afterRefinedUploaded(int sellerPhase)
{
    return sellerPhase == Refining ? std::optional<int>(Refined) : std::nullopt;
}

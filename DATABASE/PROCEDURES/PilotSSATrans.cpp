/*
 * Deep-copies leg and transition lists, appending to what the target already holds, so that source
 * and target share no leg.
 */
#include "DATABASE/PROCEDURES/PilotSSATrans.h"

#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"

void AppendLegCopies(const CPilotLegList& source, CPilotLegList& target)
{
    // The two lists must be different objects, because push_back may invalidate the iterators of
    // this loop.
    for (const auto& leg : source) {
        // A copy made as the base class would lose the approach leg's own fields.
        if (const auto* appr = dynamic_cast<const CPilotApproachLegObject*>(leg.get())) {
            auto copy = std::make_unique<CPilotApproachLegObject>();
            copy->Assign(*appr);
            target.push_back(std::move(copy));
        } else {
            auto copy = std::make_unique<CPilotSSALegObject>();
            copy->Assign(*leg);
            target.push_back(std::move(copy));
        }
    }
}

void AppendTransCopies(const CPilotTransList& source, CPilotTransList& target)
{
    for (const auto& trans : source) {
        auto copy = std::make_unique<CPilotSSATrans>();
        copy->ident = trans->ident;
        AppendLegCopies(trans->legs, copy->legs);
        target.push_back(std::move(copy));
    }
}

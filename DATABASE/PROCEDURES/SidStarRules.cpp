/*
 * Holds the editing rules for the legs and transitions of a SID or STAR. The functions keep no
 * state: they work on the row, list or record passed in, and only the removal of empty transitions
 * changes its argument. Choosing a segment and offering leg types both depend on the row where the
 * new leg goes. Transition searches ignore case, while the name test on a stored record does not.
 */
#include "DATABASE/PROCEDURES/SidStarRules.h"

#include <cctype>

#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"

namespace {
using S = ESidStarSeg;

SSegmentChoice Direct(S seg, bool atEnd)
{
    SSegmentChoice c;
    c.direct = seg;
    c.directAtEnd = atEnd;
    return c;
}

// r, c, e: 0 disabled, 1 at the end, 2 before the selected leg.
SSegmentChoice Dialog(int r, int c, int e)
{
    SSegmentChoice choice;
    choice.dialog = true;
    const int v[3] = {r, c, e};
    for (int i = 0; i < 3; ++i) {
        choice.offer[i] = v[i] != 0;
        choice.atEnd[i] = v[i] == 1;
    }
    return choice;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Only a segment boundary is ambiguous, so a row with index above 0 takes the new leg directly
// before it. The cases are worked out in flying order and the dialog lambda swaps runway and
// enroute for a STAR. With a STAR's first common leg selected, dialog(1, 2, 0) becomes Dialog(0,
// 2, 1): no runway choice, common before the leg, enroute at its end.
SSegmentChoice ChooseInsertSegment(bool sid, S selected, int index, S above)
{
    if (selected != S::none && index > 0)
        return Direct(selected, false);
    // The segment flown first, the one flown last.
    const S first = sid ? S::runway : S::enroute;
    const S last = sid ? S::enroute : S::runway;
    // Dialog choices as (first, common, last) mapped to (runway, common, enroute).
    const auto dialog = [&](int f, int c, int l) { return sid ? Dialog(f, c, l) : Dialog(l, c, f); };
    if (selected == first)
        return Direct(first, false);
    if (selected == S::common)
        return dialog(1, 2, 0);  // first row or below the first segment
    if (selected == last)
        return above == S::common ? dialog(0, 1, 2) : dialog(1, 1, 2);
    // The blank end row.
    if (above == last)
        return Direct(last, true);
    // With common legs above, appending to the segment flown first would put the leg above them,
    // not at the blank row, so that choice is off.
    if (above == S::common)
        return dialog(0, 1, 1);
    return dialog(1, 1, 1);
}

CLegOfferTable SidStarOfferedLegTypes(int row, int previousType)
{
    CLegOfferTable offered;
    offered.fill(1);
    if (row == 0) {
        // TF and RF start from where a previous leg ended, which row 0 does not have.
        offered[CPilotSSALegObject::TF] = offered[CPilotSSALegObject::RF] = 0;
        return offered;
    }
    offered[CPilotSSALegObject::IF] = 0;
    if (previousType >= 0)
        ApplySequenceRules(offered, previousType);
    return offered;
}

int FindTransitionByName(const CPilotTransList& list, const std::string& name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (EqualNoCase(list[i]->ident, name))
            return static_cast<int>(i);
    return -1;
}

int FindTransitionByPrefix(const CPilotTransList& list, const std::string& text)
{
    if (text.empty())
        return -1;
    // The whole name goes first so that a longer name earlier in the list cannot hide it: with
    // NORTH and N listed, the text N gives index 1, not 0.
    const int whole = FindTransitionByName(list, text);
    if (whole >= 0)
        return whole;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->ident.size() >= text.size() && EqualNoCase(list[i]->ident.substr(0, text.size()), text))
            return static_cast<int>(i);
    return -1;
}

void RemoveEmptySidStarTransitions(CPilotSidStarData& data)
{
    for (CPilotTransList* list : {&data.enrouteTransitions, &data.runwayTransitions})
        for (std::size_t i = list->size(); i-- > 0;)
            if ((*list)[i]->legs.empty())
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
}

bool ProcedureRecordHasName(const CProceduralDataRecord& rec, const std::string& name)
{
    const auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    // Both sides are trimmed because stored names can be padded with blanks, so "ABC" matches "ABC
    // ".
    const std::string wanted = trim(name);
    for (int i = 0; i < rec.GetProcedureCount(); ++i)
        if (const CPDRProcedure* proc = rec.GetProcedure(i); proc && trim(proc->GetName()) == wanted)
            return true;
    return false;
}

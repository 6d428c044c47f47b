#pragma once

#include <string>

#include "DATABASE/NAVDB/JeppEnrouteRec.h"

// A terminal waypoint: the enroute waypoint's record under another name.
class CJeppTerminalRec : public CJeppEnrouteRec {
    DECLARE_DYNCREATE(CJeppTerminalRec)
public:
    CJeppTerminalRec() = default;
    CJeppTerminalRec(const CJeppTerminalRec&) = default;
    CJeppTerminalRec& operator=(const CJeppTerminalRec&) = default;

    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    // Fills the row as GetRouteDisplayRec does.
    virtual void FillRouteRow(CDatabaseSet* set, CRouteElListRec& row);
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CJeppTerminalRec> = true;

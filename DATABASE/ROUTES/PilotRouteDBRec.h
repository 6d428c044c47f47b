#pragma once

#include "DATABASE/ROUTES/CompRouteDBRec.h"

// A route of the pilot route database: at most 98 elements of any kind,
// pilot points instead of company points in the insertion masks.
class CPilotRouteDBRec : public CCompRouteDBRec {
    DECLARE_DYNCREATE(CPilotRouteDBRec)
public:
    static constexpr int kMaxElements = 98;

    CPilotRouteDBRec() = default;
    CPilotRouteDBRec(int recordLength, CBaseDatabase* owner) : CCompRouteDBRec(recordLength, owner) {}
    // The copy's identifier is trimmed on both sides.
    CPilotRouteDBRec(const CPilotRouteDBRec& other);

    void Serialize(CArchive& ar) override;
    int InsertElement(const CVkrDatabaseKey& key, int index) override;
    int InsertRecord() override;
    int InsertGap(int index) override;
    std::uint32_t GetAllowedTypes(int index) const override;

    int RelinkWaypointElements(const std::string& ident, int recordIndex);
    int RelinkAlignmentElements(const std::string& ident, int recordIndex);
    int RelinkAirportElements(const std::string& ident, int recordIndex);
};

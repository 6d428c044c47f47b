#pragma once

#include "DATABASE/ROUTES/CompRouteDB.h"

class CPilotRouteDBRec;

// The pilot route database (file ROUTE, type 244): up to 200 routes whose
// elements are chained in the one reference file RTEREF (type 253).
class CPilotRouteDB : public CCompRouteDB {
    DECLARE_DYNCREATE(CPilotRouteDB)
public:
    static constexpr std::uint16_t kType = 244;
    static constexpr int kCapacity = 200;
    static constexpr int kElementLimit = 2499;
    static constexpr std::uint16_t kRefType = 253;

    CPilotRouteDB();
    explicit CPilotRouteDB(int systemType);

    void Serialize(CArchive& ar) override;
    void SetSystemType(int type) override;
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    // Shows the corruption message and gives false when a chain names a
    // record RTEREF does not hold, loops or shares a record.
    bool LinkElements(CDatabaseSet* set) override;
    bool DistributeElements(CDatabaseSet* set) override;
    virtual std::unique_ptr<CPilotRouteDBRec> CreatePilotRecord();
    // A new empty route is a pilot route (the only kind this database stores).
    std::unique_ptr<CCompRouteDBRec> CreateRecord() override;

    int RefreshWaypointElements(const std::string& ident, int recordIndex);
    int RefreshAlignmentElements(const std::string& ident, int recordIndex);
    int RefreshAirportElements(const std::string& ident, int recordIndex);

protected:
    CCompRouteDBRec* NewRouteCopy(const CBaseDBRec& rec) const override;
    CCompRouteDBRec* NewRoute() override;
};

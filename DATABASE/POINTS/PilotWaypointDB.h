#pragma once

#include "DATABASE/POINTS/WaypointDB.h"

class CPilotWptRefDB;

// The pilot set's waypoints (file WPT, type 241): at most 200; in types 2
// and 3 the records carry links into the waypoint reference file.
class CPilotWaypointDB : public CWaypointDB {
    DECLARE_DYNCREATE(CPilotWaypointDB)
public:
    static constexpr int kMaxWaypoints = 200;

    CPilotWaypointDB();
    // -3 full (or the reference file could not hold the images), -2
    // identifier used in the set or here, -1 failure, else the index.
    int AddRecord(const CBaseDBRec& rec) override;
    // Identifier test, then the reference points with the nearest-point step.
    void CheckIdentsAgainstNavDB() override;
    // The same under the name the pilot set calls.
    void CheckAgainstNavDB() { CheckIdentsAgainstNavDB(); }

    // Images from the reference file after loading.
    virtual bool ResolveRefLinks(const CPilotWptRefDB& refs);
    // Images into the reference file before writing; false, nothing
    // changed, when they do not fit.
    virtual bool StoreRefImages(CPilotWptRefDB& refs);

protected:
    int GetLoadLimit() const override { return kMaxWaypoints; }
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/SETS/PilotDBSet.h"
#include "ui/docs/DBDoc.h"
#include "ui/points/PointDocument.h"

// The pilot database document: embeds the pilot set, loads it from a
// folder, saves it (Save, Save As), exports it, and serves the route and
// point calls of the pilot pages and editors.
class CPilotDBDoc : public CDBDoc, public IPointDocument {
public:
    CPilotDBDoc();
    ~CPilotDBDoc() override;

    CPilotDBSet& GetSet() { return m_set; }
    const CPilotDBSet& GetSet() const { return m_set; }

    void SaveDatabase() override;
    void SaveDatabaseAs() override;
    void ExportDatabase() override;

    // Loads the set from a folder and shows it: 0, or the set's load
    // status. The caller tells a date difference (ShowNavDateNotice) once
    // the window shows the set.
    int LoadDatabase(const std::string& folder);
    // An empty set in the mode of the system type in force.
    int CreateNewSet(const std::string& folder);
    // Writes the set into a folder and reads it back: 0 saved.
    CSaveResult SaveToFolder(const std::string& folder) override;
    void UpdateTitle();
    // The pilot mode a system type writes: 0, 1, 2, or 3 for 3 and 4; 4
    // (logged) for any other value.
    static int PilotModeOfSystemType(int systemType);

    // New empty records (the member is made when missing).
    void NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec);
    void NewWaypointRecord(std::unique_ptr<CBaseDBRec>& rec);
    void NewAlignmentRecord(std::unique_ptr<CBaseDBRec>& rec);
    void NewAirportRecord(std::unique_ptr<CBaseDBRec>& rec);

    int RelinkRoutesToWaypoint(const std::string& id, int recordIndex);
    int RelinkRoutesToAlignment(const std::string& id, int recordIndex);
    int RelinkRoutesToAirport(const std::string& id, int recordIndex);
    bool IsPointInRoutes(std::uint16_t type, const std::string& id, CStringArray* users) const;
    bool IsIdentifierFree(const std::string& id) const;

    // IPointDocument of the point pages (PilotDocPoints.cpp): pilot
    // waypoints, airports and alignment points.
    const char* PointOwnerName() const override { return "Pilot"; }
    void GetPointIDList(EPointKind kind, CStringArray* ids) const override;
    int GetPoint(EPointKind kind, int index, CBaseDBRec** rec) const override;
    int AddPoint(EPointKind kind, const CBaseDBRec& rec) override;
    int AddPointQuiet(EPointKind kind, const CBaseDBRec& rec) override;
    bool DeletePoint(EPointKind kind, int index) override;
    void NewPointRecord(EPointKind kind, std::unique_ptr<CBaseDBRec>& rec) override;
    int GetMaxPoints(EPointKind kind) const override;
    // Routes, procedure references and (airports) pilot runways.
    bool IsPointInUse(EPointKind kind, int index, const CBaseDBRec& rec, CStringArray* users) const override;
    void RelinkPoint(EPointKind kind, const std::string& ident, int index) override;
    CUserDBSet* GetPointSet() const override;
    void PointDataChanged() override;

    // Procedure edits: the set's operation, then modified, touched and the
    // views updated; the set's result is not passed on.
    void AddApproach(CPilotApproachData& data);
    void ReplaceApproach(CPilotApproachData& data);
    void DeleteApproachAt(int record, int approach);
    void DeleteAirportApproaches(int record);
    void AddSid(CPilotSidStarData& data);
    void ReplaceSid(CPilotSidStarData& data);
    void DeleteSidAt(int record, int sid);
    void DeleteAirportSids(int record);
    void AddStar(CPilotSidStarData& data);
    void ReplaceStar(CPilotSidStarData& data);
    void DeleteStarAt(int record, int star);
    void DeleteAirportStars(int record);

    std::uint32_t m_nFPlanStatus = 0;

    // The route database of the set as the pilot kind; null when it has none.
    class CPilotRouteDB* RouteDB() const;

protected:
    int WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                  const CFolderIdentity* chosen) override;
    std::string GetDiskRefusal() const override { return m_set.GetDiskRefusal(); }

private:
    template <class Fn>
    void EditProcedures(Fn&& fn);
    template <class DB, class Rec>
    void NewRecordOf(std::uint16_t type, std::unique_ptr<CBaseDBRec>& rec);

    CPilotDBSet m_set;
};

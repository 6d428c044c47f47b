#pragma once

#include <memory>
#include <string>

#include "DATABASE/SETS/CompanyDBSet.h"
#include "ui/docs/DBDoc.h"
#include "ui/points/PointDocument.h"

class CAirportRec;

// The company database document: embeds the company set, loads it from a
// folder, saves it (Save, Save As), renames and exports it, keeps the
// window title and serves the route, waypoint and airport calls of the
// pages and dialogs.
class CCompanyDBDoc : public CDBDoc, public IPointDocument {
public:
    CCompanyDBDoc();
    ~CCompanyDBDoc() override;

    CCompanyDBSet& GetSet() { return m_set; }
    const CCompanyDBSet& GetSet() const { return m_set; }

    // File operations.
    void SaveDatabase() override;
    void SaveDatabaseAs() override;
    void ExportDatabase() override;
    void SetDatabaseTitle() override;
    void ExcludeSatellites() override;

    // Loads the set from a folder and shows it: 0, or the set's load
    // status. The caller tells a date difference (ShowNavDateNotice) once
    // the window shows the set.
    int LoadDatabase(const std::string& folder);
    // An empty set (its mode set before): 0, or the set's status.
    int CreateNewSet(const std::string& folder);
    // Writes the set into a folder and reads it back: 0 written.
    CSaveResult SaveToFolder(const std::string& folder) override;
    void EnsureTitle();
    void UpdateDocumentTitle();
    // Whether the bytes the export writes fit the route budget of the FMS.
    bool IsRouteDataWithinCapacity();

    // Routes.
    void NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec);
    void RefreshRoutes();

    // Points.
    void NewWaypointRecord(std::unique_ptr<CBaseDBRec>& rec);
    void NewAirportRecord(std::unique_ptr<CAirportRec>& rec);
    bool IsIdentifierFree(const std::string& id) const;
    int RelinkRoutesToWaypoint(const std::string& id, int recordIndex);
    int RelinkRoutesToAirport(const std::string& id, int recordIndex);
    bool IsWaypointInRoutes(int index, const CBaseDBRec& rec, CStringArray* names) const;
    bool IsAirportInRoutes(int index, const CBaseDBRec& rec, CStringArray* names) const;
    bool HasWaypointDB() const;

    // IPointDocument of the point pages (CompanyDocPoints.cpp).
    const char* PointOwnerName() const override { return "Company"; }
    void GetPointIDList(EPointKind kind, CStringArray* ids) const override;
    int GetPoint(EPointKind kind, int index, CBaseDBRec** rec) const override;
    int AddPoint(EPointKind kind, const CBaseDBRec& rec) override;
    int AddPointQuiet(EPointKind kind, const CBaseDBRec& rec) override;
    bool DeletePoint(EPointKind kind, int index) override;
    void NewPointRecord(EPointKind kind, std::unique_ptr<CBaseDBRec>& rec) override;
    int GetMaxPoints(EPointKind kind) const override;
    bool IsPointInUse(EPointKind kind, int index, const CBaseDBRec& rec, CStringArray* users) const override;
    void RelinkPoint(EPointKind kind, const std::string& ident, int index) override;
    CUserDBSet* GetPointSet() const override;
    double GetFmsMemoryUsed() const override;
    void PointDataChanged() override;

    bool m_bRenamed = false;

protected:
    int WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                  const CFolderIdentity* chosen) override;
    std::string GetDiskRefusal() const override { return m_set.GetDiskRefusal(); }
    bool DropsEmptyMembersOnExport() const override { return true; }

private:
    CCompanyDBSet m_set;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/SETS/UserDBSet.h"

class CAirportRec;

// The company database: routes with their four element databases and, in
// every system type but 0, company airports and waypoints, kept in file
// order; loaded from and saved to one folder with HDRUSRDB.000.
class CCompanyDBSet : public CUserDBSet {
    DECLARE_DYNCREATE(CCompanyDBSet)
public:
    // Type codes of the members, in file order.
    enum : std::uint16_t {
        typeRoute = 496,
        typeRouteRef1 = 497,
        typeRouteRef2 = 498,
        typeRouteRef3 = 499,
        typeRouteRef4 = 500,
        typeAirport = 178,
        typeWaypoint = 215,
    };
    // Content mask bits of the header.
    enum : std::uint32_t {
        maskRoutes = 0x02,
        maskRouteRef1 = 0x04,
        maskAirports = 0x40,
        maskWaypoints = 0x80,
    };
    static constexpr int kMemberCount = 7;
    static constexpr int kHeaderLength = 104;
    static constexpr int kTitleWidth = 24;

    CCompanyDBSet();
    ~CCompanyDBSet() override;

    // The 104-byte header record in the set's system type (3, or 0 to 2).
    void Serialize(CArchive& ar) override;
    int eLoadFromPath(const std::string& path) override;
    ESetFiles GetSetFiles() const override { return ESetFiles::company; }
    bool GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // Company point codes (0xB0-0xBF, 0xD0-0xDF) make keys in the set, others
    // in the navigation set.
    CVkrDatabaseKey MakeKey(std::uint16_t type, int recordIndex, int subIndex) const override;
    int GetHeaderSize() const override { return kHeaderLength; }
    // The company mode (0 to 3, else 4) for the members; format byte 7 for
    // mode 0, else 9.
    void SetSystemType(int type) override;
    // Own members first (keys of kind 2), then the navigation set.
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    // As FindKey: a type of an own member is left to FindKey, the others
    // are asked of the navigation set.
    void FindKeysTogether(IKeyAsks& asks) const override;
    void ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask, CDoubleArray& distances,
                    CKeyList& keys) const override;

    // Empty members for the company mode; nothing is written. 0, or 8 when
    // the folder holds files of another set.
    int eCreateNew(const std::string& folder) override;
    // Against the application's navigation set.
    bool IsSameNavRegion() const override;
    bool IsSameNavCycle() const override;
    int CompareNavDBDate() const override;
    // Keeps only the names of member files.
    void RemoveNonUserFilenames(CStringArray& names) override;
    void GetJepUpdateList(CJepUpdateList& list) override;
    // 0, 5, 7, 9 or 13.
    int eLoadHeaderFile(CStringArray& names) override;
    int eSaveHeaderFile(const std::string& folder) override;
    // 0, 6, 8, 10 or 11.
    int eLoadDatabaseFiles(CStringArray& names) override;
    void TouchModificationTime() override;
    void RemoveAll() override;
    int eSaveDatabaseFiles(const std::string& folder, int first, int last) override;
    int eSaveDatabaseFiles(const std::string& folder) override;
    void SetDbTypes(int first, int last) override;

    virtual void SerializeHeaderMode3(CArchive& ar);
    virtual void SerializeHeader(CArchive& ar);
    // 1 added (or nothing to add), 0 a member of that type exists.
    virtual int AddMissingDatabase(std::uint16_t type);
    // The file order of a member type; -1 for any other.
    virtual int GetFileIndexOfType(std::uint16_t type) const;

    // Mode 0 to 3 of a company header file, 4 when it is none.
    static int GetUserDBFileType(const std::string& path);
    // The route budget: the memory of the system type in force less the
    // navigation folder, never below 0 (at creation and at load alike).
    int GetRouteBudgetBytes() const;
    // The FMS memory for navigation and company data in a system type.
    static int GetMaxAvailBytes(int systemType);
    // FMS memory used by the navigation set and the user set (their total
    // file sizes) in percent of what the system type offers; 0 when it
    // offers none.
    static double FmsMemoryUsedPercent(CDatabaseSet* nav, CDatabaseSet* set, int systemType);
    // The base name of a member file by file order ("CROUTE" ...), or null.
    static const char* GetMemberBaseName(int fileIndex);
    // The file order a listed file name belongs to (BASE.nnn exactly), or -1.
    static int GetMemberIndexOfFileName(const std::string& name);

    // Member file name: base name + ".%03d" (the number alone outside
    // system types 0 to 3).
    void SetMemberFileName(int index, int number);
    std::string GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    int GetCompanyMode() const { return m_nCompanyMode; }
    // Whether no navigation point (mask 0x81F) and no company point has it.
    bool IsIdentifierFree(const std::string& id) const;

    // Services of the document and pages.
    void CreateRouteRecord(std::unique_ptr<CBaseDBRec>& out);
    void CreateWaypointRecord(std::unique_ptr<CBaseDBRec>& out);
    void CreateAirportRecord(std::unique_ptr<CAirportRec>& out);
    int GetFreeRouteElements() const;
    int GetRouteMemorySize() const;
    int GetStoredSetSize() const;
    int RelinkRoutesToAirport(const std::string& id, int recordIndex);
    // How many routes the last load or save's read-back checked (the
    // others kept the results of their last check: CompRouteDB.h).
    int GetRoutesChecked() const { return m_nRoutesChecked; }
    bool FindRoutesUsingPoint(int index, const CBaseDBRec& record, CStringArray* names) const;

protected:
    // The element files: their records move into the routes at a load.
    bool IsRecordCountKeptByLoad(std::uint16_t type) const override;
    std::string* HeaderTitle() override { return &m_strTitle; }
    bool IsAsChecked() const override;
    bool MayKeepChecks() const override;
    std::unique_ptr<CDeferredFound> CheckBesideCommit(
        const std::vector<std::unique_ptr<CBaseDatabase>>& edited) override;
    void FinishDeferredChecks(std::vector<std::unique_ptr<CBaseDatabase>>& edited, bool asChecked,
                              std::unique_ptr<CDeferredFound> found) override;

private:
    // A new empty member of a file order for a system type; null when its
    // class is not available.
    std::unique_ptr<CBaseDatabase> NewMember(int fileIndex, int systemType) const;
    CBaseDatabase* Member(std::uint16_t type) const { return FirstOfType(type); }
    void InsertMember(std::size_t position, std::unique_ptr<CBaseDatabase> db, const std::string& fileName);

    // A company point as the route checks read it (CompRouteDB.h): its
    // identifier (up to five characters, zero padded) and stored position,
    // by index.
    struct CPointSeen {
        unsigned char ident[5] = {};
        unsigned char lat[3] = {};
        unsigned char lon[3] = {};
        bool operator==(const CPointSeen&) const = default;
    };
    // The points of a member as the route checks saw them; usable when
    // they are sorted by identifier and every identifier fits. inNav: what
    // their identifier check found of each (CSortedPointDB::CheckIdents),
    // empty when not known.
    struct CPointsSeen {
        bool usable = false;
        std::vector<CPointSeen> points;
        std::vector<char> inNav;
    };
    static CPointsSeen SeePoints(const CBaseDatabase* db);
    // Appends the identifiers of the points whose identifier, position or
    // index differ between before and now; false when either is not usable.
    static bool AddChangedIdents(const CPointsSeen& before, const CPointsSeen& now,
                                 std::vector<std::string>& changed);
    // What the identifier check of before found of the identifiers of the
    // points now, one entry a point now as CSortedPointDB::CheckIdents is
    // told it; empty when nothing is known.
    static std::vector<char> KnownInNav(const CPointsSeen& before, const CPointsSeen& now);
    // What CheckBesideCommit found.
    struct CFoundBeside;

    // What the route, airport and waypoint checks were made against, and
    // on which members (CompRouteDB.h says what a route's check reads).
    struct CCheckedState {
        bool valid = false;
        const void* nav = nullptr;
        const void* appNav = nullptr;
        std::uint64_t navLoads = 0;
        std::uint64_t edits = 0;
        int systemType = -1;
        int appSystemType = -1;
        const CBaseDatabase* members[3] = {};
        std::uint32_t versions[3] = {};
        // Kept when a load drops the state (valid false) for a save's
        // read-back: the member types in order, the company airports and
        // waypoints, and the sorted states the routes were checked into.
        std::vector<std::uint16_t> layout;
        CPointsSeen airports;
        CPointsSeen waypoints;
        std::vector<std::uint64_t> routeStates;
    };
    // The checked state as the set is now, without what RecordChecks adds.
    CCheckedState CurrentCheckedState() const;
    // Whether what the checks read besides the members is as in m_checked.
    bool IsSameCheckSetting(const CCheckedState& now) const;
    std::vector<std::uint16_t> MemberLayout() const;
    // Records the set as it is now as checked; the points as seen now when
    // given, else with what their identifier checks found (inNav).
    void RecordChecks(CPointsSeen airports, CPointsSeen waypoints);
    void RecordChecks(std::vector<char> airportsInNav, std::vector<char> waypointsInNav);

    std::string m_strTitle;
    int m_nCompanyMode = 4;
    // Edits since the set was made (TouchModificationTime).
    std::uint64_t m_nEdits = 0;
    CCheckedState m_checked;
    int m_nRoutesChecked = 0;
};

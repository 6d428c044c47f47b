#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/SETS/UserDBSet.h"

class CPilotApproachData;
class CPilotSidStarData;
class CRunwayDescriptor;

// The pilot database: up to sixteen members (points with their reference
// images, runways, routes, approaches, SIDs and STARs with the copies of
// the points they use) in one folder with HDRUSRDB.000. The set's system
// type is its mode (0 to 3, one per FMS record format).
class CPilotDBSet : public CUserDBSet {
    DECLARE_DYNCREATE(CPilotDBSet)
public:
    // Type codes of the members.
    enum : std::uint16_t {
        typeWaypoint = 241,
        typeWaypointRef = 501,
        typeAlignment = 242,
        typeAlignmentRef = 502,
        typeAirport = 226,
        typeAirportRef = 503,
        typeRunway = 239,
        typeRunwayRef = 248,
        typeRoute = 244,
        typeRouteRef = 253,
        typeApproach = 238,
        typeApproachRef = 245,
        typeSid = 234,
        typeSidRef = 246,
        typeStar = 235,
        typeStarRef = 247,
    };
    static constexpr int kHeaderLength = 80;
    // Member indexes a file name gets when it names no member.
    static constexpr int kNoMember23 = 17;
    static constexpr int kNoMember01 = 14;

    CPilotDBSet();
    ~CPilotDBSet() override;

    // The 80-byte header record (CRC in mode 3, byte sum in 0 to 2).
    void Serialize(CArchive& ar) override;
    int eLoadFromPath(const std::string& path) override;
    ESetFiles GetSetFiles() const override { return ESetFiles::pilot; }
    int GetHeaderSize() const override { return kHeaderLength; }

    // Keys of kind 1 are the set's own; other kinds go to the navigation set.
    bool GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // Codes whose low byte lies in 0xE0-0xFF make keys in the set.
    CVkrDatabaseKey MakeKey(std::uint16_t type, int recordIndex, int subIndex) const override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    void ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask, CDoubleArray& distances,
                    CKeyList& keys) const override;
    void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const override;

    void RemoveNonUserFilenames(CStringArray& names) override;
    void GetJepUpdateList(CJepUpdateList& list) override;
    // 0, 5, 7 or 9.
    int eLoadHeaderFile(CStringArray& names) override;
    int eSaveHeaderFile(const std::string& folder) override;
    // 0, 8 (two files of one member) or 10.
    int eLoadDatabaseFiles(CStringArray& names) override;
    int eSaveDatabaseFiles(const std::string& folder, int first, int last) override;
    int eSaveDatabaseFiles(const std::string& folder) override;
    int eExportDatabaseFiles(const std::string& folder, int first, int last) override;
    void SetDbTypes(int first, int last) override;
    // The members in the shape an export writes them, before the export is
    // split into disks: elements and reference images stored, members
    // without records dropped, the route reference database right after
    // the routes. False when the images do not fit their files. The set
    // keeps that shape until EndExport.
    bool PrepareExport();
    // After an export, written or not: the members PrepareExport dropped or
    // moved back in their places, the content mask as it was.
    void EndExport();

    // Makes the set an empty set of the mode set before (SetSystemType).
    virtual int CreateEmptySet(const std::string& folder, int mode);
    // Adds the member of a type (and its reference database): 0 when it is
    // there already, 1 otherwise.
    virtual int CreateDatabase(std::uint16_t type);
    // Writers in the FMS order of a mode, of the members first to last: 0,
    // or 1 when a write failed.
    virtual int WriteFilesMode01(const std::string& folder, int first, int last);
    virtual int WriteFilesMode2(const std::string& folder, int first, int last);
    virtual int WriteFilesMode3(const std::string& folder, int first, int last);
    // Member file name: base name of its type in the mode's table + ".%03d".
    virtual void SetMemberFileName(int index, int number);
    virtual int CreateEmptySetMode3(const std::string& folder, int mode);
    virtual int CreateEmptySetMode2(const std::string& folder, int mode);
    virtual int CreateEmptySetMode01(const std::string& folder, int mode);
    // Read the members a file list names, add the missing ones, link: 0, 8 or 10.
    virtual int LoadFileListMode3(CStringArray& names, int mode);
    virtual int LoadFileListMode2(CStringArray& names, int mode);
    virtual int LoadFileListMode01(CStringArray& names, int mode);
    // Position 1 to 16 of a type in the mode-2/3 table, -1 for any other.
    virtual int FileNumberOfType(std::uint16_t type) const;

    // Member index of a file name in the set's mode (1 to 16 or 17 in
    // modes 2 and 3, 1 to 13 or 14 in modes 0 and 1).
    int MemberIndexOfFileName(const std::string& name) const;
    // The content mask bit of a type (0 for the reference databases and others).
    static std::uint32_t ContentBitOfType(std::uint16_t type);
    // The reference database type of a member type, 0 when it has none.
    static std::uint16_t RefTypeOf(std::uint16_t type);

    // Procedure and runway edits. The Add operations create a missing
    // member first (with its reference database in modes 2 and 3); the
    // others return -1 without their member. Otherwise the member's result
    // (1 or 0 for the deletes, 0 for the runway replace and deletes).
    virtual int AddApproach(CPilotApproachData& data);
    virtual int ReplaceApproach(CPilotApproachData& data);
    virtual int DeleteApproachAt(int record, int approach);
    virtual int DeleteAirportApproaches(int record);
    virtual int AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway);
    virtual int ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                              const CRunwayDescriptor& desc);
    virtual int DeleteRunwayAt(int entry, int runway);
    virtual int DeleteAirportRunways(int entry);
    virtual int AddSid(CPilotSidStarData& data);
    virtual int ReplaceSid(CPilotSidStarData& data);
    virtual int DeleteSidAt(int record, int sid);
    virtual int DeleteAirportSids(int record);
    virtual int AddStar(CPilotSidStarData& data);
    virtual int ReplaceStar(CPilotSidStarData& data);
    virtual int DeleteStarAt(int record, int star);
    virtual int DeleteAirportStars(int record);

    // New empty records of the members (created when missing); null when
    // the member cannot be had.
    std::unique_ptr<CBaseDBRec> NewRouteRecord();
    std::unique_ptr<CBaseDBRec> NewWaypointRecord();
    std::unique_ptr<CBaseDBRec> NewAirportRecord();
    std::unique_ptr<CBaseDBRec> NewAlignmentRecord();
    int GetFreeRouteElements() const;
    // No navigation point (mask 0x81F) and no pilot point has it.
    bool IsIdentifierFree(const std::string& id) const;
    // Routes using the identifier, else procedures referencing that point
    // ("Pilot Appr/Sid/Star"), else pilot runways of that airport ("Pilot
    // Runway"); names of the first kind found are appended.
    bool IsPointInUse(std::uint16_t type, const std::string& id, CStringArray& names) const;
    bool IsPointInRoutes(std::uint16_t type, const std::string& id, CStringArray& names) const;
    // No navigation or pilot runway list of the airport has that designator.
    bool IsRunwayIdFree(const std::string& airportIdent, const std::string& designator) const;
    // An approach, SID or STAR of the airport uses the runway.
    bool IsRunwayInUse(std::uint16_t type, const std::string& airportIdent, const std::string& runway) const;
    // After a pilot point changed: elements or references naming it are
    // filled again from record recordIndex; their count, -1 without the
    // route (reference) database.
    int RelinkRoutesToWaypoint(const std::string& id, int recordIndex);
    int RelinkRoutesToAlignment(const std::string& id, int recordIndex);
    int RelinkRoutesToAirport(const std::string& id, int recordIndex);
    int RelinkRunwayRefsToAirport(const std::string& id, int recordIndex);
    int RelinkApproachRefsToWaypoint(const std::string& id, int recordIndex);
    int RelinkApproachRefsToAlignment(const std::string& id, int recordIndex);
    int RelinkApproachRefsToAirport(const std::string& id, int recordIndex);
    int RelinkSidRefsToWaypoint(const std::string& id, int recordIndex);
    int RelinkSidRefsToAlignment(const std::string& id, int recordIndex);
    int RelinkSidRefsToAirport(const std::string& id, int recordIndex);
    int RelinkStarRefsToWaypoint(const std::string& id, int recordIndex);
    int RelinkStarRefsToAlignment(const std::string& id, int recordIndex);
    int RelinkStarRefsToAirport(const std::string& id, int recordIndex);
    // An update decision for one route element; 0 without routes.
    int RouteOperation(int route, int element, int mode);

protected:
    // The reference files: a load moves their records into the points,
    // routes and procedures that use them.
    bool IsRecordCountKeptByLoad(std::uint16_t type) const override;

private:
    // A new empty member of a row of the mode-2/3 table; reference
    // databases come initialised empty.
    std::unique_ptr<CBaseDatabase> NewMember(int row, int systemType);
    CBaseDatabase* Member(std::uint16_t type) const { return FirstOfType(type); }
    // The member of a type, created when missing; null (after the duplicate
    // message when creation found it after all) when it cannot be had.
    CBaseDatabase* MemberForAdding(std::uint16_t type);
    template <class DB>
    DB* MemberAs(std::uint16_t type) const
    {
        return dynamic_cast<DB*>(Member(type));
    }
    int RelinkRoutes(std::uint16_t pointType, const std::string& id, int recordIndex);
    int RelinkProcRefs(std::uint16_t procType, std::uint16_t pointType, const std::string& id,
                       int recordIndex);
    void InsertMember(std::size_t position, std::unique_ptr<CBaseDatabase> db, const std::string& fileName);
    int CreateEmptySetOf(const std::string& folder, int mode, const int* rows, int count, int systemType);
    int LoadFileList(CStringArray& names, int mode, bool fullTable);
    bool LinkMembers(bool withRefs);
    // Rebuilds the route elements and the point reference images before a write.
    bool PrepareMembers();
    // SetDbTypes's drop of the members without records (and their
    // references), each dropped member moved to kept where given.
    void DropEmptyMembers(int first, int last, std::vector<std::unique_ptr<CBaseDatabase>>* kept);
    int WriteFilesInOrder(const std::string& folder, const std::uint16_t* order, int first, int last);

    // Kept by PrepareExport for EndExport: the members' order before the
    // export, the members it dropped, the content mask.
    std::vector<const CBaseDatabase*> m_orderBeforeExport;
    std::vector<std::unique_ptr<CBaseDatabase>> m_droppedByExport;
    std::uint32_t m_maskBeforeExport = 0;
};

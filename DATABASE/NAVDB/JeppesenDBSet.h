#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/LoadCallbacks.h"
#include "platform/core/MemFile.h"
#include "platform/core/StringArray.h"
#include "platform/core/Time.h"

class CArchive;
class CDoubleArray;
class CLatOrLon;
class CJeppApproachDB;
class CJeppProceduralDB;
class CPDRProcedure;
class CProceduralDataRecord;
class CRouteElList;
class CRouteElListRec;

// The navigation database in memory: the header file of one folder and the
// member databases loaded from its data files. The group (data generation)
// is the set's system type: 0, 2 or 3 when loaded, 4 when empty.
class CJeppesenDBSet : public CDatabaseSet {
    DECLARE_DYNCREATE(CJeppesenDBSet)
public:
    // Kind ids of the data files (from the type code of the database header).
    enum FileKind {
        kindHeader = 0,
        kindNavaid = 1,
        kindAirport = 2,
        kindNdb = 3,
        kindEnroute = 4,
        kindTerminal = 5,
        kindNavaidName = 6,
        kindAirportName = 7,
        kindNdbName = 8,
        kindAirway = 9,
        kindSid = 10,
        kindStar = 11,
        kindIls = 12,
        kindEnc = 13,
        kindApproach = 14,
        kindRunway = 15,
        kindSbas = 23,
        kindNone = 24,
    };
    // Skip flags of the type mask.
    enum : std::uint32_t { skipSids = 1, skipStars = 2, skipIlsApproaches = 4, skipPlainNames = 8 };
    // Group of a header file that is not (yet) identified.
    static constexpr int kNoGroup = 4;

    CJeppesenDBSet();

    // The header file: short layout for groups 0-2, long layout for group 3.
    void Serialize(CArchive& ar) override;

    // Group 0, 2 or 3 of a header file, or 4 when it is not identified.
    static int IdentifyNavDbGroup(const std::string& path);
    // Index of the header file in a folder listing: the first header name
    // of a navigation set (FindSetHeader); -1 when none. The start-up
    // check, the load, the save and the install share the rule.
    static int FindHeaderFile(const CStringArray& names);
    // Lists a folder and identifies its header file by the rules the load
    // uses: group 0-3, or 4. headerPath receives the file's path when found.
    static int IdentifyNavDbFolder(const std::string& folder, std::string* headerPath = nullptr);

    // Finds, identifies (when the group is 4), reads and checks the header
    // file among the names of the set's folder: 0, 5, 6, 7, 9 or 12.
    int ReadHeaderFile(const CStringArray& names);
    // Empties the set, lists the folder into names and reads its header
    // file, as the load and the verification start.
    int OpenFolder(const std::string& folder, CStringArray& names);
    // Writes the header fields to the header path: 0, 4 cannot create, 5 failed.
    int WriteHeaderFile();

    // Queries over the members (each goes to the member that holds the answer).
    // The size of the files in the navigation data folder of the settings.
    int GetTotalHeaderSize() override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    // Member by member, as FindKey of a type asks them.
    void FindKeysTogether(IKeyAsks& asks) const override;
    // Member by member, as ListMatchingKeys asks them.
    void FindMatchingIdents(const CIdentAsks& asks, std::uint32_t mask,
                            std::vector<char>& found) const override;
    void ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key, CStringArray& texts,
                                    CKeyList& keys) const override;
    // As the base (the first member of the type), from an index of the
    // members' types made at the first look-up after the member list changed.
    int IndexOfType(std::uint16_t type) const override;
    // Null key: part 0 := the member of the given type code; otherwise the
    // member at part 0 resolves the next part.
    void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    void ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                        std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2, CKeyList& keys,
                        CStringArray& names3, CStringArray& names4) const override;
    void ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                        std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const override;
    void ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                           CKeyList& keys) const override;
    void ListSIDs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey, CStringArray& names,
                  CKeyList& keys) const override;
    void ListSTARs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey, CStringArray& names,
                   CKeyList& keys) const override;
    void ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const override;
    // The runway designators of the procedure's airport, in its runway list's order.
    void ListRunwayTrans(const CVkrDatabaseKey& procKey, CStringArray& names) const override;
    void ListAirways(const CVkrDatabaseKey& fixKey, CStringArray& names, CKeyList& keys) const override;
    void ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const override;
    // The body of an airway element: its airway, entry fix (empty: any) and exit fix.
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                     const CRouteElementBody& airwayBody) const override;
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey, const std::string& airwayId,
                                     const std::string& entryId, const std::string& exitId) const override;
    // The runway text of the named approach at the STAR's airport; empty when none.
    std::string GetApproachRunwayIDStrForStar(std::string& text, const CVkrDatabaseKey& starKey,
                                              const CVkrDatabaseKey& approachMemberKey,
                                              const std::string& approachName) const override;
    void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const override;
    // The plain (long) name of a navaid, airport or NDB; empty for other kinds
    // or when the plain names are not loaded.
    std::string GetPlainName(const CVkrDatabaseKey& key) const override;

    // Empties the set and loads a folder (absolute path) into it.
    virtual int LoadDirectory(const std::string& folder, FileProgressFn fileProgress,
                              TotalProgressFn totalProgress, StatusStrFn status, int* cancel,
                              bool headerOnly);
    // Reads the header of a folder and checks every file of it (checksums,
    // lengths) without loading any; statusOK when all pass.
    int VerifyFolder(const std::string& folder);
    // The size of the files in the company database folder of the settings.
    virtual int GetCompanyFolderSize();
    virtual void ListApproachDetails(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                     std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                     CKeyList& keys, CStringArray& names3, CStringArray& names4,
                                     CStringArray& names5, CStringArray& names6, CStringArray& names7) const;
    virtual void ListApproachesMultiColumn(const CVkrDatabaseKey& memberKey,
                                           const CVkrDatabaseKey& airportKey, std::uint8_t runwayCode,
                                           CStringArray& names1, CStringArray& names2, CStringArray& names3,
                                           CKeyList& keys) const;
    // As ListAirways, each airway identifier listed once over all regions;
    // altitude words "Low", "High", "Mixed" or "".
    virtual void ListAirwaysWithAltitude(const CVkrDatabaseKey& fixKey, CStringArray& altitudes,
                                         CStringArray& idents, CKeyList& keys) const;
    // The records of the members the mask selects within maxDistance metres.
    virtual void ListKeysInRange(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                                 double maxDistance, CStringArray& names, CKeyList& keys) const;
    virtual void GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key) const;

    // The record index in a procedural member (key part 0) of an airport's
    // procedures; -1 when it has none.
    int GetAirportRecordIndex(const CVkrDatabaseKey& procMemberKey, const CVkrDatabaseKey& airportKey) const;
    // The procedure data record of an airport in the approach, SID or STAR
    // members; null when none.
    CProceduralDataRecord* FindApproachRecord(const CVkrDatabaseKey& airportKey) const;
    CProceduralDataRecord* FindSidRecord(const CVkrDatabaseKey& airportKey) const;
    CProceduralDataRecord* FindStarRecord(const CVkrDatabaseKey& airportKey) const;
    // Rewrites the set into a folder: header file, then the member files.
    int SaveToPath(const std::string& folder) override;
    int SaveMemberFiles(const std::string& folder);

    // Kind id 0-24 of a file of the set's folder (a name or an absolute path).
    int GetFileKind(const std::string& fileName);
    // Records the kind of a listed file from its open bytes (GetFileKind's rule).
    void RememberFileKind(const std::string& fileName, CFile& file);

    CTime GetExpirationDate() const { return m_timeExpiration; }
    CTime GetSecondDate() const { return m_timeSecond; }
    // The expiration date once a header file has been read (what the
    // application answers for the loaded navigation database); false when
    // the set holds no identified header.
    bool GetNavExpirationDate(CTime& date) const;
    bool IsExpired() const;
    std::string GetRegionName1() const { return m_strRegion1; }
    std::string GetRegionName2() const { return m_strRegion2; }
    std::string GetRevision() const { return m_strRevision; }
    std::string GetSpecialText() const { return m_strSpecial; }
    std::string GetHeaderFileTitle() const;
    const std::string& GetHeaderPath() const { return m_strHeaderFile; }
    void SetHeaderPath(const std::string& path) { m_strHeaderFile = path; }
    std::uint16_t GetCycle() const { return m_nCycle; }
    // Bytes 49-59 of a group-2 header file (11 bytes, blank padded).
    std::string GetGroup2Tail() const { return {m_group2Tail.begin(), m_group2Tail.end()}; }
    void SetGroup2Tail(const std::string& bytes);
    std::uint32_t GetAreasMask() const { return m_nAreasCovered; }

    static std::string GetAreaName(int bit);
    std::string GetRegionString(std::uint16_t type) const override;
    std::string GetDBTypeString(std::uint16_t type) const override;

    std::uint32_t GetTypeMask() const { return m_nTypeMask; }
    void SetTypeMask(std::uint32_t mask) { m_nTypeMask = mask; }
    std::uint32_t GetAreaMask() const { return m_nAreaMask; }
    void SetAreaMask(std::uint32_t mask) { m_nAreaMask = mask; }

    // Type-code anatomy: kind in bits 0-3 and 8-11, region nibble in bits 4-7.
    static int KindOfType(std::uint16_t type) { return ((type >> 8) & 15) * 16 + (type & 15); }
    // Region nibbles 0x00 and 0xB0-0xF0 name no region ("None").
    static bool IsRegionNone(std::uint16_t type)
    {
        const int nibble = (type & 0xF0) >> 4;
        return nibble == 0 || nibble > 10;
    }
    static std::uint16_t TypeOfKind(int kind, int region)
    {
        return static_cast<std::uint16_t>((region & 0xF0) + (kind & 15) + (kind >> 4) * 256);
    }
    static const char* GetKindLabel(int kind);
    // The class a kind is loaded into; null for kinds that are never loaded.
    static const char* GetKindClassName(int kind);
    // Whether the type mask leaves files of that kind out (kinds never loaded included).
    bool IsKindSkipped(int kind) const;
    // A navigation type (area nibble 0x00-0xA0) without a member whose kind the type mask skips.
    bool IsTypeLeftOutAtLoad(std::uint16_t type) const override;

    // Header fields, in file order.
    std::uint32_t m_nHeaderByteSum = 0;
    std::uint32_t m_nHeaderCRC = 0;
    std::uint16_t m_nCycle = 0xFFFF;
    std::uint32_t m_nReserved = 0;
    std::uint16_t m_nDiskFormat = 0xFFFF;  // disk byte (high) and format byte (low)
    std::string m_strRegion1;
    std::string m_strRegion2;
    std::uint32_t m_nAreasCovered = 0;
    std::uint32_t m_nFileKinds = 0;
    CTime m_timeExpiration;
    CTime m_timeSecond;
    std::string m_strRevision;
    std::string m_strSpecial;

protected:
    int LoadAllFiles(CStringArray& names, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel);
    int CheckAllFiles(const CStringArray& names, TotalProgressFn totalProgress, StatusStrFn status,
                      int* cancel, int& counter);
    int LoadApproachFiles(CStringArray& names, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                          StatusStrFn status, int* cancel, int& counter);
    int LoadSidFiles(CStringArray& names, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel, int& counter);
    int LoadStarFiles(CStringArray& names, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                      StatusStrFn status, int* cancel, int& counter);

private:
    // f(member, member key) for each member of a type in mask, in order.
    template <class F>
    void ForEachMemberIn(std::uint32_t mask, F&& f) const;
    // The approach member at part 0 and the airport's record key in it;
    // null when the airport has no approaches there.
    const CJeppApproachDB* ApproachMember(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                          CVkrDatabaseKey& recordKey) const;
    const CJeppProceduralDB* ProcedureMember(const CVkrDatabaseKey& memberKey, bool sids) const;
    const CPDRProcedure* ProcedureOf(const CVkrDatabaseKey& procKey) const;
    CProceduralDataRecord* FindProcedureRecord(std::uint32_t mask, const CVkrDatabaseKey& airportKey) const;
    int LoadProcedurePass(int kind, CStringArray& names, FileProgressFn fileProgress,
                          TotalProgressFn totalProgress, StatusStrFn status, int* cancel, int& counter);
    // Creates, binds and loads the member of a kind; 0 when loaded or when the
    // kind has no class here, else the member's load status.
    int LoadMember(int kind, const std::string& name, FileProgressFn fileProgress,
                   TotalProgressFn totalProgress, StatusStrFn status, int* cancel);
    void ResetHeaderFields();
    std::string PathOf(const std::string& name) const;
    // Lists the folder: upper-cased names in listing order, and where each is.
    int ListFolder(const std::string& folder, CStringArray& names);

    std::uint32_t m_nTypeMask = 0;
    std::uint32_t m_nAreaMask = 0;
    // Bytes 49-59 of a group-2 header file: not interpreted, written back as read.
    std::array<char, 11> m_group2Tail{};
    // The folder being loaded (absolute) and the listed name of its header file.
    std::string m_strFolder;
    std::string m_strHeaderName;
    // For the load in progress: the file each listed name stands for, and
    // the kind of every name asked about (a file's kind does not change
    // while it loads).
    std::unordered_map<std::string, std::string> m_paths;
    // The listed names the listing found regular files.
    std::unordered_set<std::string> m_listedFiles;
    // The least member name a folder has in the listed folder (empty: none).
    std::string m_strFolderMember;
    std::unordered_map<std::string, int> m_kinds;
    // During a load: each file read whole by the checking pass, kept by
    // name until its member is loaded from the same bytes (read again only
    // when the file changed in between).
    std::unordered_map<std::string, std::unique_ptr<CMemFile>> m_loadFiles;
    bool m_bKeepLoadFiles = false;
    // For IndexOfType: the first member index of each type code (-1 none),
    // and the member list (where it lives, how long) it was made from.
    mutable std::vector<std::int16_t> m_typeFirst;
    mutable const void* m_pTypeFirstOf = nullptr;
    mutable std::size_t m_nTypeFirstCount = 0;
};

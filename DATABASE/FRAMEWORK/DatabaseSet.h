#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "foundation/SetFiles.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/StringArray.h"

class CArchive;
class CDbLatLon;
class CDoubleArray;
class CFile;
class CLatOrLon;
class CRouteElList;
class CRouteElListRec;
class CRouteElementBody;

// Base of every set of databases that share one header file: owns its
// members, routes record operations to them by type code or key, checks
// member files, and answers the lookups. Listings only a navigation or
// user set can answer log a level-1 line here.
class CDatabaseSet : public CObject {
    DECLARE_DYNCREATE(CDatabaseSet)
public:
    // Load status codes (texts by GetLoadStatusText).
    enum {
        statusOK = 0,
        statusInvalidPath = 1,
        statusInvalidDrive = 2,
        statusInvalidDirectory = 3,
        statusNoFiles = 4,
        statusNoHeader = 5,
        statusCannotRead = 6,
        statusChecksum = 7,
        statusConflict = 8,
        statusInvalidHeaderFile = 9,
        statusDatabaseFailed = 10,
        statusCancelled = 11,
        statusInvalidHeader = 12,
        statusNewerVersion = 13,
        statusFileLength = 14,
    };
    // Category mask bits of the user point databases.
    enum : std::uint32_t {
        maskPilotWaypoints = 1u << 22,
        maskPilotAirports = 1u << 23,
        maskPilotAlignment = 1u << 24,
        maskCompanyWaypoints = 1u << 25,
        maskCompanyAirports = 1u << 26,
        maskPilotRunways = 1u << 27,
        maskPilotApproaches = 1u << 28,
        maskPilotSids = 1u << 29,
        maskPilotStars = 1u << 30,
    };

    CDatabaseSet() = default;
    ~CDatabaseSet() override;
    CDatabaseSet(const CDatabaseSet&) = delete;
    CDatabaseSet& operator=(const CDatabaseSet&) = delete;

    virtual void Serialize(CArchive& ar);
    virtual void RemoveAll();
    virtual int ReadFileVersion(const std::string& path, std::uint8_t& version);
    virtual int VerifyFile(const std::string& path);
    virtual int CheckFileLength(const std::string& path);
    // Which files of a folder make a set of this kind and which is its
    // header (foundation/SetFiles.h); VerifyFile and CheckFileLength take
    // a header name of the kind for a header.
    virtual ESetFiles GetSetFiles() const { return ESetFiles::navigation; }
    virtual int eLoadFromPath(const std::string& path);
    virtual int SaveToPath(const std::string& path);
    virtual CBaseDatabase* GetDatabase(int index) const;
    virtual void GetIDList(std::uint16_t type, CStringArray& list) const;
    virtual void GetTypeName(std::uint16_t type, std::string& name) const;
    virtual bool GetRecordCopy(std::uint16_t type, int index, std::unique_ptr<CBaseDBRec>& out) const;
    virtual bool GetReferenceRecordCopy(std::uint16_t type, int index,
                                        std::unique_ptr<CBaseDBRec>& out) const;
    virtual bool GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const;
    virtual bool ReplaceRecord(std::uint16_t type, int index, const CBaseDBRec& rec);
    virtual bool ReplaceReferenceRecord(std::uint16_t type, int index, const CBaseDBRec& rec);
    virtual bool DeleteRecord(std::uint16_t type, int index);
    virtual int AddRecord(std::uint16_t type, const CBaseDBRec& rec);
    virtual CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const;
    virtual CBaseDBRec* GetRecordPtr(std::uint16_t type, int index) const;
    virtual bool FindDatabase(std::uint16_t type, CBaseDatabase*& member) const;
    virtual int IndexOfType(std::uint16_t type) const;
    virtual CVkrDatabaseKey MakeKey(std::uint16_t type, int recordIndex, int subIndex) const;
    virtual std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const;
    virtual std::uint16_t GetDatabaseType(int index) const;
    virtual int FindDatabaseIndex(std::uint16_t type) const { return IndexOfType(type); }
    virtual bool IsTypeInMask(std::uint16_t type, std::uint32_t mask) const;
    // Whether the set has no member of this type because it left the type's
    // kind out at load (the navigation set's type mask): its records are
    // not loaded, not gone. False for sets that leave nothing out.
    virtual bool IsTypeLeftOutAtLoad(std::uint16_t) const { return false; }
    virtual int GetDatabaseHeaderSize(int index) const;
    virtual int GetTotalHeaderSize();
    virtual int GetHeaderSize() const { return 0; }
    virtual int GetDatabaseCount() const { return static_cast<int>(m_members.size()); }
    virtual void GetFileNames(CStringArray& names) const;
    virtual std::string GetPath() const { return m_strPath; }
    virtual void SetPath(const std::string& path) { m_strPath = path; }
    virtual std::string GetLoadStatusText(int code) const;
    virtual void SetSystemType(int type) { m_nSystemType = type; }
    virtual int GetSystemType() const { return m_nSystemType; }
    virtual void SetSetKind(int kind) { m_nSetKind = kind; }
    virtual int GetSetKind() const { return m_nSetKind; }
    virtual std::string GetDBTypeString(std::uint16_t type) const;
    virtual std::string GetRegionString(std::uint16_t type) const;
    // The plain (long) name of the record a key names; empty unless the set
    // has a plain-name database.
    virtual std::string GetPlainName(const CVkrDatabaseKey&) const { return {}; }

    // Lookups and listings.
    virtual CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                    std::uint32_t mask, std::uint16_t type) const;
    virtual void ListMatchingKeysByDistance(const std::string& id, std::uint32_t mask, const CLatOrLon& lat,
                                            const CLatOrLon& lon, CStringArray& texts, CKeyList& keys) const;
    virtual void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                  CKeyList& keys) const;
    // For each identifier k of asks not found[k] yet: found[k] set when
    // ListMatchingKeys of it and mask lists a key. The base asks
    // ListMatchingKeys identifier by identifier.
    virtual void FindMatchingIdents(const CIdentAsks& asks, std::uint32_t mask,
                                    std::vector<char>& found) const;
    // What FindKey of each ask's identifier, position, any mask and type
    // gives, where it is certain. The base answers none.
    virtual void FindKeysTogether(IKeyAsks&) const {}
    virtual void ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key,
                                            CStringArray& texts, CKeyList& keys) const;
    virtual void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const;
    virtual void ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                CKeyList& keys, CStringArray& names3, CStringArray& names4) const;
    virtual void ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const;
    virtual void ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const;
    virtual void ListSIDs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                          CStringArray& names, CKeyList& keys) const;
    virtual void ListSTARs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                           CStringArray& names, CKeyList& keys) const;
    virtual void ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const;
    virtual void ListRunwayTrans(const CVkrDatabaseKey& procKey, CStringArray& names) const;
    virtual void ListAirways(const CVkrDatabaseKey& fixKey, CStringArray& names, CKeyList& keys) const;
    virtual void ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const;
    // The key of the exit fix of an airway route element (its body: airway,
    // entry fix, exit fix) on the airway of the member key.
    virtual CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                             const CRouteElementBody& airwayBody) const;
    // The same for an airway element given by its texts: airway identifier,
    // entry fix (empty: any) and exit fix.
    virtual CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                             const std::string& airwayId, const std::string& entryId,
                                             const std::string& exitId) const;
    virtual void ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                            CDoubleArray& distances, CKeyList& keys) const;
    virtual std::string GetApproachRunwayIDStrForStar(std::string& text, const CVkrDatabaseKey& starKey,
                                                      const CVkrDatabaseKey& approachMemberKey,
                                                      const std::string& approachName) const;
    virtual void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const;
    virtual std::uint32_t GetDatabaseFileSize(int index) const;
    virtual CDatabaseSet* GetDatabaseSet() { return this; }
    // The navigation set a user set was made against (its link); null for
    // the navigation set itself and for sets without one.
    virtual CDatabaseSet* GetNavSet() const { return nullptr; }
    virtual CBaseDatabase* GetDatabaseAt(int index) const;

    // Lists the files (not folders) of a folder that match a wildcard
    // pattern, upper-cased and sorted: 0 found, 1 empty folder text,
    // 3 invalid folder, 4 no file found. The current directory is not changed.
    static int FindFiles(CStringArray& names, const std::string& folder, const std::string& pattern);
    // The same, with every entry of the folder as listed.
    static int FindFiles(CStringArray& names, const std::string& folder, const std::string& pattern,
                         std::vector<std::filesystem::directory_entry>& entries);

    // Adds a member (the set owns it).
    int AddDatabase(std::unique_ptr<CBaseDatabase> db);

    // ReadFileVersion, VerifyFile and CheckFileLength on a file already
    // open (for instance a CMemFile read once for all of them); the rules
    // that depend on the name look at the file's path. The file position
    // is left anywhere; the file stays open.
    int ReadOpenFileVersion(CFile& file, std::uint8_t& version);
    // The whole 16-bit type code of a member file (the little-endian word 8
    // bytes into its database header), in the file layout of the set's
    // system type: statusOK, else statusDatabaseFailed.
    int ReadFileTypeCode(const std::string& path, std::uint16_t& type);
    int VerifyOpenFile(CFile& file);
    int CheckOpenFileLength(CFile& file);

protected:
    CBaseDatabase* FirstOfType(std::uint16_t type) const;
    // Where the first member of type is in members (their end when none).
    template <class Members>
    static auto FindOfType(Members& members, std::uint16_t type)
    {
        return std::find_if(members.begin(), members.end(),
                            [type](const auto& m) { return m && m->GetDBType() == type; });
    }
    int ReadOpenTypeCode(CFile& file, std::uint16_t& type);

    std::vector<std::unique_ptr<CBaseDatabase>> m_members;
    int m_nSystemType = 4;
    int m_nSetKind = 4;
    std::string m_strHeaderFile;
    std::string m_strPath;
};

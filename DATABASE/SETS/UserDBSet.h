#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/StringArray.h"
#include "platform/core/Time.h"

class CArchive;
class CJepUpdateList;
class CJeppesenDBSet;

// What a save of a set into a folder came to.
struct CSaveResult {
    // The folder writer's outcome; unchanged when the save stopped before
    // the commit.
    CCommitOutcome commit;
    // Why the save did not go on (another writer held the folder, it was
    // replaced since it was opened, ...): the message naming it; in place,
    // what the user must still look at (an undo that failed). Else empty.
    std::string refusal;
    // The files in place were read back into the set.
    bool readBack = false;
    // In place and read back.
    bool Saved() const { return commit.InPlace() && readBack; }
};

// Base of the sets the system writes for the FMS (company, pilot, flight
// plan): one folder with the header file HDRUSRDB.000 and numbered member
// files. The set answers navigation keys and lookups through the loaded
// navigation set and stamps that set's cycle, regions and expiration date
// into its header. The base's file operations only log their name.
class CUserDBSet : public CDatabaseSet {
    DECLARE_DYNCREATE(CUserDBSet)
public:
    static constexpr const char* kCreatorText = "CREATED BY MDN";
    static constexpr const char* kVersionText = " VER 25.8     ";
    static constexpr const char* kHeaderFileName = "HDRUSRDB.000";
    static constexpr std::uint32_t kNoHeaderLength = 0xFFFFFFFF;

    CUserDBSet();
    ~CUserDBSet() override;

    // The 80-byte header record; the checksum word goes to the byte-sum field.
    void Serialize(CArchive& ar) override;
    int eLoadFromPath(const std::string& path) override;
    // The routes the last load left out because their element chains broke.
    int GetRoutesLeftOut() const;
    // Header file, then the member files.
    int SaveToPath(const std::string& path) override;

    // Keys of kinds 1 and 2 address the members, other kinds the navigation set.
    bool GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // A key of kind ownKind from this set's members, any other from the
    // navigation set; null for a null key.
    CBaseDBRec* GetRecordRouted(const CVkrDatabaseKey& key, int ownKind) const;
    CVkrDatabaseKey MakeKey(std::uint16_t type, int recordIndex, int subIndex) const override;
    std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const override;
    int GetHeaderSize() const override;
    // Members get the value when it is 0 to 3, else 4.
    void SetSystemType(int type) override;
    std::string GetRegionString(std::uint16_t type) const override;

    // Passed on to the navigation set; nothing without one.
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    void ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key, CStringArray& texts,
                                    CKeyList& keys) const override;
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
    void ListRunwayTrans(const CVkrDatabaseKey& procKey, CStringArray& names) const override;
    void ListAirways(const CVkrDatabaseKey& fixKey, CStringArray& names, CKeyList& keys) const override;
    void ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const override;
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                     const CRouteElementBody& airwayBody) const override;
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey, const std::string& airwayId,
                                     const std::string& entryId, const std::string& exitId) const override;
    void ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask, CDoubleArray& distances,
                    CKeyList& keys) const override;
    std::string GetApproachRunwayIDStrForStar(std::string& text, const CVkrDatabaseKey& starKey,
                                              const CVkrDatabaseKey& approachMemberKey,
                                              const std::string& approachName) const override;
    void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const override;

    // One disk of an export: members first to last with that disk's disk
    // byte; the disk byte and content mask are restored afterwards. The
    // disk's old header files go first, the new header comes last (written
    // beside its name and renamed), so that a disk interrupted at any step
    // holds either the whole new set or no header file at all. With chosen,
    // the disk's folder as taken at the user's choice: written only where it
    // still is that folder (CAtomicFolderWriter::SetOpenedAs).
    virtual int eSaveToDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                            const CFolderIdentity* chosen = nullptr);
    virtual int eExportToDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                              const CFolderIdentity* chosen = nullptr);
    // Why the last disk write did not go ahead where it was refused (another
    // writer or opens held the folder, its lock could not be had, an entry
    // was in the way, its temporary folder was changed): the refusal's
    // message; else empty.
    const std::string& GetDiskRefusal() const { return m_strDiskRefusal; }
    virtual int eCreateNew(const std::string& folder);
    virtual bool IsSameNavRegion() const;
    virtual bool IsSameNavCycle() const;
    // 1 when the set was made with a later navigation expiration date than
    // the loaded one, -1 earlier, 0 equal or nothing loaded.
    virtual int CompareNavDBDate() const;
    virtual void RemoveNonUserFilenames(CStringArray& names);
    // Whether the first header name of the list (as a navigation set finds
    // its header) is a navigation header file.
    virtual bool HasNavHeaderFile(const CStringArray& names) const;
    virtual void TouchModificationTime();
    virtual std::string GetUserDbFilename(int unused) const;
    virtual void GetJepUpdateList(CJepUpdateList& list);
    virtual void NotifyMembers();
    virtual int eLoadHeaderFile(CStringArray& names);
    // 0 written, 1 failed.
    virtual int eSaveHeaderFile(const std::string& folder);
    virtual int eLoadDatabaseFiles(CStringArray& names);
    // Members first to last that hold records, numbered from 1: 0 or 1.
    virtual int eSaveDatabaseFiles(const std::string& folder, int first, int last);
    // Every member, numbered by its position: 0 or 1.
    virtual int eSaveDatabaseFiles(const std::string& folder);
    virtual int eExportDatabaseFiles(const std::string& folder, int first, int last);
    // Rebuilds the content mask from members first to last and drops the
    // members without data.
    virtual void SetDbTypes(int first, int last);

    // Saves the whole set into a folder without ever putting the copy
    // saved there before at risk: the set is written into a temporary
    // folder beside it, read back and checked, and only then put in the
    // place of the previous files (files of other kinds in the folder stay).
    // The set is then loaded again from the folder (members that
    // IsAsChecked vouches for stay as checked). A symbolic link is
    // followed: the files go where it points. The result says what came of
    // it: saved (in place and read back); in place but not read back (the
    // set stays as edited); or not saved, the folder as it was or, when the
    // previous files could not all be put back, without a set and the
    // previous files kept whole (commit.kept). Files in place after a fault
    // may keep the previous files too (committedPreviousKept).
    // Saved into the folder the set was opened from (or last saved to), it
    // goes only where that folder still is what it was then
    // (CAtomicFolderWriter::SetOpenedAs); else it refuses, saying so.
    // Committed with something the user must look at (an undo that
    // failed), the result's refusal says what.
    CSaveResult SaveSetToFolder(const std::string& folder);
    // The folder a Save As chose, as it is now: the next save into it goes
    // there only where it still is that folder.
    void ChooseFolder(const std::string& folder) { m_chosenFolder = CFolderIdentity::Take(folder); }
    // The folder the set was opened from or last saved to, as it was then.
    const CFolderIdentity& GetOpenedFolder() const { return m_openedFolder; }
    // After a load that failed on a member file: its name (else empty).
    const std::string& GetFailedFile() const { return m_strFailedFile; }
    // Why the load failed, as the open says it: the status's text, the
    // file named, and with two files of one member what to do.
    std::string GetLoadFailureText(int status) const;

    // The navigation set the set answers through (not owned).
    CDatabaseSet* GetNavSet() const override;
    CJeppesenDBSet* GetJep() const { return m_pJep; }
    void SetNavSet(CJeppesenDBSet* jep) { m_pJep = jep; }
    // The application's loaded navigation set; null when none.
    static CJeppesenDBSet* GetAppNavSet();

    std::uint16_t GetCycle() const { return m_nCycle; }
    void SetCycle(std::uint16_t cycle) { m_nCycle = cycle; }
    std::uint32_t GetHeaderLength() const { return m_nHeaderLength; }
    std::uint8_t GetDiskByte() const { return m_nDiskByte; }
    void SetDiskByte(std::uint8_t value) { m_nDiskByte = value; }
    std::uint8_t GetFormatByte() const { return m_nFormatByte; }
    std::uint32_t GetContentMask() const { return m_nContentMask; }
    std::uint32_t GetByteSum() const { return m_nByteSum; }
    std::uint32_t GetCRC() const { return m_nCRC; }
    const std::string& GetCreatorText() const { return m_strCreator; }
    const std::string& GetVersionText() const { return m_strVersion; }
    const std::string& GetRegionName1() const { return m_strRegion1; }
    const std::string& GetRegionName2() const { return m_strRegion2; }
    void SetRegionNames(const std::string& region1, const std::string& region2);
    CTime GetExpirationDate() const { return m_timeExpiration; }
    void SetExpirationDate(const CTime& date) { m_timeExpiration = date; }
    CTime GetSecondDate() const { return m_timeSecond; }
    CTime GetModificationTime() const { return m_timeModified; }
    void SetModificationTime(const CTime& time) { m_timeModified = time; }
    const std::string& GetHeaderFileName() const { return m_strHeaderFile; }
    // IsAsChecked, asked from outside: every record holds what its check
    // against the navigation data would give now.
    bool AreChecksCurrent() const { return IsAsChecked(); }

protected:
    // How a header record reader treats doubtful values.
    enum class EHeaderRules {
        base,     // refuses a cycle below 101 and a format byte other than 2
        company,  // logs doubtful cycles and formats; day word 0xFFFF gives today
        pilot,    // logs a format byte other than 2
    };
    // Reads or writes the header record: 80 bytes, or 104 when a title
    // follows the region names. Bad values read throw CArchiveException.
    void SerializeHeaderRecord(CArchive& ar, std::uint32_t& checksum, std::string* title, EHeaderRules rules);
    // Writes the header record to a file and patches its checksum (CRC-32Q
    // in system type 3, the negated byte sum in 0 to 2): 0 or 1.
    int WriteHeaderFile(const std::string& path);
    // Reads the header record and checks its checksum: 0, 7, or 9.
    int ReadHeaderFile(const std::string& path);
    // Copies cycle, regions and dates from the navigation set (none: kept).
    void StampFromNavSet(const CJeppesenDBSet* jep);
    // Lists a folder (upper-cased names, as CDatabaseSet::FindFiles) and
    // remembers where each listed file really is: in realFolder where given
    // (the folder listed through a held descriptor's path).
    int ListFolder(const std::string& folder, CStringArray& names, const std::string& realFolder = {});
    // The path of a listed name in the set's folder.
    std::string PathOf(const std::string& name) const;
    // A listed name as the file is named on disk; nth picks among files
    // whose names differ only in case (in the order of their names).
    std::string DiskName(const std::string& name, std::size_t nth = 0) const;
    // "A and B" of two listed names of one member, as on disk; one name
    // listed twice names its two files.
    std::string DiskNamePair(const std::string& first, const std::string& second) const;
    // What a load of the set replaces: the members and what the header and
    // the folder listing give. A save keeps the edited set here while it
    // reads its new files back into the set.
    struct CEditedState {
        std::vector<std::unique_ptr<CBaseDatabase>> members;
        int systemType = 4;
        std::string path, headerFile, creator, version, region1, region2, title;
        std::multimap<std::string, std::string> realPaths;
        CFolderIdentity openedFolder;
        std::uint32_t byteSum = 0, crc = 0, headerLength = 0, contentMask = 0;
        std::uint16_t cycle = 0;
        std::uint8_t diskByte = 0, formatByte = 0;
        CTime second, expiration, modified;
    };
    // Moves the members aside and copies the rest; the set is empty after.
    void PutEditedAside(CEditedState& edited);
    // Destroys the members a save replaced, first to last; on another
    // thread where that reads nothing but their own records.
    static void DestroyMembers(std::vector<std::unique_ptr<CBaseDatabase>> members);
    // Destroys the members (a set's destructor), once those a save handed
    // aside are gone.
    void DropMembers();
    // Drops what a load put in the set and takes the edited state back.
    void TakeEditedBack(CEditedState& edited);
    // The title the header record holds, for sets that have one.
    virtual std::string* HeaderTitle() { return nullptr; }
    // Whether every edited member holding records has a twin of the same
    // type and record count in the set as loaded (members whose count a
    // load changes, such as element files emptied into their routes, are
    // not compared).
    bool HoldsSameRecords(const std::vector<std::unique_ptr<CBaseDatabase>>& edited) const;
    virtual bool IsRecordCountKeptByLoad(std::uint16_t) const { return true; }
    // The set's own members first (those of the type, or of the mask when
    // the type is 0; keys of the kind), then the navigation set (kind 3).
    CVkrDatabaseKey FindOwnKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                               std::uint32_t mask, std::uint16_t type, int kind) const;
    // Matches of the members of the mask (keys of the kind), then the
    // navigation set's.
    void ListOwnMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts, CKeyList& keys,
                             int kind) const;
    void ListOwnNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                       CDoubleArray& distances, CKeyList& keys, int kind) const;
    // Puts a header file's bytes in place (a temporary renamed over the
    // name): 0 written, 1 failed.
    int PutHeaderFile(const std::string& path, const std::vector<unsigned char>& bytes);
    // Saves one member file; every member write of a save goes through it.
    virtual int SaveMemberFile(CBaseDatabase& db, const std::string& folder, int number);
    // Whether the members are as the checks against the navigation data
    // left them (nothing changed since, by edit, load or navigation load):
    // a save's read-back then leaves the checks to FinishDeferredChecks.
    // The base: never.
    virtual bool IsAsChecked() const { return false; }
    // Whether what the checks read besides the members is as at the last
    // checks, so that a save's read-back may leave the checks to
    // FinishDeferredChecks (a company set's: CompRouteDB.h). The base: never.
    virtual bool MayKeepChecks() const { return false; }
    // What the deferred check's first part found (CheckBesideCommit).
    struct CDeferredFound {
        virtual ~CDeferredFound() = default;
    };
    // The first part of the deferred check after a read-back of an edited
    // set (asChecked false). It reads the members read back, the edited
    // ones and the navigation set, and writes only into the members read
    // back: it runs on another thread while the commit waits on the disk,
    // and nothing else touches the set until it is done. The base: nothing.
    virtual std::unique_ptr<CDeferredFound> CheckBesideCommit(
        const std::vector<std::unique_ptr<CBaseDatabase>>& edited);
    // After a read-back that left its checks (m_bDeferChecks) and a commit
    // that put it in place: with asChecked (IsAsChecked before the save)
    // each member that IsAsChecked vouched for takes the place of its twin
    // as read, the others are checked; else the deferred check, from what
    // its first part found (run here when found is null). edited: the
    // members the save wrote.
    virtual void FinishDeferredChecks(std::vector<std::unique_ptr<CBaseDatabase>>& edited, bool asChecked,
                                      std::unique_ptr<CDeferredFound> found);
    // The system type members are given for a value of the set's.
    static int MemberSystemType(int type);

    std::uint32_t m_nByteSum = 0;
    std::uint32_t m_nCRC = 0;
    std::uint16_t m_nCycle = 0;
    std::uint32_t m_nHeaderLength = kNoHeaderLength;
    std::uint8_t m_nDiskByte = 0;
    std::uint8_t m_nFormatByte = 0;
    std::string m_strCreator = kCreatorText;
    std::string m_strVersion = kVersionText;
    std::string m_strRegion1;
    std::string m_strRegion2;
    std::uint32_t m_nContentMask = 0;
    CTime m_timeSecond;
    CTime m_timeExpiration;
    CTime m_timeModified;
    // A header carrying m_timeModified was written since the last change.
    bool m_bStampWritten = false;
    // The clock when TouchModificationTime last set m_timeModified (0 when
    // the stamp came from elsewhere).
    CTime m_timeStampClock;
    CJeppesenDBSet* m_pJep = nullptr;
    // The member file a failed load stopped at.
    std::string m_strFailedFile;
    // GetDiskRefusal.
    std::string m_strDiskRefusal;
    // Set while a save reads its files back into a set that IsAsChecked or
    // MayKeepChecks.
    bool m_bDeferChecks = false;
    // GetOpenedFolder: taken as a load starts, and from each save's writer.
    CFolderIdentity m_openedFolder;
    // ChooseFolder's, for the next save alone.
    CFolderIdentity m_chosenFolder;

private:
    // A disk of an export: eSaveToDisk (members saved) or eExportToDisk.
    int WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount, bool exportOrder,
                  const CFolderIdentity* chosen);

    // Upper-cased name -> path; files whose names differ only in case share a name.
    std::multimap<std::string, std::string> m_realPaths;
};

// Mode 0, 2 or 3 of a pilot header file (80 bytes, format byte 2, its
// length field equal to the file's length), 4 when it is none.
int GetPilotHeaderFileMode(const std::string& path);
// For an open whose header file this account may not read (its open
// refused: EACCES, EPERM): the message naming the file, which says
// nothing of what it holds; empty where it opens or fails otherwise.
std::string UnreadableHeaderText(const std::string& path);

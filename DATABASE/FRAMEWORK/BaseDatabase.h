#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/IdentIndex.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/LoadCallbacks.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "DATABASE/FRAMEWORK/RecordStore.h"
#include "foundation/DbLatLon.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/StringArray.h"
#include "platform/core/Time.h"

class CArchive;
class CDatabaseSet;
class CDoubleArray;
class CFile;
class CMemFile;
class CLatOrLon;
class CRouteElList;
class CRouteElListRec;

// Look-ups asked together (FindKeysTogether), ordered by type and then by
// identifier key: the key FindKey gives for an identifier (as its
// IdentKey), a position and a type is handed to Found; an ask not handed
// there was not answered for certain (the asker uses FindKey for it).
class IKeyAsks {
public:
    virtual ~IKeyAsks() = default;
    virtual std::size_t Count() const = 0;
    // 0: not asked.
    virtual std::uint16_t Type(std::size_t ask) const = 0;
    virtual std::uint32_t IdentKey(std::size_t ask) const = 0;
    virtual void Position(std::size_t ask, CDbLatLon& lat, CDbLatLon& lon) const = 0;
    virtual void Found(std::size_t ask, const CVkrDatabaseKey& key) = 0;
};

// Base of every database: one FMS member file of records of one kind.
// Layout of the file: a file header (by system type), a 16-byte database
// header, then the records.
class CBaseDatabase : public CObject {
    DECLARE_DYNCREATE(CBaseDatabase)
public:
    // Load status values.
    enum { loadOK = 0, loadCannotOpenSerialize = 2, loadFailed = 3, loadHeaderCheck = 4, loadDataCheck = 5 };

    CBaseDatabase();
    ~CBaseDatabase() override;
    CBaseDatabase(const CBaseDatabase&) = delete;
    CBaseDatabase& operator=(const CBaseDatabase&) = delete;

    virtual void Serialize(CArchive& ar);
    virtual void RemoveAll();
    virtual int LoadFile(const std::string& path, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                         StatusStrFn status, int* cancel);
    virtual int LoadFileSerialize(const std::string& path);
    // LoadFile on a file already open (a CMemFile read once for the set's
    // checks): the name from the file's path, read from its start, verified
    // and closed; 3 when reading fails.
    int LoadOpenFile(CFile& file, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel);
    // 0 written, 1 failed.
    virtual int SaveFile(const std::string& folder, int extension);
    virtual void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                             StatusStrFn status, int* cancel);
    virtual int GetMaxRecords() const { return m_nCapacity; }
    // The records held (made or not).
    virtual int GetRecordCount() const { return static_cast<int>(m_store.Size()); }
    // Whether every record is made and listed: nothing is left to make from
    // stored bytes, so that destroying the database reads nothing but its
    // own records (it may then go on another thread).
    bool AreRecordsAllListed() const
    {
        return m_store.GetState() == CRecordStore::State::kMade ||
               m_store.GetState() == CRecordStore::State::kChanged;
    }
    // One past the highest record index a key may name (records 0 to count - 1 here).
    virtual int GetKeyIndexEnd() const { return GetRecordCount(); }
    virtual int GetHeaderSize() const { return m_nHeaderLength; }
    virtual int GetRecordLength() const { return m_nRecordLength; }
    virtual std::uint32_t GetFileLength() const { return m_nFileLength; }
    virtual std::uint16_t GetDBType() const { return m_nDBType; }
    virtual std::string GetFileName() const { return m_strFileName; }
    virtual void SetFileName(const std::string& name) { m_strFileName = name; }
    virtual void SetHeaderSize(int length) { m_nHeaderLength = static_cast<std::uint16_t>(length); }
    virtual void SetSystemType(int type) { m_nSystemType = type; }
    virtual void GetIDList(CStringArray& list) const;
    virtual bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const;
    virtual bool GetReferenceRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const;
    virtual CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const;
    virtual CBaseDBRec* GetRecordPtr(int index) const;
    virtual bool ReplaceRecord(int index, const CBaseDBRec& rec);
    virtual bool ReplaceReferenceRecord(int index, const CBaseDBRec& rec);
    virtual bool DeleteRecord(int index);
    virtual int AddRecord(const CBaseDBRec& rec);
    virtual std::string GetTypeName() const { return m_strDBName; }
    virtual void SetDBType(std::uint16_t code) { m_nDBType = code; }
    virtual int GetDataOffset() const { return m_nHeaderLength + 16; }
    virtual void SetDatabaseSet(CDatabaseSet* set) { m_pDBSet = set; }
    virtual void RelinkRecords(CDatabaseSet*) {}
    virtual void ReservedHook(CDatabaseSet*) {}
    virtual CDatabaseSet* GetDatabaseSet() const { return m_pDBSet; }
    // The key of the record with that identifier at exactly that position;
    // part 0 comes from the template. The base finds nothing.
    virtual CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                    const CVkrDatabaseKey& keyTemplate) const;
    // One step of resolving a procedure key: what is an airport key or a name.
    virtual void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const;
    virtual void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                  CStringArray& texts, CKeyList& keys) const;
    // For each identifier k of asks not found[k] yet: found[k] set when
    // ListMatchingKeys lists a record of it. The base asks ListMatchingKeys
    // identifier by identifier.
    virtual void FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                                    std::vector<char>& found) const;
    // Asks [begin, end) of this member's type: what FindKey with
    // keyTemplate gives, where it is certain. The base answers none.
    virtual void FindKeysTogether(IKeyAsks&, std::size_t, std::size_t, const CVkrDatabaseKey&) const {}
    virtual void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                    const CVkrDatabaseKey& keyTemplate, double distance, CStringArray& texts,
                                    CKeyList& keys) const;
    virtual void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                             CDoubleArray& distances, CKeyList& keys) const;
    virtual void GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key);
    virtual void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key);
    virtual CBaseDBRec* GetAt(int index) const;
    // Appends the record itself (no copy, no capacity test); the database owns it.
    virtual int Append(std::unique_ptr<CBaseDBRec> rec);
    virtual int VerifyAfterLoad(CFile& file);
    virtual void WriteChecksums(CFile& file);
    virtual void SetFileLength(std::uint32_t length) { m_nFileLength = length; }
    virtual std::uint32_t ComputeFileLength();

    // The records read without making them where the store keeps their
    // stored bytes and the record type names their layout, else from the
    // records (CStoredRecords); valid until the records change.
    CStoredRecords StoredRecords() const { return m_store.Stored(); }
    // What a record answers in whatever state the store is in, through
    // StoredRecords; false outside the records.
    // The key of IdentKey of the record's identifier (false: none).
    bool IdentKeyAt(int index, std::uint32_t& key) const;
    // Whether the record's identifier is id; keyed: key is IdentKey of id.
    bool HasIdentAt(int index, const std::string& id, bool keyed, std::uint32_t key) const;
    // The latitude and longitude in radians, as GetLat and GetLon give them.
    bool GetRecordPosition(int index, double& lat, double& lon) const;
    // The same as GetDbLat and GetDbLon give them.
    bool GetRecordDbPosition(int index, CDbLatLon& lat, CDbLatLon& lon) const;

    // Whether the records' identifier keys (IdentKeyAt, all keyed) ascend:
    // the binary search by identifier then finds a key wherever it is
    // held. Known until the records change.
    bool IdentKeysAscend() const;
    // For records sorted by identifier (byte order): the first index of the
    // run of records with that identifier that a binary search over
    // [first, last] meets, -1 when none.
    int BinarySearchByIdent(const std::string& id, int first, int last) const;
    // The same with IdentKey of id given (keyed: it has one).
    int BinarySearchByIdent(const std::string& id, bool keyed, std::uint32_t key, int first, int last) const;
    // An identifier of up to five characters from blank to '_' without
    // trailing blanks as a number that sorts as the text does (six bits a
    // character, blank padded); false for any other text.
    static bool IdentKey(std::string_view id, std::uint32_t& key);

    int GetSystemType() const { return m_nSystemType; }
    const CTime& GetFileDate() const { return m_timeFile; }
    std::uint16_t GetDayWord() const { return m_nDayWord; }
    std::uint16_t GetYearWord() const { return m_nYearWord; }
    std::uint32_t GetDataChecksum() const { return m_nDataChecksum; }
    std::uint32_t GetFileCRC() const { return m_nFileCRC; }
    std::uint32_t GetHeaderCRC() const { return m_nHeaderCRC; }
    std::uint16_t GetHeaderSum() const { return m_nHeaderSum; }
    // Changes whenever records are added, removed or replaced (search
    // indexes built over the records compare it).
    std::uint32_t GetRecordsVersion() const { return m_store.Version(); }
    // The form the records are held in now.
    CRecordStore::State GetRecordState() const { return m_store.GetState(); }
    void SetRecordLength(int length) { m_nRecordLength = static_cast<std::uint16_t>(length); }
    void SetMaxRecords(int capacity) { m_nCapacity = static_cast<std::uint16_t>(capacity); }
    void SetTypeName(const std::string& name) { m_strDBName = name; }

    // The member file name for an extension number: the name cut at its
    // first "." plus ".%03d" (n from 1 to 999); the name itself for 0.
    static std::string MemberFileName(const std::string& fileName, int extension);
    // The path SaveFile writes: an absolute folder ("/" too) joined with the
    // member file name; empty for a folder that is not absolute.
    static std::string MemberFilePath(const std::string& folder, const std::string& fileName, int extension);
    // The two checks of a loaded member file against the stored header sum,
    // data checksum and CRCs: 0 good, 4 header check failed, 5 data check failed.
    static int VerifyMemberFile(CFile& file, int systemType, std::uint16_t headerLength,
                                std::uint16_t headerSum, std::uint32_t dataChecksum, std::uint32_t fileCRC,
                                std::uint32_t headerCRC);

protected:
    // The checks of VerifyMemberFile, computed (mem: the file held in memory, or null).
    static int ComputeMemberFileCheck(CFile& file, const CMemFile* mem, int systemType,
                                      std::uint16_t headerLength, std::uint16_t headerSum,
                                      std::uint32_t dataChecksum, std::uint32_t fileCRC,
                                      std::uint32_t headerCRC);
    // A new copy of a record of this database's kind; the base copies the
    // common part only. Add, replace and copy go through it.
    virtual CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const;
    // Hands a loader a block of count default records to fill and Append.
    template <class Rec>
    Rec* NewRecordBlock(std::size_t count)
    {
        TRecordBlock<Rec>& block = m_store.NewBlock<Rec>(count);
        while (block.Built() < count)
            block.Emplace();
        return block.Data();
    }
    // Hands a loader an empty block with room for capacity records, which
    // it builds one at a time (Emplace) as it reads them.
    template <class Rec>
    TRecordBlock<Rec>& NewEmptyRecordBlock(std::size_t capacity, RecordRoom room = RecordRoom::kFilledAtOnce)
    {
        return m_store.NewBlock<Rec>(capacity, room);
    }
    void ReserveRecords(std::size_t count) { m_store.Fill().Reserve(count); }
    // The point members' load: keeps the count records of length bytes
    // each that come next in the archive (in place when the file is in
    // memory), read in place through Rec::kStoredLayout for as long as they
    // are the records' form, and made at the first reading of one of them,
    // each a default Rec owned by this database given its content by
    // Make{}(rec, bytes, length) (MakeStoredRecords). Progress and the
    // cancel flag at every interval-th record (0 included); a cancel leaves
    // the database empty. A file too short for the records, or a failed
    // read, raise CArchiveException(badIndex) with nothing kept. Then
    // progress 100.
    template <class Rec, class Make>
    void KeepStoredRecords(CArchive& ar, std::size_t count, std::size_t length, int interval,
                           FileProgressFn progress, int* cancel)
    {
        if (count > 0) {
            const std::size_t bytes = count * length;
            if (LoadFileLength(ar) < bytes)
                throw CArchiveException(CArchiveException::badIndex);
            std::shared_ptr<const unsigned char> kept;
            try {
                kept = ReadKeptBytes(ar, bytes);
            } catch (const std::bad_alloc&) {
                RemoveAll();
                throw CArchiveException(CArchiveException::badIndex);
            } catch (const CArchiveException&) {
                RemoveAll();
                throw CArchiveException(CArchiveException::badIndex);
            }
            // Progress steps fall on the multiples of the interval.
            const std::size_t step = interval > 0 ? static_cast<std::size_t>(interval) : count;
            bool cancelled = false;
            for (std::size_t i = 0; i < count && !cancelled; i += step)
                cancelled = LoadStep(i, count, interval, progress, cancel);
            if (cancelled)
                RemoveAll();
            else
                m_store.Pack(std::move(kept), count, length, &MakeStoredRecords<Rec, Make>, this,
                             &Rec::kStoredLayout);
            NoteRecordsChanged();
            DeferIdentKeys();
        }
        if (progress)
            progress(100);
    }
    // Reads count bytes of records to keep (CRecordStore::Pack): where they
    // lie when the file is held in memory, else a copy.
    static std::shared_ptr<const unsigned char> ReadKeptBytes(CArchive& ar, std::size_t count);
    // Opens a member file, reads it through read, verifies its checksums;
    // cannotOpen is the status when the file does not open.
    int LoadThrough(const std::string& path, int cannotOpen, const std::function<void(CArchive&)>& read);
    // The same on an open file, from its current position.
    int LoadThroughFile(CFile& file, const std::function<void(CArchive&)>& read);
    // A loader's progress step: at every interval-th index reports index of
    // count as a percentage; answers whether the cancel flag asks it to stop.
    static bool LoadStep(std::size_t index, std::size_t count, int interval, FileProgressFn progress,
                         const int* cancel)
    {
        // Inline: loaders call it for every record, with a constant interval.
        if (interval <= 0 || index % static_cast<std::size_t>(interval) != 0)
            return false;
        return ReportLoadStep(index, count, progress, cancel);
    }
    static bool ReportLoadStep(std::size_t index, std::size_t count, FileProgressFn progress,
                               const int* cancel);
    // Appends a record of a block of the store (NewRecordBlock).
    int AppendFromBlock(CBaseDBRec& rec);
    // The record count field of the header last read (Serialize loading),
    // for the loader to check against the records it reads.
    int LoadedRecordCount() const { return m_nLoadedCount; }
    // The record count a saved header holds.
    virtual int GetSavedRecordCount() const { return GetRecordCount(); }
    // For records sorted by identifier: moves the record at index at to
    // where its identifier sorts: to preferred when it sorts there, else
    // before the first record whose identifier is not less.
    void PlaceSorted(int at, int preferred);
    void NoteRecordsChanged() { m_store.NoteChanged(); }
    // Every record in index order (all made first).
    std::span<const CBaseDBRec* const> Records() const { return m_store.All(); }
    const std::vector<CBaseDBRec*>& Records() { return m_store.All(); }
    // Every record, for changing them (CRecordStore::Change).
    CRecordChange ChangeRecords() { return m_store.Change(); }
    // The records a loader fills (CRecordStore::Fill).
    CRecordChange FillRecords() { return m_store.Fill(); }
    // The store itself: for loaders that hand it bytes or blocks, and for
    // reading (records made on demand are the store's concern).
    CRecordStore& Store() { return m_store; }
    const CRecordStore& Store() const { return m_store; }
    // Record index (made first if it is not yet; null past the end) for a
    // const lookup that hands it out to be changed (GetRecordPtr, GetRecord,
    // GetAt and the members' own): the one place a record read through the
    // const store is given out non-const. Records are never const objects.
    CBaseDBRec* RecordToHandOut(std::size_t index) const
    {
        return const_cast<CBaseDBRec*>(m_store.At(index));
    }
    // The identifier keys of the records, which BinarySearchByIdent then
    // compares as numbers: a loader calls this once all records are held,
    // and the keys are made at the first search unless the records changed
    // since (they are dropped at any change).
    void DeferIdentKeys();

    std::string m_strFileName;
    std::string m_strDBName = "Unknown DB";
    CDatabaseSet* m_pDBSet = nullptr;
    int m_nSystemType = 4;
    std::uint32_t m_nFileCRC = 0;
    std::uint16_t m_nHeaderSum = 0;
    std::uint16_t m_nHeaderLength = 16;
    CTime m_timeFile;
    std::uint16_t m_nDayWord = 0;
    std::uint16_t m_nYearWord = 0;
    std::uint32_t m_nHeaderCRC = 0;
    std::uint16_t m_nRecordLength = 0;
    std::uint32_t m_nFileLength = 0;
    std::uint16_t m_nDBType = 0;
    std::uint8_t m_nPadByte = 0;
    std::uint16_t m_nCapacity = 0;
    std::uint32_t m_nDataChecksum = 0;

private:
    // The unpack step of KeepStoredRecords: the records in one block of Rec
    // (room for all), made CRecordStore::kChunk at a time at their first
    // reading, or all at once for a kind whose records own memory; the
    // bytes stay (CRecordStore::ViewLazily, ViewBlock).
    template <class Rec, class Make>
    static void MakeStoredRecords(void* ctx)
    {
        auto& db = *static_cast<CBaseDatabase*>(ctx);
        CRecordStore& store = db.m_store;
        const std::size_t count = store.Size();
        const unsigned char* bytes = store.Bytes();
        const std::size_t length = store.RecordLength();
        if constexpr (kRecordFreedWithBlock<Rec>) {
            store.template ViewLazily<Rec>(count, [&db, bytes, length](Rec& rec, std::size_t i) {
                rec.SetOwner(&db);
                Make{}(rec, bytes + i * length, length);
            });
        } else {
            TRecordBlock<Rec>& block = store.template NewBlock<Rec>(count);
            for (std::size_t i = 0; i < count; ++i) {
                Rec& rec = block.Emplace();
                rec.SetOwner(&db);
                Make{}(rec, bytes + i * length, length);
            }
            store.ViewBlock(block);
        }
    }
    // The length of the archive's file; the largest size without one.
    static std::uint64_t LoadFileLength(CArchive& ar);

    std::uint16_t m_nLoadedCount = 0;
    CRecordStore m_store;
    // Made at the first search by identifier after DeferIdentKeys: the one
    // cache of the database itself.
    mutable CIdentIndex m_identIndex;
};

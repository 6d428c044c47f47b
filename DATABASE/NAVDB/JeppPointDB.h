#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DATABASE/COMMON/PointGrid.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/NearestCandidates.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/LatOrLon.h"
#include "platform/core/Archive.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"

// What the point databases of the navigation database share: records of
// one fixed-length kind (Rec, with kPackedLength, UnpackRaw and PackRaw)
// held in one block, read in one piece, written from one buffer, and the
// shared point searches.
template <class Rec>
class TJeppPointDB : public CBaseDatabase, public INearestCandidates {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            StoreRecords(ar);
        else
            ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
    }

    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                     int* cancel) override
    {
        if (ar.IsStoring()) {
            if (m_bLogStoringRead)
                MDN_LOG("NAVDB\\POINTDB", "IsStoring failed! ", 1);
            return;
        }
        CBaseDatabase::Serialize(ar);
        LoadRecords<Rec>(ar, fileProgress, cancel);
    }

    // The file's order is the identifiers': the new record goes where its
    // identifier sorts (the replaced record's place when it sorts there).
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override
    {
        if (!CBaseDatabase::ReplaceRecord(index, rec))
            return false;
        PlaceSorted(index, index);
        return true;
    }
    bool GetRecordPosition(int index, double& lat, double& lon) const override
    {
        const unsigned char* packed = Store().Bytes();
        if (!packed || index < 0 || index >= m_nRecordCount)
            return CBaseDatabase::GetRecordPosition(index, lat, lon);
        StoredPointPosition(packed + static_cast<std::size_t>(index) * Store().RecordLength(), lat, lon);
        return true;
    }

    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override
    {
        if (!HasStoredIdentKeys())
            return FindPointKey(*this, id, lat, lon, keyTemplate);
        // On the stored bytes, as FindPointKey does on the records (which
        // are not made for it): the identifier's run, then the position's
        // three bytes each.
        std::uint32_t key = 0;
        const int first = FirstStoredIdent(id, key);
        if (first >= 0) {
            unsigned char position[6];
            lat.GetBytes(position);
            lon.GetBytes(position + 3);
            for (int i = first; i < m_nRecordCount && PackedKey(i) == key; ++i)
                if (std::memcmp(StoredBytes(i) + 4, position, sizeof position) == 0)
                    return CVkrDatabaseKey(keyTemplate.m_nPart[0], i, -1, -1, -1,
                                           CVkrDatabaseKey::kindNavigation);
        }
        return CVkrDatabaseKey(-1, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    }
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override
    {
        if (!HasStoredIdentKeys()) {
            ListPointsById(*this, id, keyTemplate, texts, keys, &PaddedPointText);
            return;
        }
        // As ListPointsById, on the stored bytes: a record of the run has
        // the query's identifier, so its text is made from the query.
        std::uint32_t key = 0;
        const int first = FirstStoredIdent(id, key);
        for (int i = first; i >= 0 && i < m_nRecordCount && PackedKey(i) == key; ++i) {
            texts.push_back(PaddedIdentText(*this, id));
            CVkrDatabaseKey hit = keyTemplate;
            hit.m_nPart[1] = i;
            keys.Add(hit);
        }
    }
    void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                            double distance, CStringArray& texts, CKeyList& keys) const override
    {
        ListPointsWithinDistance(*this, lat, lon, keyTemplate, distance, texts, keys, &PaddedPointText);
    }
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override
    {
        ListNearestPoints(*this, lat, lon, keyTemplate, distances, keys, NearestFilter(), NearestGrid());
    }
    double NearestBound(double lat, double lon) const override
    {
        if (m_nRecordCount < CPointGrid::kMinRecords)
            return 0;
        return NearestGrid()->NearestBound(*this, lat, lon);
    }
    bool NearestCandidates(double lat, double lon, int n, double limit,
                           std::vector<std::pair<int, double>>& out) const override
    {
        return m_nRecordCount >= CPointGrid::kMinRecords &&
               NearestGrid()->Candidates(*this, lat, lon, n, limit, NearestFilter(), out);
    }
    CVkrDatabaseKey NearestKey(const CVkrDatabaseKey& keyTemplate, int index) const override
    {
        CVkrDatabaseKey key = keyTemplate;
        key.m_nPart[1] = index;
        return key;
    }

protected:
    // Which records the nearest lists take (null: all).
    virtual PointFilterFn NearestFilter() const { return nullptr; }

    // The grid of the nearest lists, reading the stored bytes while they
    // are the records' form.
    CPointGrid* NearestGrid() const
    {
        m_grid.UsePacked(Store().Bytes(), Store().RecordLength());
        return &m_grid;
    }

    // Records are made from their bytes at the first reading of one of
    // them, in one block of R (room for all, pages touched as they are
    // made): CRecordStore::kChunk at a time, or whole for a kind whose
    // records own memory.
    template <class R>
    static void UnpackInto(void* ctx)
    {
        auto& db = *static_cast<TJeppPointDB*>(ctx);
        CRecordStore& store = db.Store();
        const std::size_t count = store.Size();
        TRecordBlock<R>& block = db.template NewEmptyRecordBlock<R>(count);
        if constexpr (kRecordFreedWithBlock<R>) {
            db.m_pLazyRecords = block.Data();
            store.ViewLazily(&db, &LazyRecordAt<R>, &MakeLazyRecords<R>, count);
        } else {
            const unsigned char* bytes = store.Bytes();
            const std::size_t length = store.RecordLength();
            for (std::size_t i = 0; i < count; ++i) {
                R& rec = block.Emplace();
                rec.R::UnpackRaw(bytes + i * length);
                rec.SetOwner(&db);
            }
            store.ViewBlock(block);
        }
    }

    template <class R>
    static CBaseDBRec* LazyRecordAt(void* ctx, std::size_t index)
    {
        return static_cast<R*>(static_cast<TJeppPointDB*>(ctx)->m_pLazyRecords) + index;
    }

    template <class R>
    static void MakeLazyRecords(void* ctx, std::size_t first, std::size_t end)
    {
        auto& db = *static_cast<TJeppPointDB*>(ctx);
        R* recs = static_cast<R*>(db.m_pLazyRecords);
        const unsigned char* bytes = db.Store().Bytes();
        const std::size_t length = db.Store().RecordLength();
        for (std::size_t i = first; i < end; ++i) {
            // Records freed with their block: built in place, never destroyed one by one.
            R* rec = ::new (static_cast<void*>(recs + i)) R();
            rec->R::UnpackRaw(bytes + i * length);
            rec->SetOwner(&db);
        }
    }

    TJeppPointDB(const char* name, std::uint16_t type, int progressInterval, bool logStoringRead)
        : m_nProgressInterval(progressInterval), m_bLogStoringRead(logStoringRead)
    {
        SetTypeName(name);
        SetDBType(type);
        SetRecordLength(Rec::kPackedLength);
        SetMaxRecords(0xFFFF);
    }

    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override
    {
        if (const auto* p = dynamic_cast<const Rec*>(&rec))
            return new Rec(*p);
        return CBaseDatabase::NewRecordCopy(rec);
    }

    // Reads the records that the database header announces: count x
    // record length bytes in one piece (in place when the file is in
    // memory), kept to be unpacked in order into one block of R at the
    // first access to a record. Progress and the cancel flag are looked at
    // every m_nProgressInterval records; a cancel leaves the database
    // empty. A file too short for its records, or records shorter than R's
    // fields, raise CArchiveException(badIndex) with nothing kept.
    template <class R>
    void LoadRecords(CArchive& ar, FileProgressFn progress, int* cancel)
    {
        const std::size_t count = m_nRecordCount;
        const std::size_t length = m_nRecordLength;
        RemoveAll();
        if (count > 0) {
            if (length < static_cast<std::size_t>(R::kPackedLength))
                throw CArchiveException(CArchiveException::badIndex);
            const std::size_t bytes = count * length;
            if (ar.GetFile() && bytes > ar.GetFile()->GetLength())
                throw CArchiveException(CArchiveException::badIndex);
            std::shared_ptr<const unsigned char> packed;
            try {
                packed = ReadKeptBytes(ar, bytes);
            } catch (const std::bad_alloc&) {
                RemoveAll();
                throw CArchiveException(CArchiveException::badIndex);
            } catch (const CArchiveException&) {
                RemoveAll();
                throw CArchiveException(CArchiveException::badIndex);
            }
            // Progress steps fall on the multiples of the interval.
            const std::size_t interval =
                m_nProgressInterval > 0 ? static_cast<std::size_t>(m_nProgressInterval) : count;
            bool cancelled = false;
            for (std::size_t i = 0; i < count; i += interval) {
                if (LoadStep(i, count, m_nProgressInterval, progress, cancel)) {
                    RemoveAll();
                    cancelled = true;
                    break;
                }
            }
            if (!cancelled) {
                m_nRecordCount = static_cast<std::uint16_t>(count);
                Store().Pack(std::move(packed), count, length, &UnpackInto<R>, this);
            }
            NoteRecordsChanged();
            DeferIdentKeys();
        }
        if (progress)
            progress(100);
    }

    bool HasStoredIdentKeys() const override { return Store().Bytes() != nullptr; }
    const unsigned char* StoredBytes(int index) const
    {
        return Store().Bytes() + static_cast<std::size_t>(index) * Store().RecordLength();
    }
    // With the stored keys: the first index of the run of records whose
    // identifier is id (the index BinarySearchByIdent gives), -1 when none;
    // key := the query's key. A text without a key (too long, a character
    // outside blank to '_', a trailing blank) is no stored identifier.
    int FirstStoredIdent(const std::string& id, std::uint32_t& key) const
    {
        if (!QueryIdentKey(id, key))
            return -1;
        if (m_pPrefixesOf != Store().Bytes() || m_nPrefixesVersion != Store().Version() ||
            m_nPrefixesCount != m_nRecordCount) {
            m_prefixes.assign(kPrefixWords, 0);
            for (int i = 0; i < m_nRecordCount; ++i) {
                const std::uint32_t prefix = PackedKey(i) >> kPrefixShift;
                m_prefixes[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
            }
            m_pPrefixesOf = Store().Bytes();
            m_nPrefixesVersion = Store().Version();
            m_nPrefixesCount = m_nRecordCount;
        }
        if (const std::uint32_t prefix = key >> kPrefixShift; !(m_prefixes[prefix / 64] >> (prefix % 64) & 1))
            return -1;
        return FindKeyRun(key, 0, m_nRecordCount - 1, [this](int i) { return PackedKey(i); });
    }
    std::uint32_t StoredIdentKey(std::size_t index) const override
    {
        return PackedKey(static_cast<int>(index));
    }
    // Five six-bit characters, blank padded: the key of IdentKey.
    std::uint32_t PackedKey(int index) const
    {
        const unsigned char* b = StoredBytes(index);
        return (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]) &
               0x3FFFFFFFu;
    }

    // The headers, then every record packed into one buffer of record count
    // x record length bytes (bytes past a record's fields are zero).
    void StoreRecords(CArchive& ar)
    {
        if (m_nRecordLength < Rec::kPackedLength)
            m_nRecordLength = Rec::kPackedLength;
        CBaseDatabase::Serialize(ar);
        const std::size_t length = m_nRecordLength;
        const auto count = static_cast<std::size_t>(m_nRecordCount);
        std::vector<unsigned char> buffer(count * length);
        for (std::size_t i = 0; i < count; ++i)
            GetRecordPtr(static_cast<int>(i))->PackRecord(buffer.data() + i * length);
        if (!buffer.empty())
            ar.Write(buffer.data(), buffer.size());
    }

    int m_nProgressInterval;
    bool m_bLogStoringRead;
    // The block the records are made in chunk by chunk (UnpackInto).
    void* m_pLazyRecords = nullptr;
    // Which first two characters the stored identifiers have (a bit for
    // each of the 4,096), made at the first look-up on the stored bytes (of
    // those bytes, that version and count): most identifiers asked of
    // member after member are in few members.
    static constexpr std::uint32_t kPrefixShift = 18;
    static constexpr std::size_t kPrefixWords = (std::size_t{1} << (30 - kPrefixShift)) / 64;
    mutable std::vector<std::uint64_t> m_prefixes;
    mutable const unsigned char* m_pPrefixesOf = nullptr;
    mutable std::uint32_t m_nPrefixesVersion = 0;
    mutable int m_nPrefixesCount = -1;
    // Built at the first nearest list (PointGrid.h).
    mutable CPointGrid m_grid;
};

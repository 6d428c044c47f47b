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
class TJeppPointDB : public CBaseDatabase {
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

    void RemoveAll() override
    {
        m_packed.reset();
        m_unpack = nullptr;
        m_pLazyRecords = nullptr;
        m_chunkMade.clear();
        m_prefixes.clear();
        CBaseDatabase::RemoveAll();
    }

    bool GetRecordPosition(int index, double& lat, double& lon) const override
    {
        if (!m_packed || index < 0 || index >= m_nRecordCount)
            return CBaseDatabase::GetRecordPosition(index, lat, lon);
        // As the record unpacks them (CNavPoint: identifier, latitude, longitude).
        const unsigned char* bytes = m_packed.get() + static_cast<std::size_t>(index) * m_nRecordLength;
        CPackedLatLon value;
        value.SetBytes(bytes + 4);
        lat = CLat(value.GetRadians()).GetRadians();
        value.SetBytes(bytes + 7);
        lon = CLon(value.GetRadians()).GetRadians();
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
        ListNearestPoints(*this, lat, lon, keyTemplate, distances, keys, nullptr, &m_grid);
    }

protected:
    // Records are made from their bytes kChunk at a time, at the first
    // access to one of them, in one block of R (room for all, pages touched
    // as they are made); a kind whose records own memory is made whole.
    static constexpr std::size_t kChunk = 256;

    template <class R>
    static void UnpackInto(TJeppPointDB& db, const unsigned char* bytes)
    {
        const std::size_t count = db.m_nRecordCount;
        const std::size_t length = db.m_nRecordLength;
        TRecordBlock<R>& block = db.template NewEmptyRecordBlock<R>(count);
        if constexpr (kRecordFreedWithBlock<R>) {
            db.m_pLazyRecords = block.Data();
            db.m_chunkMade.assign((count + kChunk - 1) / kChunk, 0);
            db.ViewRecordsThrough(&db, &LazyRecordAt<R>);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                R& rec = block.Emplace();
                rec.R::UnpackRaw(bytes + i * length);
                rec.SetOwner(&db);
            }
            db.ViewRecordBlock(block);
        }
    }

    // The record at index, its chunk made first when it is not yet.
    template <class R>
    static CBaseDBRec* LazyRecordAt(void* data, std::size_t index)
    {
        auto& db = *static_cast<TJeppPointDB*>(data);
        R* recs = static_cast<R*>(db.m_pLazyRecords);
        const std::size_t chunk = index / kChunk;
        if (!db.m_chunkMade[chunk]) {
            const std::size_t end = std::min<std::size_t>((chunk + 1) * kChunk, db.m_nRecordCount);
            const std::size_t length = db.m_nRecordLength;
            for (std::size_t i = chunk * kChunk; i < end; ++i) {
                // Records freed with their block: built in place, never destroyed one by one.
                R* rec = ::new (static_cast<void*>(recs + i)) R();
                rec->R::UnpackRaw(db.m_packed.get() + i * length);
                rec->SetOwner(&db);
            }
            db.m_chunkMade[chunk] = 1;
        }
        return recs + index;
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
            CBulkBytes packed;
            try {
                packed = MakeBulkBytes(bytes);
            } catch (const std::bad_alloc&) {
                throw CArchiveException(CArchiveException::badIndex);
            }
            std::vector<unsigned char> scratch;
            try {
                std::memcpy(packed.get(), ar.ReadBlock(bytes, scratch), bytes);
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
                m_packed = std::move(packed);
                m_unpack = &UnpackInto<R>;
                ViewPackedRecords();
            }
            NoteRecordsChanged();
            DeferIdentKeys();
        }
        if (progress)
            progress(100);
    }

    void UnpackBlock() const override
    {
        // The database is never const itself: the records are made once, on demand.
        if (m_unpack)
            m_unpack(*const_cast<TJeppPointDB*>(this), m_packed.get());
        m_unpack = nullptr;
        if (!m_pLazyRecords)
            m_packed.reset();
    }
    // Every record made (something needs the list of them): the bytes are
    // no longer the records' form.
    void MakeDeferredRecords() const override
    {
        CBaseDatabase::MakeDeferredRecords();
        m_packed.reset();
        m_unpack = nullptr;
        m_pLazyRecords = nullptr;
        m_chunkMade.clear();
        m_prefixes.clear();
    }
    bool HasStoredIdentKeys() const override { return m_packed != nullptr && m_bDeferredRecords; }
    const unsigned char* StoredBytes(int index) const
    {
        return m_packed.get() + static_cast<std::size_t>(index) * m_nRecordLength;
    }
    // With the stored keys: the first index of the run of records whose
    // identifier is id (the index BinarySearchByIdent gives), -1 when none;
    // key := the query's key. A text without a key (too long, a character
    // outside blank to '_', a trailing blank) is no stored identifier.
    int FirstStoredIdent(const std::string& id, std::uint32_t& key) const
    {
        if (!QueryIdentKey(id, key))
            return -1;
        if (m_prefixes.empty()) {
            m_prefixes.assign(kPrefixWords, 0);
            for (int i = 0; i < m_nRecordCount; ++i) {
                const std::uint32_t prefix = PackedKey(i) >> kPrefixShift;
                m_prefixes[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
            }
        }
        if (const std::uint32_t prefix = key >> kPrefixShift; !(m_prefixes[prefix / 64] >> (prefix % 64) & 1))
            return -1;
        int first = 0;
        int last = m_nRecordCount - 1;
        while (last >= first) {
            const int middle =
                static_cast<int>((static_cast<unsigned>(first) + static_cast<unsigned>(last)) / 2u);
            const std::uint32_t at = PackedKey(middle);
            if (key < at) {
                last = middle - 1;
            } else if (key > at) {
                first = middle + 1;
            } else {
                int i = middle;
                while (i > 0 && PackedKey(i - 1) == key)
                    --i;
                return i;
            }
        }
        return -1;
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
    // The loaded records' bytes: what the records are made from chunk by
    // chunk, and where positions and identifier keys are read, until a
    // change makes every record (MakeDeferredRecords).
    mutable CBulkBytes m_packed;
    mutable void (*m_unpack)(TJeppPointDB& db, const unsigned char* bytes) = nullptr;
    // Which first two characters the stored identifiers have (a bit for
    // each of the 4,096), made at the first look-up on the stored bytes:
    // most identifiers asked of member after member are in few members.
    static constexpr std::uint32_t kPrefixShift = 18;
    static constexpr std::size_t kPrefixWords = (std::size_t{1} << (30 - kPrefixShift)) / 64;
    mutable std::vector<std::uint64_t> m_prefixes;
    // The block the records are made in chunk by chunk, and which chunks are made.
    mutable void* m_pLazyRecords = nullptr;
    mutable std::vector<unsigned char> m_chunkMade;
    // Built at the first nearest list (PointGrid.h).
    mutable CPointGrid m_grid;
};

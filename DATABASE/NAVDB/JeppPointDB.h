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
// one fixed-length kind (Rec, with kPackedLength, UnpackRaw, PackRaw and
// kStoredLayout) held in one block, read in one piece, written from one
// buffer, and the shared point searches.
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
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override
    {
        return FindPointKey(*this, id, lat, lon, keyTemplate);
    }
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override
    {
        ListPointsById(*this, id, keyTemplate, texts, keys, &PaddedIdentText);
    }
    void FindKeysTogether(IKeyAsks& asks, std::size_t begin, std::size_t end,
                          const CVkrDatabaseKey& keyTemplate) const override
    {
        FindPointKeys(*this, asks, begin, end, keyTemplate);
    }
    void FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                            std::vector<char>& found) const override
    {
        if (!FindPointIdents(*this, asks, found))
            CBaseDatabase::FindMatchingIdents(asks, keyTemplate, found);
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
        if (GetRecordCount() < CPointGrid::kMinRecords)
            return 0;
        return NearestGrid()->NearestBound(*this, lat, lon);
    }
    bool NearestCandidates(double lat, double lon, int n, double limit,
                           std::vector<std::pair<int, double>>& out) const override
    {
        return GetRecordCount() >= CPointGrid::kMinRecords &&
               NearestGrid()->Candidates(*this, lat, lon, n, limit, NearestFilter(), out);
    }
    bool NearestUpperBounds(double lat, double lon, int n, double limit,
                            std::vector<double>& out) const override
    {
        return GetRecordCount() >= CPointGrid::kMinRecords &&
               NearestGrid()->UpperBounds(*this, lat, lon, n, limit, NearestFilter(), out);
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

    // The grid of the nearest lists.
    CPointGrid* NearestGrid() const { return &m_grid; }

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

    // Reads the records that the database header announces
    // (KeepStoredRecords), made by R::UnpackRaw at their first reading.
    // Progress and the cancel flag every m_nProgressInterval records.
    // Records shorter than R's fields raise CArchiveException(badIndex)
    // with nothing kept.
    template <class R>
    void LoadRecords(CArchive& ar, FileProgressFn progress, int* cancel)
    {
        const auto count = static_cast<std::size_t>(LoadedRecordCount());
        const std::size_t length = m_nRecordLength;
        RemoveAll();
        if (count > 0 && length < static_cast<std::size_t>(R::kPackedLength))
            throw CArchiveException(CArchiveException::badIndex);
        KeepStoredRecords<R, Unpack<R>>(ar, count, length, m_nProgressInterval, progress, cancel);
    }
    template <class R>
    struct Unpack {
        void operator()(R& rec, const unsigned char* bytes, std::size_t) const { rec.R::UnpackRaw(bytes); }
    };

    // The headers, then every record packed into one buffer of record count
    // x record length bytes (bytes past a record's fields are zero).
    void StoreRecords(CArchive& ar)
    {
        if (m_nRecordLength < Rec::kPackedLength)
            m_nRecordLength = Rec::kPackedLength;
        CBaseDatabase::Serialize(ar);
        const std::size_t length = m_nRecordLength;
        const auto count = static_cast<std::size_t>(GetRecordCount());
        std::vector<unsigned char> buffer(count * length);
        for (std::size_t i = 0; i < count; ++i)
            GetRecordPtr(static_cast<int>(i))->PackRecord(buffer.data() + i * length);
        if (!buffer.empty())
            ar.Write(buffer.data(), buffer.size());
    }

    int m_nProgressInterval;
    bool m_bLogStoringRead;
    // Built at the first nearest list (PointGrid.h).
    mutable CPointGrid m_grid;
};

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/DbLatLon.h"

class CBaseDBRec;
class CRecordStore;

// A latitude and longitude as the records store them: the signed 24-bit
// values of CDbLatLon::GetValue (2^23 = 180 degrees).
struct CStoredPosition {
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    bool operator==(const CStoredPosition&) const = default;
};

// The records of a member as it holds them, read without making them: from
// their stored bytes while those are the records' form and the record type
// names its layout, else from the records themselves. The one place that
// knows where a stored record keeps its identifier and position.
class CStoredRecords {
public:
    // Where a record type keeps, in its stored bytes, its identifier (five
    // characters six bits each in four bytes; kNone: none) and its latitude
    // and longitude (three bytes each, as CDbLatLon stores them).
    class Layout {
    public:
        static constexpr std::size_t kNone = SIZE_MAX;
        constexpr Layout(std::size_t identAt, std::size_t latAt, std::size_t lonAt)
            : m_identAt(identAt), m_latAt(latAt), m_lonAt(lonAt)
        {
        }

    private:
        friend class CStoredRecords;
        std::size_t m_identAt;
        std::size_t m_latAt;
        std::size_t m_lonAt;
    };

    // Nothing held.
    CStoredRecords() = default;
    // count records of length bytes each at bytes, laid out as layout; the
    // records of store answer where the bytes do not (null bytes, or a
    // layout that does not fit the length).
    CStoredRecords(const unsigned char* bytes, std::size_t count, std::size_t length, const Layout* layout,
                   const CRecordStore* store = nullptr);

    std::size_t Size() const { return m_count; }
    // Whether the positions come from the stored bytes (no record is made for them).
    bool Stored() const { return m_bytes != nullptr; }
    // Whether the identifiers do too (the layout keeps them).
    bool StoredIdents() const { return m_bytes && m_identAt != Layout::kNone; }

    // The key of CBaseDatabase::IdentKey of record i's identifier; false
    // when it has none. A stored identifier always has one.
    bool IdentKey(std::size_t i, std::uint32_t& key) const
    {
        if (StoredIdents()) {
            key = SixBitIdentKey(Record(i) + m_identAt);
            return true;
        }
        return RecordIdentKey(i, key);
    }
    // Whether record i's identifier is id; keyed: key is IdentKey of id. A
    // stored identifier always has a key: an id without one matches none.
    bool HasIdent(std::size_t i, std::string_view id, bool keyed, std::uint32_t key) const
    {
        if (StoredIdents())
            return keyed && SixBitIdentKey(Record(i) + m_identAt) == key;
        return RecordHasIdent(i, id);
    }

    // Record i's stored latitude and longitude values (as GetDbLat and GetDbLon give them).
    CStoredPosition Position(std::size_t i) const
    {
        return m_bytes ? PositionAt(Record(i)) : RecordPosition(i);
    }
    // The same as CDbLatLon.
    void DbPosition(std::size_t i, CDbLatLon& lat, CDbLatLon& lon) const;
    // The same in radians, as GetLat and GetLon give them.
    void Radians(std::size_t i, double& lat, double& lon) const
    {
        if (m_bytes) {
            const CStoredPosition p = PositionAt(Record(i));
            lat = CDbLatLon::RadiansOf(p.lat);
            lon = CDbLatLon::RadiansOf(p.lon);
            return;
        }
        RecordRadians(i, lat, lon);
    }

    // f(i, position) for every step-th record from the first, in index order.
    template <class F>
    void ForEachPosition(F&& f, std::size_t step = 1) const
    {
        if (step == 0)
            return;
        if (!m_bytes) {
            for (std::size_t i = 0; i < m_count; i += step)
                f(i, RecordPosition(i));
            return;
        }
        if (m_window != kNoWindow) {
            // The layout in locals over a whole pass: f's stores cannot change it.
            const std::size_t window = m_window, stride = m_length * step;
            const unsigned latShift = m_latShift, lonShift = m_lonShift;
            const unsigned char* rec = m_bytes;
            // Unrolled: the loop's own steps are a good part of a pass.
#pragma GCC unroll 4
            for (std::size_t i = 0; i < m_count; i += step, rec += stride)
                f(i, WindowPosition(rec + window, latShift, lonShift));
            return;
        }
        WalkPositions(m_bytes, m_count, step, f);
    }
    // f(k, position of record indexes[k]) for each k in order, the layout
    // read once (a pass over a list of records).
    template <class F>
    void ForEachPositionOf(std::span<const std::uint16_t> indexes, F&& f) const
    {
        if (m_bytes && m_window != kNoWindow) {
            const unsigned char* const window = m_bytes + m_window;
            const std::size_t length = m_length;
            const unsigned latShift = m_latShift, lonShift = m_lonShift;
            for (std::size_t k = 0; k < indexes.size(); ++k)
                f(k, WindowPosition(window + indexes[k] * length, latShift, lonShift));
            return;
        }
        for (std::size_t k = 0; k < indexes.size(); ++k)
            f(k, Position(indexes[k]));
    }
    // f(k, position) for the count records of this length and layout
    // stored one after another from run, elsewhere in the bytes this view
    // reads (a view that reads none calls nothing): one view for the runs
    // of records between other data.
    template <class F>
    void ForEachPositionIn(const unsigned char* run, std::size_t count, F&& f) const
    {
        if (m_bytes)
            WalkPositions(run, count, 1, f);
    }

private:
    static constexpr std::size_t kNoWindow = SIZE_MAX;

    template <class F>
    void WalkPositions(const unsigned char* rec, std::size_t count, std::size_t step, F& f) const
    {
        // Both fields from one 8-byte read where they lie within 8 bytes
        // of a record (every layout in use), else three bytes each.
        const std::size_t stride = m_length * step;
        if (m_window != kNoWindow) {
            // The layout read in the loop: in runs of a few records (a
            // runway list) locals cost more than they save.
            for (std::size_t i = 0; i < count; i += step, rec += stride)
                f(i, WindowPosition(rec + m_window, m_latShift, m_lonShift));
        } else {
            for (std::size_t i = 0; i < count; i += step, rec += stride)
                f(i, BytePosition(rec));
        }
    }

    const unsigned char* Record(std::size_t i) const
    {
        return m_bytes + i * m_length;
    }
    CStoredPosition PositionAt(const unsigned char* rec) const
    {
        return m_window != kNoWindow ? WindowPosition(rec + m_window, m_latShift, m_lonShift)
                                     : BytePosition(rec);
    }
    // Both fields from the 8 bytes at window, each latShift and lonShift bits from its start.
    static CStoredPosition WindowPosition(const unsigned char* window, unsigned latShift, unsigned lonShift)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, window, sizeof v);
        if constexpr (std::endian::native == std::endian::little)
            v = __builtin_bswap64(v);
        // Each field shifted to the top, then its sign carried down.
        return {static_cast<std::int32_t>(static_cast<std::int64_t>(v << latShift) >> 40),
                static_cast<std::int32_t>(static_cast<std::int64_t>(v << lonShift) >> 40)};
    }
    CStoredPosition BytePosition(const unsigned char* rec) const
    {
        return {ValueAt(rec + m_latAt), ValueAt(rec + m_lonAt)};
    }
    static std::int32_t ValueAt(const unsigned char* b)
    {
        const auto v = static_cast<std::uint32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8);
        return static_cast<std::int32_t>(v) >> 8;
    }

    // The records' own answers.
    bool RecordIdentKey(std::size_t i, std::uint32_t& key) const;
    bool RecordHasIdent(std::size_t i, std::string_view id) const;
    CStoredPosition RecordPosition(std::size_t i) const;
    void RecordRadians(std::size_t i, double& lat, double& lon) const;
    const CBaseDBRec* RecordOf(std::size_t i) const;

    const unsigned char* m_bytes = nullptr;
    std::size_t m_count = 0;
    std::size_t m_length = 0;
    std::size_t m_identAt = 0;
    std::size_t m_latAt = 0;
    std::size_t m_lonAt = 0;
    // Where the 8-byte read of both fields begins, and how far each field
    // lies from its start (bits).
    std::size_t m_window = kNoWindow;
    unsigned m_latShift = 0;
    unsigned m_lonShift = 0;
    const CRecordStore* m_store = nullptr;
};

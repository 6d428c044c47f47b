/*
 * Gives identifiers and positions of a member's records from packed bytes or, failing that, from
 * record objects. The constructor makes the choice once: m_bytes is set only after the layout
 * passes its checks, and later reads branch on it. The Record... methods are the object path and
 * go through RecordOf. Bytes and store are held as plain pointers, so both must outlive the view.
 */
#include "DATABASE/FRAMEWORK/StoredRecords.h"

#include <algorithm>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/RecordStore.h"

CStoredRecords::CStoredRecords(const unsigned char* bytes, std::size_t count, std::size_t length,
                               const Layout* layout, const CRecordStore* store)
    : m_count(count), m_length(length), m_store(store)
{
    if (!bytes || !layout)
        return;
    // Each offset is compared with length before the subtraction, because an unsigned difference
    // would wrap. With length 10, a latitude at 7 fits (10 - 7 = 3) and one at 8 does not.
    const std::size_t latAt = layout->m_latAt, lonAt = layout->m_lonAt, identAt = layout->m_identAt;
    // A layout the records' length cannot hold is read from the records.
    const bool fits = latAt <= length && length - latAt >= 3 && lonAt <= length && length - lonAt >= 3 &&
                      (identAt == Layout::kNone || (identAt <= length && length - identAt >= 4));
    if (!fits)
        return;
    m_bytes = bytes;
    m_identAt = identAt;
    m_latAt = latAt;
    m_lonAt = lonAt;
    // The 8 bytes that hold both fields, within the record.
    const std::size_t first = std::min(latAt, lonAt), end = std::max(latAt, lonAt) + 3;
    if (length >= 8 && end - first <= 8) {
        // Pulled back where needed so the read ends inside the record, which matters for the last
        // one. With length 12, latAt 6 and lonAt 9, at is 4 and the shifts are 16 and 40 bits.
        const std::size_t at = std::min(first, length - 8);
        if (at + 8 >= end) {
            m_window = at;
            m_latShift = static_cast<unsigned>(8 * (latAt - at));
            m_lonShift = static_cast<unsigned>(8 * (lonAt - at));
        }
    }
}

void CStoredRecords::DbPosition(std::size_t i, CDbLatLon& lat, CDbLatLon& lon) const
{
    if (m_bytes) {
        lat.SetBytes(Record(i) + m_latAt);
        lon.SetBytes(Record(i) + m_lonAt);
        return;
    }
    if (const CBaseDBRec* rec = RecordOf(i)) {
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
    }
}

const CBaseDBRec* CStoredRecords::RecordOf(std::size_t i) const
{
    return m_store ? m_store->At(i) : nullptr;
}

bool CStoredRecords::RecordIdentKey(std::size_t i, std::uint32_t& key) const
{
    const CBaseDBRec* rec = RecordOf(i);
    return rec && CBaseDatabase::IdentKey(rec->GetID(), key);
}

bool CStoredRecords::RecordHasIdent(std::size_t i, std::string_view id) const
{
    const CBaseDBRec* rec = RecordOf(i);
    return rec && rec->CompareID(id) == 0;
}

CStoredPosition CStoredRecords::RecordPosition(std::size_t i) const
{
    CDbLatLon lat, lon;
    if (const CBaseDBRec* rec = RecordOf(i)) {
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
    }
    return {lat.GetValue(), lon.GetValue()};
}

// With no record, lat and lon keep the caller's values.
void CStoredRecords::RecordRadians(std::size_t i, double& lat, double& lon) const
{
    if (const CBaseDBRec* rec = RecordOf(i)) {
        lat = rec->GetLat().GetRadians();
        lon = rec->GetLon().GetRadians();
    }
}

/*
 * A small point database for tests, with records of an identifier and a position packed into
 * fixed-length buffers. Serialize moves those buffers through an archive after the base class
 * part. The searches walk the records in order and return keys copied from a template, with the
 * record's index in m_nPart[1]. CTestSet supplies that template for each database it asks.
 */
#include "support/TestPointDB.h"

#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/DoubleArray.h"
#include "foundation/Geodesy.h"
#include "platform/core/Archive.h"

void CTestPointRec::PackRecord(unsigned char* buffer) const
{
    // The identifier starts at byte 0, the latitude at 4 and the longitude at 7; Unpack must use
    // the same offsets.
    PackSixBitString(m_id, buffer, 4);
    m_lat.GetBytes(buffer + 4);
    m_lon.GetBytes(buffer + 7);
}

void CTestPointRec::Unpack(const unsigned char* buffer)
{
    m_id = UnpackSixBitString(buffer, 4);
    // With the padding left on, a loaded identifier would not equal the plain one that FindKey and
    // ListMatchingKeys compare it with.
    TrimTrailingSpaces(m_id);
    m_lat.SetBytes(buffer + 4);
    m_lon.SetBytes(buffer + 7);
}

CTestPointDB::CTestPointDB(std::uint16_t type, int capacity)
{
    SetDBType(type);
    SetRecordLength(CTestPointRec::kLength);
    SetMaxRecords(capacity);
    SetTypeName("Test Points");
    SetFileName("POINTS.DAT");
}

CBaseDBRec* CTestPointDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    // The copy is a new object of the record's real type; a record of another type is left to the
    // base class.
    if (const auto* p = dynamic_cast<const CTestPointRec*>(&rec))
        return new CTestPointRec(*p);
    return CBaseDatabase::NewRecordCopy(rec);
}

void CTestPointDB::Serialize(CArchive& ar)
{
    CBaseDatabase::Serialize(ar);
    unsigned char b[CTestPointRec::kLength];
    if (ar.IsStoring()) {
        // The simulated full disk strikes after the base class part and before the first record.
        if (m_bFailWrite)
            throw CFileException(CFileException::diskFull, "test");
        for (const CBaseDBRec* rec : Records()) {
            rec->PackRecord(b);
            ar.Write(b, sizeof b);
        }
        return;
    }
    // The count is asked for only after the base class has gone through its part of the archive.
    const auto count = static_cast<std::uint16_t>(LoadedRecordCount());
    // All records share one block, and each is unpacked and given its owner before it is appended.
    CTestPointRec* block = NewRecordBlock<CTestPointRec>(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        ar.ReadExact(b, sizeof b);
        block[i].Unpack(b);
        block[i].SetOwner(this);
        AppendFromBlock(block[i]);
    }
}

CVkrDatabaseKey CTestPointDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                      const CVkrDatabaseKey& keyTemplate) const
{
    // The first record equal in identifier, latitude and longitude wins; without one the base
    // class decides.
    for (int i = 0; i < GetRecordCount(); ++i) {
        const auto* rec = static_cast<const CTestPointRec*>(GetRecordPtr(i));
        if (rec->m_id == id && rec->m_lat == lat && rec->m_lon == lon) {
            CVkrDatabaseKey key = keyTemplate;
            key.m_nPart[1] = i;
            return key;
        }
    }
    return CBaseDatabase::FindKey(id, lat, lon, keyTemplate);
}

void CTestPointDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                    CStringArray& texts, CKeyList& keys) const
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        if (GetRecordPtr(i)->GetID() != id)
            continue;
        CVkrDatabaseKey key = keyTemplate;
        key.m_nPart[1] = i;
        // Both lists grow together, so a text and its key share an index, provided the lists were
        // equally long before.
        texts.push_back(id);
        keys.Add(key);
    }
}

void CTestPointDB::ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                               CDoubleArray& distances, CKeyList& keys) const
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CBaseDBRec* rec = GetRecordPtr(i);
        double course = 0, d = 0;
        GetCourseDistanceLatLon(lat, lon, rec->GetLat(), rec->GetLon(), course, d);
        // The same position serves both lists, and dropping the last entry of each keeps their
        // length. The caller therefore sets how many results there are by the length it passes in.
        // With ascending distances 5, 9, 20, a record at 7 goes in at index 1 and 20 falls out
        // with its key.
        const int at = distances.InsertSorted(d);
        if (at < 0)
            continue;
        CVkrDatabaseKey key = keyTemplate;
        key.m_nPart[1] = i;
        keys.InsertAt(at, key);
        keys.RemoveAt(keys.GetSize() - 1);
        distances.RemoveAt(distances.GetSize() - 1, 1);
    }
}

void CTestSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                CKeyList& keys) const
{
    // The database's index i goes into the template, and the database adds the record's index, so
    // a key leads back to both.
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (IsTypeInMask(GetDatabaseType(i), mask))
            GetDatabaseAt(i)->ListMatchingKeys(id, CVkrDatabaseKey(i, -1, -1, -1, -1, 3), texts, keys);
}

CTestPointDB* CTestSet::Add(std::uint16_t type)
{
    auto db = std::make_unique<CTestPointDB>(type);
    // The pointer is taken before the move hands ownership on; callers may use it but must not
    // delete it.
    CTestPointDB* p = db.get();
    db->SetDatabaseSet(this);
    AddDatabase(std::move(db));
    return p;
}

/*
 * Builds the small world in which the procedure databases are tested: a navigation set with a few
 * known points, and a pilot set chained to it. A lookup by identifier or position asks the pilot
 * set first and then goes on to the navigation set, while a lookup by key is routed by the kind
 * stored in the key. The constructor fills the navigation set, adds and prepares the pilot
 * databases, and installs the application state last.
 */
#include "PilotFixture.h"

#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"

CVkrDatabaseKey CAnyPointDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                     const CVkrDatabaseKey& keyTemplate) const
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CBaseDBRec* rec = GetRecordPtr(i);
        CDbLatLon rlat, rlon;
        rec->GetDbLat(rlat);
        rec->GetDbLon(rlon);
        // Identifier and both coordinates must be equal, with no tolerance. Of duplicate records
        // the one with the lowest index wins.
        if (rec->GetID() == id && rlat == lat && rlon == lon) {
            CVkrDatabaseKey key = keyTemplate;
            key.m_nPart[1] = i;
            return key;
        }
    }
    CVkrDatabaseKey none;
    none.SetNull();
    return none;
}

bool CAnyPointDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    const CBaseDBRec* rec = GetRecordPtr(index);
    if (!rec)
        return false;
    // The navaid class has to be tested first, because the other branch casts without a check. A
    // third record class in such a database would need its own branch here.
    if (const auto* nav = dynamic_cast<const CTestNavaidRec*>(rec))
        out = std::make_unique<CTestNavaidRec>(*nav);
    else
        out = std::make_unique<CTestPointRec>(*static_cast<const CTestPointRec*>(rec));
    return true;
}

// Keys of this set come before those of the next one, since both append to the same lists. Each
// database gets a template key with its index and the set's kind, which lets GetRecord find the
// way back.
void CKindSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                CKeyList& keys) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (IsTypeInMask(GetDatabaseType(i), mask))
            GetDatabaseAt(i)->ListMatchingKeys(id, CVkrDatabaseKey(i, -1, -1, -1, -1, m_nKind), texts, keys);
    if (m_pNext)
        m_pNext->ListMatchingKeys(id, mask, texts, keys);
}

CVkrDatabaseKey CKindSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                  std::uint32_t mask, std::uint16_t type) const
{
    CVkrDatabaseKey key = CTestSet::FindKey(id, lat, lon, mask, type);
    if (!key.IsNull(0)) {
        // The kind is stamped on here so that a later GetRecord or GetKeyType is answered by the
        // set that found the point.
        key.m_nKind = m_nKind;
        return key;
    }
    return m_pNext ? m_pNext->FindKey(id, lat, lon, mask, type) : key;
}

CBaseDBRec* CKindSet::GetRecord(const CVkrDatabaseKey& key) const
{
    // Database indexes repeat from set to set, so a key of another kind must not be looked up
    // here: it would hit an unrelated database. The last set in the chain takes the key whatever
    // its kind.
    if (m_pNext && key.m_nKind != m_nKind)
        return m_pNext->GetRecord(key);
    return CTestSet::GetRecord(key);
}

std::uint16_t CKindSet::GetKeyType(const CVkrDatabaseKey& key) const
{
    if (m_pNext && key.m_nKind != m_nKind)
        return m_pNext->GetKeyType(key);
    return CTestSet::GetKeyType(key);
}

CAnyPointDB* CKindSet::AddPoints(std::uint16_t type)
{
    auto db = std::make_unique<CAnyPointDB>(type);
    // The plain pointer is taken before the move, as the set owns the database from then on.
    CAnyPointDB* p = db.get();
    db->SetDatabaseSet(this);
    AddDatabase(std::move(db));
    return p;
}

CPilotWorld::CPilotWorld(int type) : systemType(type)
{
    const auto add = [this](std::uint16_t t) { return nav.AddPoints(t); };
    add(0x11)->Append(std::make_unique<CTestNavaidRec>("SEA", CDbLatLon(47.4354 * kDeg).GetRadians(),
                                                       CDbLatLon(-122.3097 * kDeg).GetRadians(),
                                                       0x04 | 0x08));
    add(0x12)->Append(std::make_unique<CTestPointRec>("KSEA", 47.4490 * kDeg, -122.3093 * kDeg));
    CAnyPointDB* enroute = add(0x14);
    enroute->Append(std::make_unique<CTestPointRec>("ALPHA", 47.6 * kDeg, -122.3 * kDeg));
    enroute->Append(std::make_unique<CTestPointRec>("BRAVO", 47.7 * kDeg, -122.4 * kDeg));
    enroute->Append(std::make_unique<CTestPointRec>("CHARL", 47.8 * kDeg, -122.5 * kDeg));
    add(0x13)->Append(std::make_unique<CTestNavaidRec>("BF", 47.55 * kDeg, -122.31 * kDeg, 0x80));
    // The databases have no group 4 of their own: a world of type 4 sets them to 3, while the
    // application state still reports 4.
    const int group = type == 4 ? 3 : type;
    for (CPilotRefDB* db : {static_cast<CPilotRefDB*>(pilot.AddMember<CPilotApproachRefDB>()),
                            static_cast<CPilotRefDB*>(pilot.AddMember<CPilotSidRefDB>()),
                            static_cast<CPilotRefDB*>(pilot.AddMember<CPilotStarRefDB>()),
                            static_cast<CPilotRefDB*>(pilot.AddMember<CPilotRunwayRefDB>())}) {
        db->Format();
        db->SetSystemType(group);
    }
    pilot.AddMember<CPilotApproachDB>()->SetSystemType(group);
    pilot.AddMember<CPilotSidDB>()->SetSystemType(group);
    pilot.AddMember<CPilotStarDB>()->SetSystemType(group);
    // The state registers itself globally and keeps pointers to both sets. It is declared after
    // them in the struct, so it is destroyed first and restores the previous state while they
    // still exist.
    app = std::make_unique<CPilotAppState>(type, &nav, &pilot);
}

CPilotWorld::~CPilotWorld() = default;

CVkrDatabaseKey CPilotWorld::NavKey(const std::string& id) const
{
    CStringArray texts;
    CKeyList keys;
    nav.ListMatchingKeys(id, 0xFFFFFFFF, texts, keys);
    // An unknown identifier gives a default key rather than a failure, so a misspelt name in a
    // test shows up only later. Of several matches the first is taken.
    return keys.IsEmpty() ? CVkrDatabaseKey() : *keys.GetAt(0);
}

CPilotRefDB* CPilotWorld::RefDB(std::uint16_t type) const
{
    CBaseDatabase* db = nullptr;
    pilot.FindDatabase(type, db);
    return dynamic_cast<CPilotRefDB*>(db);
}

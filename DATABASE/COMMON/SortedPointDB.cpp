/*
 * Keeps point records in identifier order and answers adds, replacements, searches and navigation
 * checks from that one list. AddSorted asks the owning set about the identifier, then finds the
 * slot by binary search; ReplaceRecord goes through the virtual AddRecord and sorts afterwards.
 * Searches are handed to the shared point search functions. CheckIdents and CheckReferences leave
 * their result as a status in the records, and AddReportLines turns those statuses into text, so
 * it has to run after them.
 */
#include "DATABASE/COMMON/SortedPointDB.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "platform/core/Progress.h"

namespace {
constexpr const char* kSrc = "DATABASE\\POINTDB";
// Divisor for the distances in metres that the geodesy call gives: 2778 m / 1852 = 1.5 nm.
constexpr double kMetresPerNm = 1852.0;

// Each text starts with the tab that parts it from the identifier before it in the report line.
// statusUnavailable has no case of its own and gets the default text.
std::string StatusText(const CUserPointRec& rec)
{
    switch (rec.GetUpdateStatus()) {
        case CSortedPointDB::statusMoved:
            return "\tReference point has been moved " + FormatString("%.3f", rec.GetMovedDistance()) + " nm";
        case CSortedPointDB::statusMovedFar:
            return "\tReference point has moved more than  25 nm";
        case CSortedPointDB::statusIdentInNavDB:
            return "\tIdentifier used in Nav Database";
        case CSortedPointDB::statusNotFound:
            return "\tReference point not found or moved";
        case CSortedPointDB::statusOtherArea:
            return "\tReference point found in another area db";
        case CSortedPointDB::statusOtherDataType:
            return "\tReference point found in another data type db";
        case CSortedPointDB::statusReferenceLost:
            return "\tReference data lost: reference file missing or damaged";
        default:
            return "\tElement needs attention";
    }
}
}  // namespace

IMPLEMENT_DYNAMIC(CSortedPointDB, CBaseDatabase)

CSortedPointDB::~CSortedPointDB()
{
    // The qualified name fixes which RemoveAll runs: derived parts are already destroyed here, so
    // no override of theirs could be reached.
    CSortedPointDB::RemoveAll();
}

CBaseDBRec* CSortedPointDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    // Null means the record is of another class; the base class then decides what to do with it.
    if (CUserPointRec* copy = NewPointCopy(rec))
        return copy;
    return CBaseDatabase::NewRecordCopy(rec);
}

// LoadPointRecords calls this after emptying the database and before reading record bytes, so a
// refused header leaves the database empty. Navigation files are free of the count limit but not
// of the length test.
void CSortedPointDB::CheckLoadedHeader(int count, int length) const
{
    // A record length other than the form's describes a file that would not
    // be written back the same (navigation files included): corrupt.
    if (m_nRecordLength != length || (m_nKind != kindNavigation && count > GetLoadLimit())) {
        MDN_LOG(kSrc, "Point file header does not fit the database", 1);
        throw CArchiveException(CArchiveException::badIndex);
    }
}

void CSortedPointDB::GetIDList(CStringArray& list) const
{
    // Appends in index order without clearing, so positions in the list equal record indexes only
    // if the caller passes an empty list.
    for (int i = 0; i < GetRecordCount(); ++i)
        list.push_back(GetPointPtr(i)->GetID());
}

bool CSortedPointDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    // The format type is shared by the whole process and may stand for another family, so it is
    // set before the copy is made. On a bad index neither it nor out is touched.
    ApplyFormatType();
    out.reset(NewPointCopy(*GetPointPtr(index)));
    return true;
}

bool CSortedPointDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    ApplyFormatType();
    // The old record is taken out, not deleted, so that the add finds its
    // identifier free and its room counted out; an add that is refused or
    // throws leaves it back where it was.
    CTakenRecord old = ChangeRecords().Take(static_cast<std::size_t>(index));
    // The index returned counts positions in the list without the old record. A negative result
    // leaves through the return below, where the destructor of old puts the record back.
    const int added = AddRecord(rec);
    if (added < 0)
        return false;
    try {
        // A member whose add appends (the navigation airports) leaves the
        // record at the end: move it to where its identifier sorts.
        PlaceSorted(added, index);
    } catch (...) {
        // The new record must be out of the list before the rethrow, because unwinding then
        // restores old at its former index, which is right only if the list is as it was after the
        // Take.
        ChangeRecords().Take(static_cast<std::size_t>(added)).Leave();
        throw;
    }
    // Only here is the old record given up; every earlier way out still restores it.
    old.Leave();
    return true;
}

int CSortedPointDB::CountRefLinks() const
{
    // The first record's type stands for the whole database. With no records the loop does not run
    // and the result is 0.
    const std::uint16_t refType = GetRecordCount() > 0 ? GetPointPtr(0)->GetRefDBType() : 0;
    int links = 0;
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CUserPointRec* rec = GetPointPtr(i);
        // Each comparison adds 0 or 1, so a record with both links of this type counts twice.
        // Links are stored high byte first: bytes 01 02 read as 0x0102.
        links += GetBE16(rec->GetRefLink1()) == refType;
        links += GetBE16(rec->GetRefLink2()) == refType;
    }
    return links;
}

// --- sorted identifiers ----------------------------------------------------

int CSortedPointDB::FindInsertIndex(const std::string& id) const
{
    // Halves the range [lo, hi) until lo is the first record not less than id. With A, C, E and id
    // D: mid 1 (C) is less, so lo = 2; mid 2 (E) is not, so hi = 2, and D goes to index 2. The
    // result is right only while the records stay in byte order.
    int lo = 0, hi = GetRecordCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (GetPointPtr(mid)->GetID().compare(id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals the record count when id sorts after all records; the count test must come first,
    // as GetPointPtr gives null there.
    return lo < GetRecordCount() && GetPointPtr(lo)->GetID() == id ? -1 : lo;
}

bool CSortedPointDB::IsIdentifierFree(const std::string& id, std::uint32_t ownMask) const
{
    if (!m_pDBSet)
        return true;
    CStringArray texts;
    CKeyList keys;
    // Both calls share one key list, so a match under either mask makes the identifier taken.
    m_pDBSet->ListMatchingKeys(id, kNavPointMask, texts, keys);
    m_pDBSet->ListMatchingKeys(id, ownMask, texts, keys);
    return keys.IsEmpty();
}

// The refusals are tested from cheap to costly, and nothing is changed until all have passed. The
// set is asked before the local search because a matching identifier may sit in another member.
int CSortedPointDB::AddSorted(const CBaseDBRec& rec, bool full, std::uint32_t ownMask)
{
    if (full)
        return -3;
    ApplyFormatType();
    std::unique_ptr<CUserPointRec> copy(NewPointCopy(rec));
    if (!copy)
        return -1;
    const std::string id = copy->GetID();
    if (!IsIdentifierFree(id, ownMask))
        return -2;
    const int at = FindInsertIndex(id);
    if (at < 0)
        return -2;
    // The source record may carry a status from an earlier check; without the reset it would
    // appear in this database's report.
    copy->SetUpdateStatus(statusNone);
    copy->SetOwner(this);
    try {
        ChangeRecords().Insert(static_cast<std::size_t>(at), std::move(copy));
    } catch (const std::bad_alloc&) {
        // Only lack of memory becomes a return code. Other exceptions go on to the caller, which
        // ReplaceRecord relies on its taken record to survive.
        return -1;
    }
    NoteRecordsChanged();
    return at;
}

// --- searches (the shared point searches over the sorted records) --------

CVkrDatabaseKey CSortedPointDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                        const CVkrDatabaseKey& keyTemplate) const
{
    return FindPointKey(*this, id, lat, lon, keyTemplate);
}

void CSortedPointDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                      CStringArray& texts, CKeyList& keys) const
{
    CVkrDatabaseKey key = keyTemplate;
    // The template may name another kind, so a copy is stamped with this database's own before
    // keys are made from it.
    key.m_nKind = m_nKind;
    ListPointsById(*this, id, key, texts, keys, &PaddedIdentText);
}

void CSortedPointDB::FindKeysTogether(IKeyAsks& asks, std::size_t begin, std::size_t end,
                                      const CVkrDatabaseKey& keyTemplate) const
{
    FindPointKeys(*this, asks, begin, end, keyTemplate);
}

void CSortedPointDB::FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                                        std::vector<char>& found) const
{
    // False means the shared search did not answer, and the base class does the work on the same
    // found entries.
    if (!FindPointIdents(*this, asks, found))
        CBaseDatabase::FindMatchingIdents(asks, keyTemplate, found);
}

void CSortedPointDB::ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                        const CVkrDatabaseKey& keyTemplate, double distance,
                                        CStringArray& texts, CKeyList& keys) const
{
    ListPointsWithinDistance(*this, lat, lon, keyTemplate, distance, texts, keys, &PaddedPointText);
}

void CSortedPointDB::ListNearest(const CLatOrLon& lat, const CLatOrLon& lon,
                                 const CVkrDatabaseKey& keyTemplate, CDoubleArray& distances,
                                 CKeyList& keys) const
{
    // The key is a copy so that the kind can be set. m_grid is mutable because this const search
    // may have to build it.
    CVkrDatabaseKey key = keyTemplate;
    key.m_nKind = m_nKind;
    // The grid is built again at the first search after the records changed.
    ListNearestPoints(*this, lat, lon, key, distances, keys, nullptr, &m_grid);
}

void CSortedPointDB::GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key)
{
    CBaseDBRec* rec = GetRecordPtr(key.m_nPart[1]);
    if (!rec)
        throw CInvalidArgException();
    rec->GetDisplayList(m_pDBSet, list, key);
}

void CSortedPointDB::GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    CBaseDBRec* rec = GetRecordPtr(key.m_nPart[1]);
    if (!rec)
        throw CInvalidArgException();
    rec->GetRouteDisplayRec(m_pDBSet, row, key);
}

// --- check against a navigation database -----------------------------------

void CSortedPointDB::CheckIdents(std::uint32_t mask, std::vector<char>* inNav)
{
    const CDatabaseSet* nav = NavSetOf(m_pDBSet);
    MDN_ASSERT(kSrc, nav != nullptr);
    const std::size_t count = static_cast<std::size_t>(GetRecordCount());
    // Earlier knowledge counts only if there is one entry per record; an empty or outdated vector
    // makes all identifiers be asked again.
    const bool told = inNav && inNav->size() == count;
    if (!nav || count == 0) {
        if (inNav)
            inNav->clear();
        return;
    }
    // All identifiers asked together: a member answers them in one walk.
    // A record whose reference data are lost is not asked (marked 2, as
    // found already); one found is marked 1, one known marked as told.
    std::vector<char> found(count, 0);
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < count; ++i) {
        StepFileProgress(i, count, 1024);
        // Tested before the told entries, so that these cannot overrule lost reference data.
        if (GetPointPtr(static_cast<int>(i))->GetUpdateStatus() == statusReferenceLost)
            found[i] = 2;
        else if (told && (*inNav)[i] != 0)
            found[i] = (*inNav)[i];
        else if (told)
            asked.push_back(i);
    }
    if (!told) {
        nav->FindMatchingIdents(
            CIdentAsks(count, [this](std::size_t i) { return GetPointPtr(static_cast<int>(i))->GetID(); }),
            mask, found);
    } else if (!asked.empty()) {
        // Only the identifiers not known.
        std::vector<char> some(asked.size(), 0);
        nav->FindMatchingIdents(CIdentAsks(asked.size(),
                                           [this, &asked](std::size_t k) {
                                               return GetPointPtr(static_cast<int>(asked[k]))->GetID();
                                           }),
                                mask, some);
        // some is indexed by question, found by record. With inNav {1, 0, 3, 0}, asked is {1, 3};
        // answers {1, 0} make found {1, 1, 3, 0}. Records 0 and 1 get the status, and the caller
        // gets back {1, 1, 0, 0}.
        for (std::size_t k = 0; k < asked.size(); ++k)
            found[asked[k]] = some[k];
    }
    for (std::size_t i = 0; i < count; ++i)
        if (found[i] == 1)
            GetPointPtr(static_cast<int>(i))->SetUpdateStatus(statusIdentInNavDB);
    if (!inNav)
        return;
    for (char& f : found)
        if (f == 3)
            f = 0;
    *inNav = std::move(found);
}

void CSortedPointDB::CheckReferences(bool nearestStep)
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        StepFileProgress(static_cast<std::size_t>(i), static_cast<std::size_t>(GetRecordCount()), 1024);
        CUserPointRec* rec = GetPointPtr(i);
        if (rec->GetUpdateStatus() == statusReferenceLost)
            continue;
        // A link of 0 means no reference. The second link is looked at only when the first is
        // present.
        const bool first = GetBE16(rec->GetRefLink1()) != 0;
        const bool both = first && GetBE16(rec->GetRefLink2()) != 0;
        if (!first)
            continue;
        const int status1 = CheckReference(*rec, rec->GetRefImage1(), nearestStep);
        // -1 keeps the present status, such as the one CheckIdents set; any other result replaces
        // it, 0 included.
        if (status1 >= 0)
            rec->SetUpdateStatus(status1);
        // Once the first reference is not found, the second is not looked at and cannot overwrite
        // that status.
        if (!both || status1 == statusNotFound)
            continue;
        const int status2 = CheckReference(*rec, rec->GetRefImage2(), nearestStep);
        if (status2 >= 0)
            rec->SetUpdateStatus(status2);
    }
}

int CSortedPointDB::CheckReference(CUserPointRec& rec, const unsigned char* image, bool nearestStep) const
{
    // Look-ups through the owning (pilot) set: its own members first, then
    // its navigation set.
    const CDatabaseSet* set = m_pDBSet;
    const CDatabaseSet* nav = NavSetOf(m_pDBSet);
    if (!set)
        set = nav;
    if (!set)
        return -1;
    char chars[5];
    // Layout read from the image: packed identifier in bytes 0 to 3, latitude from 4, longitude
    // from 7, type in byte 15. Five characters of six bits take 30 of the 32 bits.
    UnpackSixBit4To5(image, chars);
    std::string id(chars, 5);
    TrimTrailingSpaces(id);
    CDbLatLon lat, lon;
    lat.SetBytes(image + 4);
    lon.SetBytes(image + 7);
    const std::uint16_t type = image[15];
    // A reference of a kind the type mask left out at load is not checked.
    if (type != 0 && KindLeftOutAtLoad(set, type))
        return -1;
    // A hit with the recorded type means the reference still stands, so the status is left alone.
    if (type != 0 && !set->FindKey(id, lat, lon, kReferenceMask, type).IsNull(0))
        return -1;
    // Second look-up, without the recorded type: a hit here tells that the place and identifier
    // are still known, and the type comparison below says what differs.
    const CVkrDatabaseKey key = set->FindKey(id, lat, lon, kReferenceMask, 0);
    if (!key.IsNull(0)) {
        // The key's type has to be asked of the set the key belongs to.
        const CDatabaseSet* owner = key.m_nKind == CVkrDatabaseKey::kindNavigation && nav ? nav : set;
        const std::uint16_t found = owner->GetKeyType(key);
        // The low four bits and bit 8 tell the data type, the high four bits of the byte the area.
        // Found 0x12 against 0x11 differs by 0x03: other data type. Found 0x21 against 0x11
        // differs by 0x30: other area.
        if (((found ^ type) & 0x10F) != 0)
            return statusOtherDataType;
        if ((((found & 0xFF) ^ type) & 0xF0) != 0)
            return statusOtherArea;
        return statusNotFound;
    }
    return nearestStep ? NearestPointStatus(rec, id, lat, lon) : statusNotFound;
}

int CSortedPointDB::NearestPointStatus(CUserPointRec& rec, const std::string& id, const CDbLatLon& lat,
                                       const CDbLatLon& lon) const
{
    // Cleared first, so that a distance from an earlier check does not stay beside a status that
    // has none.
    rec.SetMovedDistance(0.0);
    const CDatabaseSet* nav = NavSetOf(m_pDBSet);
    if (!nav)
        return statusNotFound;
    CStringArray texts;
    CKeyList keys;
    nav->ListMatchingKeys(id, kReferenceMask, texts, keys);
    double nearest = std::numeric_limits<double>::max();
    bool any = false;
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* found = nav->GetRecord(*keys.GetAt(i));
        // One key without a record ends the search at once, even if an earlier key gave a
        // distance.
        if (!found)
            return statusUnavailable;
        // Only an exact identifier counts, whatever else the listing returned.
        if (found->GetID() != id)
            continue;
        any = true;
        double course = 0, distance = 0;
        GetCourseDistance(lat.GetRadians(), lon.GetRadians(), found->GetLat().GetRadians(),
                          found->GetLon().GetRadians(), course, distance);
        if (distance < nearest)
            nearest = distance;
    }
    if (!any)
        return statusNotFound;
    // Exact comparison: only a computed distance of zero counts as unmoved. CheckReferences then
    // writes statusNone over the earlier status.
    if (nearest == 0.0)
        return statusNone;
    // A move of exactly 46300 m is not beyond the limit and is reported with its distance, 25.000
    // nm.
    if (nearest > kMovedFarMetres)
        return statusMovedFar;
    rec.SetMovedDistance(nearest / kMetresPerNm);
    return statusMoved;
}

int CSortedPointDB::AddReportLines(CJepUpdateList& list, const char* prefix) const
{
    int added = 0;
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CUserPointRec* rec = GetPointPtr(i);
        MDN_ASSERT(kSrc, rec->IsKindOf(RUNTIME_CLASS(CUserPointRec)));
        if (rec->GetUpdateStatus() == statusNone)
            continue;
        // The item carries the database type and the record's present index, so it points to the
        // right record only until an add or replacement shifts the records.
        list.AddItem(UserPointReportLine(prefix, rec->GetID(), StatusText(*rec)),
                     static_cast<std::int16_t>(m_nDBType), static_cast<std::int16_t>(i), 0,
                     rec->GetUpdateStatus());
        ++added;
    }
    return added;
}

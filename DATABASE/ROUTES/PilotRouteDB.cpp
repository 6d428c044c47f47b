/*
 * Keeps the pilot's routes as records of a database and joins each to its elements, which are
 * stored separately as chained records in the route reference database. Loading takes two steps:
 * Serialize reads the routes, then LinkElements follows each chain and hands the elements over to
 * their route. DistributeElements goes the other way, numbering all elements afresh and setting
 * the links between them. LinkElements sets the element limit and the count in use, and
 * ReplaceRecord checks an edited route against both before it swaps it in.
 */
#include "DATABASE/ROUTES/PilotRouteDB.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "DATABASE/ROUTES/RouteChains.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteReferenceDB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTROUTEDB";
}  // namespace

IMPLEMENT_DYNCREATE(CPilotRouteDB, CCompRouteDB)

CPilotRouteDB::CPilotRouteDB() : CCompRouteDB("Pilot Route", kType, kCapacity, kElementLimit)
{
    MDN_LOG(kSrc, "CPilotRouteDB constructor.. ", 1);
}

CPilotRouteDB::CPilotRouteDB(int systemType) : CCompRouteDB("Pilot Route", kType, kCapacity, kElementLimit)
{
    MDN_ASSERT(kSrc, systemType >= 0 && systemType <= 3);
    m_nSystemType = systemType;
}

void CPilotRouteDB::SetSystemType(int type)
{
    CCompRouteDB::SetSystemType(type);
}

// Returns a new record that the caller must take over, or null when rec is not a pilot route. The
// copy's owner is set to this database, whichever one the source belongs to.
CCompRouteDBRec* CPilotRouteDB::NewRouteCopy(const CBaseDBRec& rec) const
{
    const auto* route = dynamic_cast<const CPilotRouteDBRec*>(&rec);
    MDN_ASSERT(kSrc, route != nullptr);
    if (!route)
        return nullptr;
    auto* copy = new CPilotRouteDBRec(*route);
    copy->SetOwner(const_cast<CPilotRouteDB*>(this));
    return copy;
}

CCompRouteDBRec* CPilotRouteDB::NewRoute()
{
    return new CPilotRouteDBRec(GetRecordLength(), this);
}

std::unique_ptr<CPilotRouteDBRec> CPilotRouteDB::CreatePilotRecord()
{
    return std::make_unique<CPilotRouteDBRec>(GetRecordLength(), this);
}

std::unique_ptr<CCompRouteDBRec> CPilotRouteDB::CreateRecord()
{
    return CreatePilotRecord();
}

void CPilotRouteDB::Serialize(CArchive& ar)
{
    m_nHeaderLength = 16;
    SetMaxRecords(kCapacity);
    CBaseDatabase::Serialize(ar);
    if (ar.IsStoring()) {
        WriteRoutes(ar);
        return;
    }
    // LinkElements later sets the limit from the reference database's capacity, so the routes are
    // read before linking.
    MDN_ASSERT(kSrc, m_nElementLimit == kElementLimit);
    ReadRoutes(ar);
}

// Swaps in a copy of rec if the elements still fit; a refusal changes nothing. With a limit of
// 500, 498 in use and 10 in the old route, a new route of 12 gives 488 + 12 = 500 and passes,
// while one of 13 is refused.
bool CPilotRouteDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    CCompRouteDBRec* old = GetRoute(index);
    std::unique_ptr<CCompRouteDBRec> copy(NewRouteCopy(rec));
    if (!old || !copy)
        return false;
    int inUse = m_nElementsInUse;
    // A total of zero is left alone, so that it cannot turn negative here.
    if (inUse != 0 && old->GetElementCount() > 0)
        inUse -= old->GetElementCount();
    if (m_nElementLimit < inUse + copy->GetElementCount())
        return false;
    // Counted once the replace has gone through: it may throw.
    const int newInUse = inUse + copy->GetElementCount();
    ChangeRecords().Replace(static_cast<std::size_t>(index), std::move(copy));
    m_nElementsInUse = newInUse;
    return true;
}

bool CPilotRouteDB::LinkElements(CDatabaseSet* set)
{
    m_nElementsInUse = 0;
    CBaseDatabase* db = nullptr;
    const bool found = set && set->FindDatabase(kRefType, db);
    MDN_ASSERT(kSrc, found);
    auto* refs = found ? dynamic_cast<CRouteReferenceDB*>(db) : nullptr;
    if (!refs)
        return false;
    // Record 0 marks the end of a chain and holds no element, so one less than the capacity can be
    // used.
    m_nElementLimit = refs->GetMaxRecords() - 1;
    // A route whose chain names a record RTEREF does not hold (or loops)
    // is left out; the others load.
    std::vector<int> broken;
    for (int r = 0; r < GetRecordCount(); ++r) {
        CCompRouteDBRec* route = GetRoute(r);
        if (!route)
            continue;
        // A route whose first record is 0 is empty: the walk is skipped and its count becomes 0.
        int record = route->GetFirstRecord();
        int walked = 0;
        bool ok = true;
        while (record != 0) {
            // Each record once: a loop or a record of another chain is corrupt.
            CRouteRefDBRec* element = refs->TakeRecord(record);
            if (!element || walked >= CCompRouteDBRec::kMaxStoredElements) {
                // The element has already been taken out of the reference database, so the route
                // takes it over even though its chain is broken.
                if (element)
                    route->AppendElement(element);
                ok = false;
                break;
            }
            route->AppendElement(element);
            ++walked;
            if (element->GetNextType() != kRefType) {
                MDN_ASSERT(kSrc, element->GetNextType() == 0);
                break;
            }
            record = element->GetNextRecord();
        }
        // A stored count that differs from the walk does not make the route broken; the walked
        // count replaces it.
        MDN_ASSERT(kSrc, !ok || walked == route->GetStoredCount());
        route->SetStoredCount(static_cast<std::uint8_t>(walked));
        route->SetLinked(1);
        if (!ok)
            broken.push_back(r);
    }
    // Done after the walk, because the collected indexes refer to the full list. The elements in
    // use are counted afterwards, so they cover just the routes that remain.
    m_nRoutesLeftOut = LeaveOutBrokenRoutes(*this, broken);
    for (int r = 0; r < GetRecordCount(); ++r)
        if (const CCompRouteDBRec* route = GetRoute(r))
            m_nElementsInUse += route->GetElementCount();
    refs->FreeAllElements();
    return true;
}

// Numbers the elements from 1, route after route. Routes of 2, 0 and 3 elements get first records
// 1, 0 and 3: record 1 links to 2, 3 to 4 and 4 to 5, while 2 and 5 end their chains with 0, 0.
bool CPilotRouteDB::DistributeElements(CDatabaseSet* set)
{
    if (!set) {
        MDN_LOG(kSrc, "Assertion Failed", 1);
        return false;
    }
    CBaseDatabase* db = nullptr;
    const bool found = set->FindDatabase(kRefType, db);
    MDN_ASSERT(kSrc, found);
    auto* refs = found ? dynamic_cast<CRouteReferenceDB*>(db) : nullptr;
    MDN_ASSERT(kSrc, refs != nullptr);
    if (!refs)
        return false;
    refs->FreeAllElements();
    int next = 1;
    for (CBaseDBRec* rec : Records()) {
        auto* route = dynamic_cast<CCompRouteDBRec*>(rec);
        if (!route)
            continue;
        const int count = route->GetElementCount();
        route->SetFirstLink(kRefType, static_cast<std::uint16_t>(count == 0 ? 0 : next));
        for (int e = 0; e < count; ++e) {
            // Record numbers 1 to capacity - 1 exist in the file.
            if (next >= refs->GetMaxRecords()) {
                MDN_ASSERT(kSrc, false);
                // Empties the reference database rather than leaving part of the chains in it; the
                // routes handled so far keep their new links.
                refs->FreeAllElements();
                return false;
            }
            CRouteRefDBRec* element = route->GetElementAt(e);
            refs->AddRecord(element);
            // Advanced before the link is set, so that next already names the record of the
            // following element.
            ++next;
            if (e + 1 == count)
                element->SetNextLink(0, 0);
            else
                element->SetNextLink(kRefType, static_cast<std::uint16_t>(next));
        }
    }
    return true;
}

namespace {
template <class Fn>
int SumOverRoutes(const CPilotRouteDB& db, Fn fn)
{
    // Entries that are null or not pilot routes add nothing to the sum.
    int sum = 0;
    for (int i = 0; i < db.GetRecordCount(); ++i)
        if (auto* route = dynamic_cast<CPilotRouteDBRec*>(db.GetRoute(i)))
            sum += fn(*route);
    return sum;
}
}  // namespace

int CPilotRouteDB::RefreshWaypointElements(const std::string& ident, int recordIndex)
{
    return SumOverRoutes(*this,
                         [&](CPilotRouteDBRec& r) { return r.RelinkWaypointElements(ident, recordIndex); });
}

int CPilotRouteDB::RefreshAlignmentElements(const std::string& ident, int recordIndex)
{
    return SumOverRoutes(*this,
                         [&](CPilotRouteDBRec& r) { return r.RelinkAlignmentElements(ident, recordIndex); });
}

int CPilotRouteDB::RefreshAirportElements(const std::string& ident, int recordIndex)
{
    return SumOverRoutes(*this,
                         [&](CPilotRouteDBRec& r) { return r.RelinkAirportElements(ident, recordIndex); });
}

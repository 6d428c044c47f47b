/*
 * Keeps a route's SID or STAR as three short texts (procedure name, runway, enroute transition)
 * and ties them to the navigation database on demand. The texts are what is stored; the keys found
 * for them are a cache that the load and the setters drop. End fixes, leg count and list rows are
 * put together from up to three segments: runway, common and enroute transition. The element list
 * calls share FillRows, which makes a heading row with the fixes below it, or a text saying why
 * there are none.
 */
#include "DATABASE/ROUTES/RouteSidStarBody.h"

#include <algorithm>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"
#include "DATABASE/ROUTES/RouteProcedureLookup.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTESIDSTAR";
constexpr int kNameWidth = 6, kRunwayWidth = 3, kTransitionWidth = 5;
}  // namespace

IMPLEMENT_DYNCREATE(CRouteSidStarBody, CRouteElementBody)

CRouteSidStarBody::CRouteSidStarBody(const CRouteSidStarBody& other)
    : CRouteElementBody(),
      m_strName(TrimBothCopy(other.m_strName)),
      m_strRunway(TrimBothCopy(other.m_strRunway)),
      m_strTransition(TrimBothCopy(other.m_strTransition)),
      m_nReserved1(other.m_nReserved1),
      m_nReserved2(other.m_nReserved2)
{
}

CRouteSidStarBody::CRouteSidStarBody(const std::string& procedureName)
    : m_strName(TrimBothCopy(procedureName))
{
}

// The copy constructor takes the texts and the reserved bytes only, so the cached keys and the
// base class state are not carried over to the clone.
std::unique_ptr<CRouteElementBody> CRouteSidStarBody::Clone() const
{
    return std::make_unique<CRouteSidStarBody>(*this);
}

void CRouteSidStarBody::Serialize(CArchive& ar)
{
    unsigned char b[kStoredLength] = {};
    if (ar.IsStoring()) {
        // The name takes bytes 0 to 5, the runway 6 to 8, the transition 9 to 13 and the reserved
        // bytes 14 and 15; the load below must use the same offsets. The reserved bytes are
        // carried through so that a load and save gives them back unchanged.
        CopyToFixedField(m_strName, reinterpret_cast<char*>(b), kNameWidth);
        CopyToFixedField(m_strRunway, reinterpret_cast<char*>(b + 6), kRunwayWidth);
        CopyToFixedField(m_strTransition, reinterpret_cast<char*>(b + 9), kTransitionWidth);
        b[14] = m_nReserved1;
        b[15] = m_nReserved2;
        ar.Write(b, sizeof b);
        return;
    }
    ar.ReadExact(b, sizeof b);
    BytesToString(b, kNameWidth, m_strName);
    BytesToString(b + 6, kRunwayWidth, m_strRunway);
    BytesToString(b + 9, kTransitionWidth, m_strTransition);
    m_nReserved1 = b[14];
    m_nReserved2 = b[15];
    // Keys held so far belong to the texts from before the load.
    ResetKeys();
}

// The keys are derived from the three texts, so whatever changes a text must call this; otherwise
// ResolveKeys would find the old key in place and skip the lookup.
void CRouteSidStarBody::ResetKeys()
{
    m_procKey.SetNull();
    m_transKey.SetNull();
    m_runwayTransKey.SetNull();
}

std::string CRouteSidStarBody::GetDescription() const
{
    return m_strName + "  " + m_strRunway + "  " + m_strTransition;
}

std::string CRouteSidStarBody::GetIdent() const
{
    return TrimRightCopy(m_strName);
}

// SetRunway and SetTransition store the text as given, unlike SetName, so trailing blanks come off
// when it is read.
std::string CRouteSidStarBody::GetRunway() const
{
    return TrimRightCopy(m_strRunway);
}

std::string CRouteSidStarBody::GetTransition() const
{
    return TrimRightCopy(m_strTransition);
}

void CRouteSidStarBody::SetName(const std::string& name)
{
    m_strName = TrimBothCopy(name);
    ResetKeys();
}

void CRouteSidStarBody::SetRunway(const std::string& runway)
{
    m_strRunway = runway;
    ResetKeys();
}

void CRouteSidStarBody::SetTransition(const std::string& transition)
{
    m_strTransition = transition;
    ResetKeys();
}

// The callers here treat every kind other than a SID as a STAR.
bool CRouteSidStarBody::IsSid(std::uint16_t navType)
{
    return (navType & kNavKindMask) == kKindSid;
}

// Looks up only the keys that are still null, so entryKey and navType count until the procedure is
// found and not after. False means no procedure; a runway or transition segment that is not found
// leaves its key null, still gives true and is looked up again on the next call.
bool CRouteSidStarBody::ResolveKeys(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType)
{
    if (m_procKey.IsNull(0)) {
        const CVkrDatabaseKey proc = BuildProcedureKey(set, navType, entryKey, GetIdent());
        if (proc.IsNull(0))
            return false;
        m_procKey = proc;
        // Part 3 carries the common segment; EndKey and FillRows test it with IsNull(3) to learn
        // whether there is one.
        m_procKey.m_nPart[3] = FindCommonSegment(set, proc).m_nPart[3];
    }
    if (!m_strRunway.empty() && m_runwayTransKey.IsNull(0)) {
        m_runwayTransKey = FindSegment(set, m_procKey, m_strRunway, kSegRunway);
        if (m_runwayTransKey.IsNull(0))
            m_runwayTransKey = FindSegment(set, m_procKey, m_strRunway, kSegRunwayAlt);
    }
    if (!m_strTransition.empty() && m_transKey.IsNull(0))
        m_transKey = FindSegment(set, m_procKey, GetTransition(), kSegEnroute);
    return true;
}

CVkrDatabaseKey CRouteSidStarBody::EndKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                          std::uint16_t navType, bool entry)
{
    if (!ResolveKeys(set, entryKey, navType))
        return NullRouteKey();
    const CVkrDatabaseKey common = m_procKey.IsNull(3) ? NullRouteKey() : m_procKey;
    // Flying order: a SID from the runway to the enroute transition, a STAR the other way.
    const bool runwayFirst = IsSid(navType) == entry;
    // The search starts at the end asked for. SID entry (true == true) and STAR exit (false ==
    // false) begin with the runway, SID exit and STAR entry with the transition; the common
    // segment is in the middle either way.
    const CVkrDatabaseKey* order[3] = {runwayFirst ? &m_runwayTransKey : &m_transKey, &common,
                                       runwayFirst ? &m_transKey : &m_runwayTransKey};
    for (const CVkrDatabaseKey* segKey : order) {
        const CProceduralSegment* seg = SegmentOf(set, *segKey);
        if (!seg)
            continue;
        // A segment that is absent or has no such fix gives way to the next one, so a SID without
        // a runway segment is entered at the first fix of its common segment.
        const CVkrDatabaseKey fix = entry ? seg->GetFirstFixKey() : seg->GetLastFixKey();
        if (!fix.IsNull(0))
            return fix;
    }
    return NullRouteKey();
}

CVkrDatabaseKey CRouteSidStarBody::GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                               std::uint16_t navType)
{
    return EndKey(set, entryKey, navType, true);
}

CVkrDatabaseKey CRouteSidStarBody::GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                              std::uint16_t navType)
{
    return EndKey(set, entryKey, navType, false);
}

int CRouteSidStarBody::GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType)
{
    // Builds the key afresh and leaves the cached ones alone, so the count follows the entryKey
    // passed in. Two runway legs, three common and four transition legs give 9; without a
    // procedure the count is 0.
    const CVkrDatabaseKey proc = BuildProcedureKey(set, navType, entryKey, GetIdent());
    if (proc.IsNull(0))
        return 0;
    int count = SegmentLegCount(set, FindCommonSegment(set, proc));
    if (!m_strRunway.empty()) {
        CVkrDatabaseKey runway = FindSegment(set, proc, m_strRunway, kSegRunway);
        if (runway.IsNull(0))
            runway = FindSegment(set, proc, m_strRunway, kSegRunwayAlt);
        count += SegmentLegCount(set, runway);
    }
    if (!m_strTransition.empty())
        count += SegmentLegCount(set, FindSegment(set, proc, GetTransition(), kSegEnroute));
    return count;
}

void CRouteSidStarBody::FillRows(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                                 CRouteElListRec& row)
{
    const bool sid = IsSid(navType);
    // The parts stand in flying order: runway 27L, name ABC1 and transition XYZ read 27L.ABC1.XYZ
    // for a SID and XYZ.ABC1.27L for a STAR. An empty part leaves its dot in place.
    row.SetIdent(sid ? m_strRunway + "." + m_strName + "." + m_strTransition
                     : m_strTransition + "." + m_strName + "." + m_strRunway);
    row.SetPositionValid(0);
    row.SetNavType(navType);
    row.SetKey(NullRouteKey());
    std::string info;
    // Without the airport's key no procedure can be looked up, so the row gets only a text and no
    // child rows.
    if (entryKey.IsNull(0)) {
        info = "ID: " + m_strName +
               (sid ? "\nReference Airport Unavailable - SID will be purged"
                    : "\nReference Airport Unavailable - STAR will be purged");
        row.SetUnavailable(1);
    } else {
        CVkrDatabaseKey proc;
        // Stays at found when the cached key is used, since only BuildProcedureKey can report
        // another reason.
        ProcLookup why = ProcLookup::found;
        if (!m_procKey.IsNull(0)) {
            // The cached key also carries the common segment in part 3; the segment lookups below
            // start from the procedure alone.
            proc = ProcedureLevel(m_procKey);
        } else {
            proc = BuildProcedureKey(set, navType, entryKey, GetIdent(), &why);
            if (!proc.IsNull(0)) {
                m_procKey = proc;
                m_procKey.m_nPart[3] = FindCommonSegment(set, proc).m_nPart[3];
            }
        }
        // A kind the type mask left out at load is kept as it is, not purged.
        const bool leftOut = why == ProcLookup::noDatabase && KindLeftOutAtLoad(set, navType);
        switch (why) {
            case ProcLookup::noDatabase:
                info = leftOut ? kLeftOutText : "Source Database Unavailable\nWill be purged on export.";
                break;
            case ProcLookup::noAirportRecord:
                info = "No elements for referenced airport\nWill be purged on export.";
                break;
            case ProcLookup::noProcedure:
                info = "No elements with given ID found\nWill be purged on export.";
                break;
            case ProcLookup::found:
                break;
        }
        if (why != ProcLookup::found) {
            // BuildRowTable gives unavailable rows colour 255, so a kind left out at load keeps
            // the normal colour although it has no child rows either.
            row.SetUnavailable(leftOut ? 0 : 1);
        } else {
            if (const CPDRProcedure* procedure = ProcedureOf(set, proc))
                info = procedure->GetInfo(proc);
            row.SetNavType(navType);
            row.SetKey(proc);
            // Child rows appear in the order they are added, so the entry gap must come before the
            // first segment and the exit gap after the last.
            if (m_nLinkState == linkEntry || m_nLinkState == linkBoth)
                row.AddNoLinkRow();
            const auto runwayRows = [&] {
                const std::string runway = GetRunway();
                if (runway.empty())
                    return;
                // A key cached earlier, by ResolveKeys or a previous fill, is used as it is; the
                // lookup runs only for a null key.
                if (m_runwayTransKey.IsNull(0)) {
                    m_runwayTransKey = FindSegment(set, proc, runway, kSegRunwayAlt);
                    if (m_runwayTransKey.IsNull(0))
                        m_runwayTransKey = FindSegment(set, proc, runway, kSegRunwayLast);
                }
                if (AddSegmentRows(set, m_runwayTransKey, row))
                    if (CRouteElListRec* first = row.GetFirstChild())
                        first->SetIdent(first->GetIdent() + " " + runway);
            };
            const auto transitionRows = [&] {
                const std::string transition = GetTransition();
                if (transition.empty())
                    return;
                if (m_transKey.IsNull(0))
                    m_transKey = FindSegment(set, proc, transition, kSegEnroute);
                // The rows just added are at the end, so the last child is the transition's last
                // fix, and it gets the transition's name.
                if (AddSegmentRows(set, m_transKey, row))
                    if (CRouteElListRec* last = row.GetLastChild())
                        last->SetIdent(last->GetIdent() + " " + transition);
            };
            if (sid)
                runwayRows();
            else
                transitionRows();
            // A procedure may consist of runway and transition segments alone; then part 3 is null
            // and there are no common rows to add.
            if (!m_procKey.IsNull(3))
                AddSegmentRows(set, m_procKey, row);
            if (sid)
                transitionRows();
            else
                runwayRows();
            if (m_nLinkState == linkExit || m_nLinkState == linkBoth)
                row.AddNoLinkRow();
        }
    }
    // Added in every case, so the runway and transition can still be read when the procedure was
    // not found.
    info += "\nRunway: " + m_strRunway + "\nEnroute Transition: " + m_strTransition;
    row.SetInfoText(info);
}

void CRouteSidStarBody::AppendToElList(CDatabaseSet* set, int, std::uint16_t navType,
                                       const CVkrDatabaseKey& entryKey, CRouteElList& list, int)
{
    CRouteElListRec& row = *list.AddRow(0);
    FillRows(set, navType, entryKey, row);
    // The element remembers whether its row was open. The call flips the state, so it relies on
    // the new row starting closed.
    if (m_bExpanded)
        row.ToggleExpanded();
}

int CRouteSidStarBody::ReplaceInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                       const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    CRouteElListRec& top = *list.ReplaceRow(list.GetAt(row));
    FillRows(set, navType, entryKey, top);
    top.SetChildLimit(-1);
    if (m_bExpanded)
        top.ToggleExpanded();
    return row;
}

int CRouteSidStarBody::InsertInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                      const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    CRouteElListRec& top = *list.InsertRow(row);
    FillRows(set, navType, entryKey, top);
    top.SetChildLimit(-1);
    if (m_bExpanded)
        top.ToggleExpanded();
    return row;
}

int CRouteSidStarBody::CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey&,
                                         const CRouteRefDBRec* reference, double&)
{
    // Without a database set or a reference record there is nothing to match, and the element
    // counts as gone.
    if (!set || !reference)
        return CRouteRefDBRec::statusGone;
    // A kind the type mask left out at load is not checked.
    if (KindLeftOutAtLoad(set, navType))
        return CRouteRefDBRec::statusOK;
    // The procedure is found through the reference record, not the cached keys or the entry key,
    // which is ignored here.
    const CVkrDatabaseKey proc = FindReferencedProcedure(set, navType, *reference, GetIdent());
    if (proc.IsNull(0))
        return CRouteRefDBRec::statusGone;
    if (!m_strTransition.empty()) {
        CStringArray names;
        CKeyList keys;
        set->ListEnrouteTrans(proc, names, keys);
        const std::string transition = GetTransition();
        // A transition no longer listed is cleared and the element stays OK, so the route keeps
        // the procedure without it. SetTransition also drops the cached keys, which would
        // otherwise still point at the old segment.
        if (std::find(names.begin(), names.end(), transition) == names.end())
            SetTransition("");
    }
    return CRouteRefDBRec::statusOK;
}

void CRouteSidStarBody::UpdateData(int, std::uint16_t&, CDatabaseSet*)
{
    MDN_LOG(kSrc, "UpdateData failed ", 1);
}

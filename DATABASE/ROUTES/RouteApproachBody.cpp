/*
 * Handles an approach element of a route, stored as runway, identifier and transition. The segment
 * keys of the approach, its transition and its missed approach are looked up from the airport's
 * key when first needed and then kept; loading or any setter clears them. FillRows does the work
 * of the three list methods, adding the segments in flying order or a text that tells why the
 * approach was not found. CheckAgainstNavDB can also alter the element, by dropping a transition
 * that is no longer listed.
 */
#include "DATABASE/ROUTES/RouteApproachBody.h"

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
constexpr const char* kSrc = "DATABASE\\RTEAPPR";
constexpr int kRunwayWidth = 3, kIdentWidth = 7, kTransitionWidth = 5;

// The approach's own segment: the first of the procedure.
CVkrDatabaseKey FirstSegment(const CVkrDatabaseKey& proc)
{
    CVkrDatabaseKey key = ProcedureLevel(proc);
    key.m_nPart[3] = 0;
    return key;
}
}  // namespace

IMPLEMENT_DYNCREATE(CRouteApproachBody, CRouteElementBody)

CRouteApproachBody::CRouteApproachBody(const CRouteApproachBody& other)
    : CRouteElementBody(),
      m_strRunway(other.m_strRunway),
      m_strIdent(other.m_strIdent),
      m_strTransition(other.m_strTransition),
      m_nReserved(other.m_nReserved)
{
}

std::unique_ptr<CRouteElementBody> CRouteApproachBody::Clone() const
{
    // The segment keys are not copied, so the clone looks them up again.
    return std::make_unique<CRouteApproachBody>(*this);
}

void CRouteApproachBody::Serialize(CArchive& ar)
{
    // Layout: runway in bytes 0 to 2, identifier in 3 to 9, transition in 10 to 14, and a reserved
    // byte 15 that is kept as read.
    unsigned char b[kStoredLength] = {};
    if (ar.IsStoring()) {
        CopyToFixedField(m_strRunway, reinterpret_cast<char*>(b), kRunwayWidth);
        CopyToFixedField(m_strIdent, reinterpret_cast<char*>(b + 3), kIdentWidth);
        CopyToFixedField(m_strTransition, reinterpret_cast<char*>(b + 10), kTransitionWidth);
        b[15] = m_nReserved;
        ar.Write(b, sizeof b);
        return;
    }
    ar.ReadExact(b, sizeof b);
    BytesToString(b, kRunwayWidth, m_strRunway);
    BytesToString(b + 3, kIdentWidth, m_strIdent);
    BytesToString(b + 10, kTransitionWidth, m_strTransition);
    m_nReserved = b[15];
    // Keys found for the previous strings must not outlive them.
    ResetKeys();
}

void CRouteApproachBody::ResetKeys()
{
    // The three go together, because the transition and missed approach segments are searched for
    // under the procedure key.
    m_procKey.SetNull();
    m_transKey.SetNull();
    m_missedKey.SetNull();
}

std::string CRouteApproachBody::GetDescription() const
{
    return m_strIdent + "  " + m_strTransition;
}

std::string CRouteApproachBody::GetIdent() const
{
    return TrimRightCopy(m_strIdent);
}

std::string CRouteApproachBody::GetTransition() const
{
    return TrimRightCopy(m_strTransition);
}

void CRouteApproachBody::SetIdent(const std::string& ident)
{
    // Unlike the airway setters, these do not compare first: setting the same value again also
    // costs a new lookup.
    m_strIdent = ident;
    ResetKeys();
}

void CRouteApproachBody::SetRunway(const std::string& runway)
{
    m_strRunway = runway;
    ResetKeys();
}

void CRouteApproachBody::SetTransition(const std::string& transition)
{
    m_strTransition = transition;
    ResetKeys();
}

bool CRouteApproachBody::ResolveKeys(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                     std::uint16_t navType)
{
    // Once found, the key is used until ResetKeys, and entryKey and navType are then not read.
    if (m_procKey.IsNull(0)) {
        const CVkrDatabaseKey proc = BuildProcedureKey(set, navType, entryKey, GetIdent());
        if (proc.IsNull(0))
            return false;
        m_procKey = FirstSegment(proc);
    }
    // A transition that is not found does not fail the call: its key stays null and the search is
    // repeated next time.
    if (!GetTransition().empty() && m_transKey.IsNull(0))
        m_transKey = FindSegment(set, m_procKey, GetTransition(), kSegApproachTrans);
    if (m_missedKey.IsNull(0))
        m_missedKey = FindSegment(set, m_procKey, "", kSegMissed);
    return true;
}

CVkrDatabaseKey CRouteApproachBody::GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                                std::uint16_t navType)
{
    if (!ResolveKeys(set, entryKey, navType))
        return NullRouteKey();
    // The transition is flown first, so its first fix is the entry. Without a transition segment
    // the approach's own first fix is used.
    if (const CProceduralSegment* trans = SegmentOf(set, m_transKey))
        return trans->GetFirstFixKey();
    const CProceduralSegment* seg = SegmentOf(set, m_procKey);
    return seg ? seg->GetFirstFixKey() : NullRouteKey();
}

CVkrDatabaseKey CRouteApproachBody::GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                               std::uint16_t navType)
{
    if (!ResolveKeys(set, entryKey, navType))
        return NullRouteKey();
    // The exit is the end of the approach's own segment; the missed approach does not count as
    // part of the way through.
    const CProceduralSegment* seg = SegmentOf(set, m_procKey);
    return seg ? seg->GetLastFixKey() : NullRouteKey();
}

int CRouteApproachBody::GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType)
{
    // The key is built anew on each call, and the kept keys are neither used nor changed.
    const CVkrDatabaseKey proc = BuildProcedureKey(set, navType, entryKey, GetIdent());
    if (proc.IsNull(0))
        return 0;
    int count = SegmentLegCount(set, FirstSegment(proc));
    // An approach of 4 legs with a transition of 2 counts 6. Legs of the missed approach are not
    // included.
    if (!GetTransition().empty())
        count += SegmentLegCount(set, FindSegment(set, proc, GetTransition(), kSegApproachTrans));
    return count;
}

void CRouteApproachBody::FillRows(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                                  CRouteElListRec& row)
{
    row.SetIdent(GetIdent());
    row.SetPositionValid(0);
    std::string info;
    // Without the airport's key there is nothing to search under, so the lookup is skipped and the
    // row is marked unavailable.
    if (entryKey.IsNull(0)) {
        info = "ID: " + m_strIdent + "\nReferenced Airport Unavailable - Approach will be purged.";
        row.SetUnavailable(1);
    } else {
        ProcLookup why = ProcLookup::found;
        CVkrDatabaseKey proc;
        // A kept key means an earlier lookup succeeded, so why stays at found. It names a segment
        // and is taken back to procedure level for the calls below.
        if (!m_procKey.IsNull(0)) {
            proc = ProcedureLevel(m_procKey);
        } else {
            proc = BuildProcedureKey(set, navType, entryKey, GetIdent(), &why);
            if (!proc.IsNull(0)) {
                m_procKey = FirstSegment(proc);
                if (!GetTransition().empty())
                    m_transKey = FindSegment(set, proc, GetTransition(), kSegApproachTrans);
            }
        }
        // The row's key names only the database member: its first part comes from the procedure
        // or, when none was found, from navType. With no database there is no member to name.
        if (why != ProcLookup::noDatabase) {
            CVkrDatabaseKey member = NullRouteKey();
            member.m_nPart[0] =
                proc.IsNull(0) ? set->MakeKey(navType, 0xFFFF, 0xFFFF).m_nPart[0] : proc.m_nPart[0];
            member.m_nKind = proc.IsNull(0) ? member.m_nKind : proc.m_nKind;
            row.SetNavType(navType);
            row.SetKey(member);
        }
        // A kind the type mask left out at load is kept as it is, not purged.
        const bool leftOut = why == ProcLookup::noDatabase && KindLeftOutAtLoad(set, navType);
        switch (why) {
            case ProcLookup::noDatabase:
                info = leftOut ? kLeftOutText : "Approach Database Not Found";
                break;
            case ProcLookup::noAirportRecord:
                info = "No approaches for referenced airport";
                break;
            case ProcLookup::noProcedure:
                info = "No approaches with given key";
                break;
            case ProcLookup::found:
                break;
        }
        if (why != ProcLookup::found) {
            row.SetUnavailable(leftOut ? 0 : 1);
        } else {
            // Without a procedure record the text starts empty, and the rows are still added.
            if (const CPDRProcedure* procedure = ProcedureOf(set, proc))
                info = procedure->GetInfo(proc);
            // Rows appear in the order they are added, so the entry's no-link row must come before
            // the segments and the exit's after them.
            if (m_nLinkState == linkEntry || m_nLinkState == linkBoth)
                row.AddNoLinkRow();
            AddSegmentRows(set, m_transKey, row);
            AddSegmentRows(set, m_procKey, row);
            // The lookup above fills in the procedure and transition keys but not this one, so it
            // is searched for when the rows need it.
            if (m_missedKey.IsNull(0))
                m_missedKey = FindSegment(set, proc, "", kSegMissed);
            AddSegmentRows(set, m_missedKey, row);
            if (m_nLinkState == linkExit || m_nLinkState == linkBoth)
                row.AddNoLinkRow();
        }
    }
    // Added in every case, so a row for an approach that was not found still shows its transition.
    info += "\nApproach Transition: " + m_strTransition;
    row.SetInfoText(info);
    if (m_bExpanded)
        row.ToggleExpanded();
}

void CRouteApproachBody::AppendToElList(CDatabaseSet* set, int, std::uint16_t navType,
                                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int)
{
    // The update status is not used here; whether the row is available depends on the lookup in
    // FillRows alone.
    FillRows(set, navType, entryKey, *list.AddRow(0));
}

int CRouteApproachBody::ReplaceInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    FillRows(set, navType, entryKey, *list.ReplaceRow(list.GetAt(row)));
    return row;
}

int CRouteApproachBody::InsertInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                       const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    FillRows(set, navType, entryKey, *list.InsertRow(row));
    return row;
}

int CRouteApproachBody::CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey&,
                                          const CRouteRefDBRec* reference, double&)
{
    // Nothing to check against counts as gone, whereas the airway body answers unverified in the
    // same case.
    if (!set || !reference)
        return CRouteRefDBRec::statusGone;
    // A kind the type mask left out at load is not checked.
    if (KindLeftOutAtLoad(set, navType))
        return CRouteRefDBRec::statusOK;
    const CVkrDatabaseKey proc = FindReferencedProcedure(set, navType, *reference, GetIdent());
    if (proc.IsNull(0))
        return CRouteRefDBRec::statusGone;
    // A missing transition does not make the approach invalid: it is cleared and the status stays
    // OK. SetTransition also drops the kept keys, so later lookups use the approach alone.
    if (!m_strTransition.empty()) {
        CStringArray names;
        CKeyList keys;
        set->ListApproachTrans(proc, names, keys);
        if (std::find(names.begin(), names.end(), GetTransition()) == names.end())
            SetTransition("");
    }
    return CRouteRefDBRec::statusOK;
}

void CRouteApproachBody::UpdateData(int, std::uint16_t&, CDatabaseSet*)
{
    // The nav type and the stored strings stay as they are; the call leaves only a log entry.
    MDN_LOG(kSrc, "UpdateData failed ", 1);
}

/*
 * Adapts the company route record to pilot routes. Loading, gap insertion and relinking are
 * carried out by CCompRouteDBRec, while this class adds its own limit on the element count and
 * widens the insertion masks. An inserted element becomes a new CRouteRefDBRec tied to the route
 * set of this record.
 */
#include "DATABASE/ROUTES/PilotRouteDBRec.h"

#include <algorithm>

#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTROUTE";
}

IMPLEMENT_DYNCREATE(CPilotRouteDBRec, CCompRouteDBRec)

CPilotRouteDBRec::CPilotRouteDBRec(const CPilotRouteDBRec& other) : CCompRouteDBRec(other)
{
    m_strIdent = other.GetName(0);
}

void CPilotRouteDBRec::Serialize(CArchive& ar)
{
    // The pilot form is the company form without the record-length check.
    if (m_nRecType == 0)
        m_nRecType = kRecordLength;
    CCompRouteDBRec::Serialize(ar);
}

int CPilotRouteDBRec::InsertElement(const CVkrDatabaseKey& key, int index)
{
    index = std::max(index, 0);
    // A full route (98 elements) or a null key gives -1 and leaves the route unchanged.
    if (GetElementCount() >= kMaxElements || key.IsNull(0))
        return -1;
    // An index past the end appends: with 3 elements, 10 becomes 3.
    index = std::min(index, GetElementCount());
    InsertAt(index, std::make_unique<CRouteRefDBRec>(GetRouteSet(), key));
    return index;
}

int CPilotRouteDBRec::InsertRecord()
{
    MDN_LOG(kSrc, "Insert failed ", 1);
    return CCompRouteDBRec::InsertRecord();
}

int CPilotRouteDBRec::InsertGap(int index)
{
    return CCompRouteDBRec::InsertGap(index);
}

std::uint32_t CPilotRouteDBRec::GetAllowedTypes(int index) const
{
    // Bits are only added to the base mask, so whatever the base allows stays allowed.
    std::uint32_t mask = GetBaseAllowedTypes(index);
    if (mask & kMaskAirports)
        mask |= kMaskPilotAirports;
    if (mask & kMaskVor)
        mask |= kMaskPilotWaypoints;
    return mask;
}

int CPilotRouteDBRec::RelinkWaypointElements(const std::string& ident, int recordIndex)
{
    return RelinkElements(241, ident, recordIndex);
}

int CPilotRouteDBRec::RelinkAlignmentElements(const std::string& ident, int recordIndex)
{
    return RelinkElements(242, ident, recordIndex);
}

int CPilotRouteDBRec::RelinkAirportElements(const std::string& ident, int recordIndex)
{
    return RelinkElements(226, ident, recordIndex);
}

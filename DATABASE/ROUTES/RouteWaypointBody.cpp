/*
 * Stores a route point as identifier and position, and finds the database record that it stands
 * for. The key of that record is looked up on first use and kept for the list rows, the entry and
 * exit keys and the check. CheckAgainstNavDB searches in widening steps: the element's own type,
 * then any type in the check mask, then the nearest record with the same identifier. UpdateData
 * walks the same steps but takes over what it finds, so the two must stay in step.
 */
#include "DATABASE/ROUTES/RouteWaypointBody.h"

#include <cstring>
#include <string_view>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEWPT";
}

IMPLEMENT_DYNCREATE(CRouteWaypointBody, CRouteElementBody)

CRouteWaypointBody::CRouteWaypointBody(const CRouteWaypointBody& other)
    : CRouteElementBody(), m_nIdentLength(other.m_nIdentLength), m_lat(other.m_lat), m_lon(other.m_lon)
{
    // The kept key is not copied: a copy starts unresolved and looks its point up again.
    std::memcpy(m_ident, other.m_ident, sizeof m_ident);
    std::memcpy(m_reserved, other.m_reserved, sizeof m_reserved);
}

std::unique_ptr<CRouteElementBody> CRouteWaypointBody::Clone() const
{
    return std::make_unique<CRouteWaypointBody>(*this);
}

void CRouteWaypointBody::Serialize(CArchive& ar)
{
    unsigned char b[kStoredLength] = {};
    if (ar.IsStoring()) {
        // Bytes 0 to 3 hold the identifier in six-bit characters, 4 to 6 the latitude, 7 to 9 the
        // longitude and 10 to 15 the reserved bytes, which go back unchanged.
        PackSixBitString(std::string_view(m_ident, m_nIdentLength), b, 4);
        m_lat.GetBytes(b + 4);
        m_lon.GetBytes(b + 7);
        std::memcpy(b + 10, m_reserved, sizeof m_reserved);
        ar.Write(b, sizeof b);
        return;
    }
    ar.ReadExact(b, sizeof b);
    char chars[5];
    UnpackSixBit4To5(b, chars);
    // The identifier ends at the first blank, so "KSEA " is read as KSEA.
    const auto* blank = static_cast<const char*>(std::memchr(chars, ' ', sizeof chars));
    SetIdent(std::string(chars, blank ? static_cast<std::size_t>(blank - chars) : sizeof chars));
    m_lat.SetBytes(b + 4);
    m_lon.SetBytes(b + 7);
    MDN_ASSERT(kSrc, m_lat.IsValidLatitude());
    MDN_ASSERT(kSrc, m_lon.IsValidLongitude());
    std::memcpy(m_reserved, b + 10, sizeof m_reserved);
    // A key kept from before the load would name the old point.
    m_key.SetNull();
}

std::string CRouteWaypointBody::GetDescription() const
{
    return GetIdent() + " " + GetLat().GetString() + " " + GetLon().GetString();
}

CVkrDatabaseKey CRouteWaypointBody::Resolve(CDatabaseSet* set, std::uint16_t navType)
{
    // A miss is not remembered: the key stays null and the next call searches again. Keep returns
    // the key it was given even when it cannot store it, so the caller still gets the record.
    if (m_key.IsNull0() && set)
        return m_key.Keep(set->FindKey(GetIdent(), m_lat, m_lon, 0, navType));
    return m_key.Get();
}

CVkrDatabaseKey CRouteWaypointBody::GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey&,
                                                std::uint16_t navType)
{
    return Resolve(set, navType);
}

CVkrDatabaseKey CRouteWaypointBody::GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey&,
                                               std::uint16_t navType)
{
    return Resolve(set, navType);
}

void CRouteWaypointBody::FillRow(CDatabaseSet* set, int overfly, std::uint16_t navType, CRouteElListRec& row)
{
    const CVkrDatabaseKey key = Resolve(set, navType);
    CBaseDBRec* rec = key.IsNull(0) ? nullptr : set->GetRecord(key);
    if (rec) {
        rec->GetRouteDisplayRec(set, row, key);
        if (overfly)
            row.SetOverfly(1);
        // Set after GetRouteDisplayRec has filled the row, so the element's own type and key
        // stand.
        row.SetNavType(navType);
        row.SetKey(key);
        return;
    }
    row.SetIdent(GetIdent());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    // A kind the type mask left out at load is kept as it is, not purged.
    const bool leftOut = KindLeftOutAtLoad(set, navType);
    row.SetUnavailable(leftOut ? 0 : 1);
    row.SetInfoText(
        "Waypoint: " + GetIdent() + "\nLat: " + GetLat().GetString() + "\tLon: " + GetLon().GetString() +
        (leftOut ? "\n" + std::string(kLeftOutText) : "\nUnavailable - Will be purged prior to export") +
        "\nLocation: " + (set ? set->GetRegionString(navType) : std::string()));
    if (overfly)
        row.SetOverfly(1);
}

void CRouteWaypointBody::AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                                        const CVkrDatabaseKey&, CRouteElList& list, int)
{
    FillRow(set, overfly, navType, *list.AddRow(0));
}

int CRouteWaypointBody::ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                                        const CVkrDatabaseKey&, CRouteElList& list, int row)
{
    CRouteElListRec* fresh = list.ReplaceRow(list.GetAt(row));
    FillRow(set, overfly, navType, *fresh);
    return row;
}

int CRouteWaypointBody::InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                                       const CVkrDatabaseKey&, CRouteElList& list, int row)
{
    FillRow(set, overfly, navType, *list.InsertRow(row));
    return row;
}

int CRouteWaypointBody::FindNearest(CDatabaseSet* set, std::uint16_t navType, CVkrDatabaseKey& nearest,
                                    double& distance) const
{
    // This key only picks the database of navType; a null one means the set has none, and nearest
    // and distance stay untouched.
    const CVkrDatabaseKey member = set->MakeKey(navType, 0xFFFF, 0xFFFF);
    if (member.IsNull(0))
        return -1;
    CStringArray names;
    CKeyList keys;
    set->ListMatchingKeysInDatabase(GetIdent(), member, names, keys);
    int best = -1;
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* rec = set->GetRecord(*keys[i]);
        if (!rec)
            continue;
        double course = 0, d = 0;
        GetCourseDistance(m_lat.GetRadians(), m_lon.GetRadians(), rec->GetLat().GetRadians(),
                          rec->GetLon().GetRadians(), course, d);
        // The first record passes whatever distance held before; after that only a strictly
        // shorter one wins, so of equal distances the first listed stays.
        if (best < 0 || d < distance) {
            best = i;
            distance = d;
            nearest = *keys[i];
        }
    }
    return best;
}

namespace {
// The type code of a key found in the set: pilot keys are asked of the pilot set.
std::uint16_t FoundType(CDatabaseSet* set, const CVkrDatabaseKey& key)
{
    // The fallback to the set itself also serves a pilot key when no pilot set is open.
    if (key.m_nKind == CVkrDatabaseKey::kindPilot)
        if (CDatabaseSet* pilot = GetAppState().GetCurrentPilotSet())
            return pilot->GetKeyType(key);
    return set->GetKeyType(key);
}

}  // namespace

int CRouteWaypointBody::CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey&,
                                          const CRouteRefDBRec*, double& distance)
{
    if (!set)
        return CRouteRefDBRec::statusOK;
    // A kept key or a hit of the element's own type settles the check without a distance.
    if (!m_key.IsNull0() ||
        !m_key.Keep(set->FindKey(GetIdent(), m_lat, m_lon, kCheckMask, navType)).IsNull(0))
        return CRouteRefDBRec::statusOK;
    // The key found here is only compared, not kept; UpdateData is what adopts it. With navType
    // 0x04, a find of 0x03 differs in kind (0x07) and gives statusOtherType, while 0xE4 differs
    // only in area (0xE0) and gives statusOtherArea.
    const CVkrDatabaseKey any = set->FindKey(GetIdent(), m_lat, m_lon, kCheckMask, 0);
    if (!any.IsNull(0)) {
        const std::uint16_t found = FoundType(set, any);
        if (((navType ^ found) & kNavKindMask) != 0)
            return CRouteRefDBRec::statusOtherType;
        if (((navType ^ found) & kNavAreaMask) != 0)
            return CRouteRefDBRec::statusOtherArea;
    }
    CVkrDatabaseKey nearest;
    double d = 0;
    // A kind that left the navigation data altogether takes its points
    // with it: they are gone as from a kind that remains. A kind the type
    // mask leaves out at load is not checked.
    if (FindNearest(set, navType, nearest, d) < 0)
        return KindLeftOutAtLoad(set, navType) ? CRouteRefDBRec::statusOK : CRouteRefDBRec::statusGone;
    // Written only here, so the caller's distance is unchanged under the other results.
    distance = d;
    return CRouteRefDBRec::MovedStatus(d);
}

void CRouteWaypointBody::UpdateData(int, std::uint16_t& navType, CDatabaseSet* set)
{
    if (!set)
        return;
    if (!m_key.IsNull0() ||
        !m_key.Keep(set->FindKey(GetIdent(), m_lat, m_lon, kCheckMask, navType)).IsNull(0))
        return;
    const CVkrDatabaseKey any = set->FindKey(GetIdent(), m_lat, m_lon, kCheckMask, 0);
    if (!any.IsNull(0)) {
        // The element changes its type, not its position: navType goes back to the caller through
        // the reference, to match the key kept.
        navType = FoundType(set, any);
        m_key.Keep(any);
        return;
    }
    CVkrDatabaseKey nearest;
    double d = 0;
    if (FindNearest(set, navType, nearest, d) < 0)
        return;
    if (const CBaseDBRec* rec = set->GetRecord(nearest)) {
        CDbLatLon lat, lon;
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        // Position and key come from the same record, so the kept key fits the coordinates that a
        // save writes.
        m_lat = lat;
        m_lon = lon;
        m_key.Keep(nearest);
    }
}

/*
 * Supplies the neutral answers of a route element of undefined kind, which a derived kind replaces
 * by overriding the virtual methods. List calls add no rows, key lookups give a null key, and
 * counts and coordinates come back as zero. Some of the defaults also write a log entry, so a kind
 * that lacks an override there shows up in the log.
 */
#include "DATABASE/COMMON/RouteElementBody.h"

#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEBODY";

CVkrDatabaseKey NullKey()
{
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}
}  // namespace

IMPLEMENT_DYNAMIC(CRouteElementBody, CObject)

void CRouteElementBody::Serialize(CArchive&)
{
    MDN_LOG(kSrc, " Serialize", 1);
}

// The result is a plain base object; a kind that does not override this loses its type and its
// fields when copied.
std::unique_ptr<CRouteElementBody> CRouteElementBody::Clone() const
{
    return std::make_unique<CRouteElementBody>();
}

std::string CRouteElementBody::GetDescription() const
{
    return "Undefined Element";
}

void CRouteElementBody::AppendToElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                       CRouteElList&, int)
{
}

// The list stays as it is, so the row passed in is still the index to answer.
int CRouteElementBody::ReplaceInElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                       CRouteElList&, int row)
{
    return row;
}

int CRouteElementBody::InsertInElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                      CRouteElList&, int row)
{
    return row;
}

// Goes through the virtual GetDescription, so a kind that overrides only the description is
// identified by it too.
std::string CRouteElementBody::GetIdent() const
{
    return GetDescription();
}

// The argument is not written; the caller keeps the value it had.
void CRouteElementBody::GetLat(CDbLatLon&) const
{
    MDN_LOG(kSrc, "GetLat ", 1);
}

CLat CRouteElementBody::GetLat() const
{
    MDN_LOG(kSrc, "GetLat ", 1);
    return CLat(0.0);
}

void CRouteElementBody::GetLon(CDbLatLon&) const
{
    MDN_LOG(kSrc, "GetLon ", 1);
}

CLon CRouteElementBody::GetLon() const
{
    MDN_LOG(kSrc, "GetLon ", 1);
    return CLon(0.0);
}

// The distance is not written either, so the caller must set it beforehand.
int CRouteElementBody::CheckAgainstNavDB(std::uint16_t, CDatabaseSet*, const CVkrDatabaseKey&,
                                         const CRouteRefDBRec*, double&)
{
    return 0;
}

void CRouteElementBody::TakeCheckResults(const CRouteElementBody&) {}

void CRouteElementBody::UpdateData(int, std::uint16_t&, CDatabaseSet*) {}

int CRouteElementBody::GetNumLegs(CDatabaseSet*, const CVkrDatabaseKey&, std::uint16_t)
{
    MDN_LOG(kSrc, "GetNumLegs ", 1);
    return 0;
}

CVkrDatabaseKey CRouteElementBody::GetEntryKey(CDatabaseSet*, const CVkrDatabaseKey&, std::uint16_t)
{
    return NullKey();
}

CVkrDatabaseKey CRouteElementBody::GetExitKey(CDatabaseSet*, const CVkrDatabaseKey&, std::uint16_t)
{
    return NullKey();
}

void CRouteElementBody::SetEntryFix(const std::string&) {}

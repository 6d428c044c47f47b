/*
 * Supplies the fallback behaviour of a database record for whatever a derived class does not
 * override. Most fallbacks log a line and return an empty value, while packing, elevation and
 * stored variation stay silent.
 */
#include "DATABASE/FRAMEWORK/BaseDBRec.h"

#include <ostream>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"

namespace {
constexpr const char* kSrc = "DATABASE\\DATABASE";
}

IMPLEMENT_DYNCREATE(CBaseDBRec, CObject)

void CBaseDBRec::Serialize(CArchive&)
{
    MDN_LOG(kSrc, " Can't serialize this.. why?", 1);
}

// Leaves the buffer as it was and logs nothing.
void CBaseDBRec::PackRecord(unsigned char*) const {}

void CBaseDBRec::GetDisplayList(CDatabaseSet*, CRouteElList&, const CVkrDatabaseKey&)
{
    MDN_LOG(kSrc, " Can't get display list, why?", 1);
}

void CBaseDBRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec&, const CVkrDatabaseKey&)
{
    MDN_LOG(kSrc, "Can't get route display record.. why? ", 1);
}

std::string CBaseDBRec::GetProcID() const
{
    MDN_LOG(kSrc, "Can't Get proc ID? ", 1);
    return {};
}

std::string CBaseDBRec::GetID() const
{
    MDN_LOG(kSrc, "Can't Get ID? ", 1);
    return {};
}

int CBaseDBRec::CompareID(std::string_view id) const
{
    // Goes through the virtual GetID, so overriding that alone keeps the order consistent.
    return id.compare(GetID());
}

// The argument is not written, so the caller keeps whatever value it passed in.
void CBaseDBRec::GetDbLat(CDbLatLon&) const
{
    MDN_LOG(kSrc, "Can't get lat? ", 1);
}

CLat CBaseDBRec::GetLat() const
{
    MDN_LOG(kSrc, " Can't get lat, why?", 1);
    return CLat();
}

void CBaseDBRec::GetDbLon(CDbLatLon&) const
{
    MDN_LOG(kSrc, "Can't get lon? ", 1);
}

CLon CBaseDBRec::GetLon() const
{
    MDN_LOG(kSrc, " Can;t get lon? why?", 1);
    return CLon();
}

void CBaseDBRec::GetElevation(std::int32_t& feet) const
{
    // Nothing is logged, so this zero looks the same as a real elevation of zero.
    feet = 0;
}

void CBaseDBRec::GetStoredMagVar(double& variation) const
{
    variation = 0;
}

std::string CBaseDBRec::GetInfo(const CVkrDatabaseKey&) const
{
    MDN_LOG(kSrc, "Can't get info...? ", 1);
    return {};
}

bool CBaseDBRec::GetMagVar(double& variation) const
{
    variation = 0;
    // Position comes from the virtual getters; a derived record that overrides them gets its
    // variation without further code.
    return GetMagneticVariationLatLon(GetLat(), GetLon(), variation);
}

std::ostream& operator<<(std::ostream& out, const CBaseDBRec& rec)
{
    // The cast makes the one-byte type print as a number, not as a character.
    out << rec.GetRuntimeClass()->m_lpszClassName << ", type " << static_cast<int>(rec.GetRecType());
    if (const CBaseDatabase* owner = rec.GetOwner())
        out << ", of " << owner->GetTypeName();
    return out;
}

#include "DATABASE/COMMON/AirportRec.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\AIRPORTREC";
constexpr double kDegPerRad = 57.29577951;

int s_airportFormatType = 0;

bool FormatTypeValid(int type)
{
    return type >= 0 && type <= 3;
}

std::string Trimmed(const char* chars, std::size_t n)
{
    std::string s(chars, strnlen(chars, n));
    TrimTrailingSpaces(s);
    return s;
}

void FillImage(unsigned char* image, const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
               double magVar, std::uint8_t type)
{
    PackSixBitString(std::string_view(ident).substr(0, 5), image, 4);
    lat.GetBytes(image + 4);
    lon.GetBytes(image + 7);
    // Bytes 13-14 keep what they held.
    Pack10BitAngle(magVar, image + 10);
    image[15] = type;
}

void ReadImage(const unsigned char* image, char ident[5], CDbLatLon& lat, CDbLatLon& lon, double& magVar,
               std::uint16_t& type)
{
    UnpackSixBit4To5(image, ident);
    lat.SetBytes(image + 4);
    lon.SetBytes(image + 7);
    MDN_ASSERT(kSrc, lat.IsValidLatitude());
    MDN_ASSERT(kSrc, lon.IsValidLongitude());
    magVar = Unpack10BitAngle(image + 10);
    type = image[15];
}
}  // namespace

void SetAirportFormatType(int type)
{
    s_airportFormatType = type;
}

int GetAirportFormatType()
{
    return s_airportFormatType;
}

IMPLEMENT_DYNCREATE(CAirportRec, CBaseDBRec)

CAirportRec::CAirportRec() = default;

CAirportRec::CAirportRec(int recordLength, CBaseDatabase* owner)
    : CBaseDBRec(static_cast<std::uint8_t>(recordLength), owner)
{
}

CAirportRec::CAirportRec(const CAirportRec& other) : CBaseDBRec(other)
{
    *this = other;
}

CAirportRec& CAirportRec::operator=(const CAirportRec& other)
{
    if (this == &other)
        return *this;
    CBaseDBRec::operator=(other);
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    m_lat = other.m_lat;
    m_lon = other.m_lon;
    m_nElevation = other.m_nElevation;
    m_bNoElevation = other.m_bNoElevation;
    m_fMagVar = other.m_fMagVar;
    m_nUpdateStatus = other.m_nUpdateStatus;
    m_dMovedDistance = other.m_dMovedDistance;
    std::memcpy(m_refImage1, other.m_refImage1, sizeof m_refImage1);
    std::memcpy(m_refImage2, other.m_refImage2, sizeof m_refImage2);
    const int type = GetAirportFormatType();
    MDN_ASSERT(kSrc, FormatTypeValid(type));
    if (type == 2 || type == 3) {
        std::memcpy(m_refLink1, other.m_refLink1, sizeof m_refLink1);
        std::memcpy(m_refLink2, other.m_refLink2, sizeof m_refLink2);
        m_nFlag = other.m_nFlag;
    } else {
        std::memset(m_refLink1, 0, sizeof m_refLink1);
        std::memset(m_refLink2, 0, sizeof m_refLink2);
        m_nFlag = 0;
    }
    return *this;
}

void CAirportRec::ClearReferenceData()
{
    std::memset(m_refLink1, 0, sizeof m_refLink1);
    std::memset(m_refLink2, 0, sizeof m_refLink2);
    m_nFlag = 0;
    std::memset(m_refImage1, 0, sizeof m_refImage1);
    std::memset(m_refImage2, 0, sizeof m_refImage2);
}

// --- file forms ---------------------------------------------------------

void CAirportRec::EncodeShort(unsigned char* b) const
{
    PackSixBitString(std::string_view(m_szIdent, strnlen(m_szIdent, sizeof m_szIdent)), b, 4);
    m_lat.GetBytes(b + 4);
    m_lon.GetBytes(b + 7);
    PackMagVarElevation(m_fMagVar, m_bNoElevation ? kMissingElevationRaw - 1500 : m_nElevation, b + 10);
}

void CAirportRec::EncodeLong(unsigned char* b) const
{
    EncodeShort(b);
    std::memcpy(b + 13, m_refLink1, 4);
    std::memcpy(b + 17, m_refLink2, 4);
    b[21] = m_nFlag;
}

void CAirportRec::DecodeShort(const unsigned char* b)
{
    UnpackSixBit4To5(b, m_szIdent);
    m_lat.SetBytes(b + 4);
    m_lon.SetBytes(b + 7);
    MDN_ASSERT(kSrc, m_lat.IsValidLatitude());
    MDN_ASSERT(kSrc, m_lon.IsValidLongitude());
    MDN_ASSERT(kSrc, FormatTypeValid(GetAirportFormatType()));
    SetMagVarElevation(b + 10);
}

void CAirportRec::DecodeLong(const unsigned char* b)
{
    DecodeShort(b);
    std::memcpy(m_refLink1, b + 13, 4);
    std::memcpy(m_refLink2, b + 17, 4);
    m_nFlag = b[21];
}

void CAirportRec::ReadForm(CArchive& ar, unsigned char* b, int length)
{
    std::memset(b, 0, static_cast<std::size_t>(length));
    const std::size_t n = ar.Read(b, static_cast<std::size_t>(length));
    // A short read is decoded from what arrived (the rest zero).
    MDN_ASSERT(kSrc, n == static_cast<std::size_t>(length));
}

void CAirportRec::SerializeShort(CArchive& ar)
{
    unsigned char b[kShortLength];
    m_nRecType = kShortLength;
    if (ar.IsStoring()) {
        EncodeShort(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kShortLength);
    DecodeShort(b);
    ClearReferenceData();
}

void CAirportRec::SerializeType2(CArchive& ar)
{
    SerializeLong(ar, 2);
}

void CAirportRec::SerializeType3(CArchive& ar)
{
    SerializeLong(ar, 3);
}

void CAirportRec::SerializeLong(CArchive& ar, int formatType)
{
    unsigned char b[kLongLength];
    m_nRecType = kLongLength;
    if (ar.IsStoring()) {
        EncodeLong(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kLongLength);
    MDN_ASSERT(kSrc, GetAirportFormatType() == formatType);
    DecodeLong(b);
}

// Field: byte 0 variation bits 9-2; byte 1 variation bits 1-0 (top) and
// elevation bits 13-8; byte 2 elevation bits 7-0. Variation raw x pi / 1022
// radians (10-bit two's complement), elevation raw - 1500 feet.
void CAirportRec::UnpackMagVarElevation(const unsigned char* field, float* variation, int* elevation) const
{
    MDN_ASSERT(kSrc, field != nullptr);
    MDN_ASSERT(kSrc, variation != nullptr);
    MDN_ASSERT(kSrc, elevation != nullptr);
    if (!field)
        return;
    int raw = (field[0] << 2) | (field[1] >> 6);
    if (raw & 0x200)
        raw -= 0x400;
    if (variation)
        *variation = static_cast<float>(raw * kPackPi / 1022.0);
    if (elevation)
        *elevation = (((field[1] & 0x3F) << 8) | field[2]) - 1500;
}

void CAirportRec::PackMagVarElevation(double variation, int elevation, unsigned char* field) const
{
    // Truncated toward zero; the small allowance keeps a variation that was
    // read from a field (and held as a float) on the same raw value.
    const double x = variation * 1022.0 / kPackPi;
    double t = std::trunc(x + (x >= 0 ? 1e-3 : -1e-3));
    if (!(t >= -32768.0 && t <= 32767.0))
        t = 0;
    const auto raw = static_cast<unsigned>(static_cast<int>(t)) & 0x3FFu;
    const auto e = static_cast<unsigned>(elevation + 1500) & 0x3FFFu;
    field[0] = static_cast<unsigned char>(raw >> 2);
    field[1] = static_cast<unsigned char>(((raw & 3u) << 6) | (e >> 8));
    field[2] = static_cast<unsigned char>(e & 0xFFu);
}

void CAirportRec::SetMagVarElevation(const unsigned char* field)
{
    UnpackMagVarElevation(field, &m_fMagVar, &m_nElevation);
    m_bNoElevation = (((field[1] & 0x3F) << 8) | field[2]) == kMissingElevationRaw;
    if (m_bNoElevation)
        m_nElevation = 0;
}

void CAirportRec::PackRecord(unsigned char* buffer) const
{
    EncodeShort(buffer);
}

// --- identifier and references -------------------------------------------

std::string CAirportRec::GetID() const
{
    return Trimmed(m_szIdent, sizeof m_szIdent);
}

void CAirportRec::SetIdent(const std::string& ident)
{
    MDN_ASSERT(kSrc, ident.size() < 6);
    const std::size_t n = std::min<std::size_t>(ident.size(), sizeof m_szIdent);
    std::memset(m_szIdent, ' ', sizeof m_szIdent);
    std::memcpy(m_szIdent, ident.data(), n);
}

void CAirportRec::SetRefLink1(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, m_refLink1);
    PutBE16(slot, m_refLink1 + 2);
}

void CAirportRec::SetRefLink2(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, m_refLink2);
    PutBE16(slot, m_refLink2 + 2);
}

void CAirportRec::SetRefImage1(const unsigned char* image)
{
    std::memcpy(m_refImage1, image, sizeof m_refImage1);
}

void CAirportRec::SetRefImage2(const unsigned char* image)
{
    std::memcpy(m_refImage2, image, sizeof m_refImage2);
}

void CAirportRec::SetReference(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
                               double magVar, std::uint8_t type)
{
    SetRefLink1(kRefDBType, 1);
    FillImage(m_refImage1, ident, lat, lon, magVar, type);
}

void CAirportRec::SetReferences(const std::string& ident1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                                const std::string& ident2, const CDbLatLon& lat2, const CDbLatLon& lon2,
                                double magVar1, double magVar2, std::uint8_t type1, std::uint8_t type2)
{
    SetRefLink1(kRefDBType, 1);
    SetRefLink2(kRefDBType, 2);
    FillImage(m_refImage1, ident1, lat1, lon1, magVar1, type1);
    FillImage(m_refImage2, ident2, lat2, lon2, magVar2, type2);
}

bool CAirportRec::GetReference(char ident[5], CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                               std::uint16_t& type) const
{
    if (GetBE16(m_refLink1) == 0)
        return false;
    ReadImage(m_refImage1, ident, lat, lon, magVar, type);
    return true;
}

bool CAirportRec::GetReferences(char ident1[5], CDbLatLon& lat1, CDbLatLon& lon1, double& magVar1,
                                std::uint16_t& type1, char ident2[5], CDbLatLon& lat2, CDbLatLon& lon2,
                                double& magVar2, std::uint16_t& type2) const
{
    if (GetBE16(m_refLink1) == 0 || GetBE16(m_refLink2) == 0)
        return false;
    ReadImage(m_refImage1, ident1, lat1, lon1, magVar1, type1);
    ReadImage(m_refImage2, ident2, lat2, lon2, magVar2, type2);
    return true;
}

void CAirportRec::ClearRefLinks()
{
    m_refLink1[0] = m_refLink1[1] = 0;
    std::memset(m_refLink2, 0, sizeof m_refLink2);
}

// --- texts ----------------------------------------------------------------

std::string CAirportRec::GetElevationText() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dft.", static_cast<int>(m_nElevation));
    return buf;
}

std::string CAirportRec::GetMagVarText() const
{
    if (m_fMagVar > 6.28)
        return "- ---.-";
    const double deg = m_fMagVar * kDegPerRad;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c %5.1f%c", deg >= 0 ? 'E' : 'W', std::fabs(deg), kDegreeSign);
    return buf;
}

std::string CAirportRec::GetInfo(const CVkrDatabaseKey& key) const
{
    std::string text = "Airport: " + GetID();
    if (!key.IsNull(0)) {
        text += "  --  ";
        const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
        if (set)
            text += set->GetPlainName(key);
    }
    MDN_ASSERT(kSrc, FormatTypeValid(GetAirportFormatType()));
    text += "\nLat: " + GetLat().GetString();
    text += "\nLon: " + GetLon().GetString();
    text += "\nElev: " + GetElevationText();
    text += "\nMag Var: " + GetMagVarText();
    return text;
}

std::string CAirportRec::BearingText(const CDbLatLon& lat, const CDbLatLon& lon, std::uint16_t type,
                                     const char ident[5], double* distanceMetres) const
{
    const CLat refLat(lat.GetRadians());
    const CLon refLon(lon.GetRadians());
    // Variation at the reference point: the point's own record when the set
    // holds it at exactly that position, else the model.
    double variation = 0;
    bool found = false;
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    CBaseDatabase* db = nullptr;
    if (set && set->FindDatabase(type, db) && db) {
        CVkrDatabaseKey keyTemplate;
        keyTemplate.m_nPart[0] = set->IndexOfType(type);
        const CVkrDatabaseKey key = db->FindKey(Trimmed(ident, 5), lat, lon, keyTemplate);
        if (const CBaseDBRec* rec = key.IsNull(1) ? nullptr : db->GetRecordPtr(key.m_nPart[1])) {
            rec->GetMagVar(variation);
            found = true;
        }
    }
    if (!found)
        GetMagneticVariationLatLon(refLat, refLon, variation);

    double course = 0, distance = 0;
    GetCourseDistanceLatLon(refLat, refLon, GetLat(), GetLon(), course, distance);
    if (GetAppState().IsMagnetic())
        course -= variation;
    double deg = course * kDegPerRad;
    if (deg < 0)
        deg += 360.0;
    else if (deg >= 360.0)
        deg -= 360.0;
    if (distanceMetres)
        *distanceMetres = distance;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6.2f", deg);
    return buf;
}

std::string CAirportRec::GetDescription() const
{
    std::string text = "Airport: " + GetID();
    text += "\nLat: " + GetLat().GetString();
    text += "\nLon: " + GetLon().GetString();
    text += "\nElev: " + GetElevationText();
    text += "  Mag Var: " + GetMagVarText();

    char id1[5], id2[5];
    CDbLatLon lat1, lon1, lat2, lon2;
    double var1 = 0, var2 = 0;
    std::uint16_t type1 = 0, type2 = 0;
    const auto position = [](const CDbLatLon& lat, const CDbLatLon& lon) {
        return "\nLat: " + CLat(lat.GetRadians()).GetString() +
               "\nLon: " + CLon(lon.GetRadians()).GetString();
    };
    if (GetReferences(id1, lat1, lon1, var1, type1, id2, lat2, lon2, var2, type2)) {
        text += "\n\nRef 1: " + Trimmed(id1, 5) + position(lat1, lon1);
        text += "\nBearing: " + BearingText(lat1, lon1, type1, id1, nullptr);
        text += "\n\nRef 2: " + Trimmed(id2, 5) + position(lat2, lon2);
        text += "\nBearing: " + BearingText(lat2, lon2, type2, id2, nullptr);
    } else if (GetReference(id1, lat1, lon1, var1, type1)) {
        double distance = 0;
        text += "\n\nRef: " + Trimmed(id1, 5) + position(lat1, lon1);
        text += "\nBearing: " + BearingText(lat1, lon1, type1, id1, &distance);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%6.2fnm", distance / 1852.0);
        text += "\nDistance: ";
        text += buf;
    }
    return text;
}

void CAirportRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    row.SetInfoText(GetInfo(key));
}

void CAirportRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    if (CRouteElListRec* row = list.AddRow(0))
        GetRouteDisplayRec(set, *row, key);
}

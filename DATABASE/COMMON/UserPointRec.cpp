/*
 * Holds the identifier, position and reference data that the user point records share, and turns
 * them into packed bytes, display rows and description text. Reference data sits in a separately
 * allocated block: setters go through EditRefs, which creates it on first use, while getters go
 * through Refs, which falls back to one shared zero block. A reference counts as present only when
 * its link has a non-zero type code, so links and images must be set together before the getters
 * report a point. Descriptions read the images back and work out bearings from each reference to
 * this point, taking the variation from a matching database record or from the model.
 */
#include "DATABASE/COMMON/UserPointRec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"
#include "platform/core/AppState.h"

namespace {
constexpr const char* kSrc = "DATABASE\\USERPOINT";
constexpr double kMetresPerNm = 1852.0;

// strnlen stops at the first zero or at n, so a field filled to its last character needs no
// terminator.
std::string Trimmed(const char* chars, std::size_t n)
{
    std::string s(chars, strnlen(chars, n));
    TrimTrailingSpaces(s);
    return s;
}

// Identifiers longer than five characters are cut, since four bytes hold at most five six-bit
// characters. The image must have room for 16 bytes.
void FillImage(unsigned char* image, const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
               double magVar, std::uint8_t type)
{
    PackSixBitString(std::string_view(ident).substr(0, 5), image, 4);
    lat.GetBytes(image + 4);
    lon.GetBytes(image + 7);
    // Bytes 10-12; 13-14 keep what they held.
    Pack10BitAngle(magVar, image + 10);
    image[15] = type;
}

// ident receives five characters and no terminator, so callers must pass the length on, as
// ReferenceDescription does with Trimmed(id1, 5). The type comes back as one byte widened to 16
// bits.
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

std::string PositionLines(const CDbLatLon& lat, const CDbLatLon& lon)
{
    return "\nLat: " + CLat(lat.GetRadians()).GetString() + "\nLon: " + CLon(lon.GetRadians()).GetString();
}

// The variation at a reference point: the record of the point when the
// member of its type (navigation set first, then the record's own set)
// holds it at exactly that position, else the model's value.
double ReferenceVariation(const CDatabaseSet* ownSet, std::uint16_t type, const std::string& ident,
                          const CDbLatLon& lat, const CDbLatLon& lon)
{
    // Either entry may be null, and both may be the same set; the loop copes with both cases.
    const CDatabaseSet* sets[] = {NavSetOf(ownSet), ownSet};
    for (const CDatabaseSet* set : sets) {
        CBaseDatabase* db = nullptr;
        if (!set || !set->FindDatabase(type, db) || !db)
            continue;
        const CVkrDatabaseKey keyTemplate(set->IndexOfType(type), -1, -1, -1, -1,
                                          CVkrDatabaseKey::kindNavigation);
        // The search needs identifier and position together, so a point of the same name elsewhere
        // does not lend its variation.
        const CVkrDatabaseKey key = db->FindKey(ident, lat, lon, keyTemplate);
        if (const CBaseDBRec* rec = key.IsNull(1) ? nullptr : db->GetRecordPtr(key.m_nPart[1])) {
            double variation = 0;
            rec->GetMagVar(variation);
            return variation;
        }
        // The first set that has a member of this type decides. If the point is not in it, the
        // model is used and the second set is not searched.
        break;
    }
    double variation = 0;
    GetMagneticVariationLatLon(CLat(lat.GetRadians()), CLon(lon.GetRadians()), variation);
    return variation;
}
}  // namespace

// out is written only on success, so a caller's earlier values survive a false return.
bool RefPointFromKey(const CDatabaseSet& set, const CVkrDatabaseKey& key, CRefPoint& out)
{
    const CBaseDBRec* rec = key.IsNull(0) ? nullptr : set.GetRecord(key);
    const std::uint16_t type = set.GetKeyType(key);
    if (!rec || type == 0)
        return false;
    out.ident = rec->GetID();
    rec->GetDbLat(out.lat);
    rec->GetDbLon(out.lon);
    // Zeroed first so that the field has a defined value whatever the record's GetMagVar does.
    out.magVar = 0;
    rec->GetMagVar(out.magVar);
    out.type = static_cast<std::uint8_t>(type & 0xFF);
    return true;
}

// A null set is accepted and leads straight to the loaded navigation set. The caller gets a
// borrowed pointer and must still test it for null.
CDatabaseSet* NavSetOf(const CDatabaseSet* set)
{
    CDatabaseSet* nav = set ? set->GetNavSet() : nullptr;
    return nav ? nav : GetAppState().GetNavDatabaseSet();
}

// A type that does have a member is never reported as left out, and neither is anything for a null
// set.
bool KindLeftOutAtLoad(const CDatabaseSet* set, std::uint16_t type)
{
    if (!set || set->IndexOfType(type) >= 0)
        return false;
    if (set->IsTypeLeftOutAtLoad(type))
        return true;
    // The set's own mask has been asked already, so the navigation set is asked only when it is a
    // different one.
    const CDatabaseSet* nav = NavSetOf(set);
    return nav && nav != set && nav->IsTypeLeftOutAtLoad(type);
}

// Run-time class information without dynamic creation: the pure virtual GetRefDBType keeps this
// class abstract.
IMPLEMENT_DYNAMIC(CUserPointRec, CBaseDBRec)

CUserPointRec::CUserPointRec(int recordLength, CBaseDatabase* owner)
    : CBaseDBRec(static_cast<std::uint8_t>(recordLength), owner)
{
}

// Read by every record that has no block of its own, so nothing may write to it; changes must go
// through EditRefs.
const CUserPointRec::CRefData CUserPointRec::kNoRefs{};

// The reference block is cloned, not shared, so later edits to one record do not show in the
// other.
CUserPointRec::CUserPointRec(const CUserPointRec& other)
    : CBaseDBRec(other),
      m_lat(other.m_lat),
      m_lon(other.m_lon),
      m_pRefs(other.m_pRefs ? std::make_unique<CRefData>(*other.m_pRefs) : nullptr)
{
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
}

// Gives a deep copy like the copy constructor; a source without a block also removes the one held
// here.
CUserPointRec& CUserPointRec::operator=(const CUserPointRec& other)
{
    if (this == &other)
        return *this;
    CBaseDBRec::operator=(other);
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    m_lat = other.m_lat;
    m_lon = other.m_lon;
    m_pRefs = other.m_pRefs ? std::make_unique<CRefData>(*other.m_pRefs) : nullptr;
    return *this;
}

// Images, update status and moved distance come across in both cases; keepLinks decides only about
// links and flag. With the links cleared, GetReference returns false even though the images are
// filled.
void CUserPointRec::CopyPoint(const CUserPointRec& other, bool keepLinks)
{
    CBaseDBRec::operator=(other);
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    m_lat = other.m_lat;
    m_lon = other.m_lon;
    // Dropping the block also resets update status and moved distance to zero, matching the
    // source.
    if (!other.m_pRefs) {
        m_pRefs.reset();
        return;
    }
    const CRefData refs = *other.m_pRefs;
    CRefData& own = EditRefs();
    own = refs;
    if (!keepLinks) {
        std::memset(own.link1, 0, sizeof own.link1);
        std::memset(own.link2, 0, sizeof own.link2);
        own.flag = 0;
    }
}

// Update status and moved distance stay as they are. A record without a block already reads as
// zero, so none is allocated here.
void CUserPointRec::ClearReferenceData()
{
    if (!m_pRefs)
        return;
    std::memset(m_pRefs->link1, 0, sizeof m_pRefs->link1);
    std::memset(m_pRefs->link2, 0, sizeof m_pRefs->link2);
    m_pRefs->flag = 0;
    std::memset(m_pRefs->image1, 0, sizeof m_pRefs->image1);
    std::memset(m_pRefs->image2, 0, sizeof m_pRefs->image2);
}

// Fills exactly ten bytes: four for the identifier, three for the latitude and three for the
// longitude. The identifier is measured with strnlen because five characters leave no room for a
// terminator.
void CUserPointRec::EncodeIdentPosition(unsigned char* b) const
{
    PackSixBitString(std::string_view(m_szIdent, strnlen(m_szIdent, sizeof m_szIdent)), b, 4);
    m_lat.GetBytes(b + kLatAt);
    m_lon.GetBytes(b + kLonAt);
}

void CUserPointRec::DecodeIdentPosition(const unsigned char* b)
{
    UnpackSixBit4To5(b, m_szIdent);
    m_lat.SetBytes(b + kLatAt);
    m_lon.SetBytes(b + kLonAt);
    MDN_ASSERT(kSrc, m_lat.IsValidLatitude());
    MDN_ASSERT(kSrc, m_lon.IsValidLongitude());
}

// Reading through Refs lets a record without a block write nine zero bytes without allocating one.
void CUserPointRec::EncodeLinks(unsigned char* b) const
{
    const CRefData& refs = Refs();
    std::memcpy(b, refs.link1, kLinkLength);
    std::memcpy(b + 4, refs.link2, kLinkLength);
    b[8] = refs.flag;
}

void CUserPointRec::DecodeLinks(const unsigned char* b)
{
    static constexpr unsigned char kNone[2 * kLinkLength + 1] = {};
    // Nine zero bytes say nothing new to a record without a block, so it stays without one. When a
    // block exists, the zeros must still be copied to overwrite the old links and flag.
    if (!m_pRefs && std::memcmp(b, kNone, sizeof kNone) == 0)
        return;
    CRefData& refs = EditRefs();
    std::memcpy(refs.link1, b, kLinkLength);
    std::memcpy(refs.link2, b + 4, kLinkLength);
    refs.flag = b[8];
}

void CUserPointRec::PackRecord(unsigned char* buffer) const
{
    EncodeIdentPosition(buffer);
}

std::string CUserPointRec::GetID() const
{
    return Trimmed(m_szIdent, sizeof m_szIdent);
}

// Has to trim exactly as GetID does, or the two would disagree on order. A field holding "ABC  "
// equals the id "ABC"; id itself is not trimmed.
int CUserPointRec::CompareID(std::string_view id) const
{
    // As Trimmed: up to the first zero, trailing white space removed.
    std::size_t n = strnlen(m_szIdent, sizeof m_szIdent);
    while (n > 0 && (m_szIdent[n - 1] == ' ' || (m_szIdent[n - 1] >= '\t' && m_szIdent[n - 1] <= '\r')))
        --n;
    return id.compare(std::string_view(m_szIdent, n));
}

void CUserPointRec::SetIdent(const std::string& ident)
{
    MDN_ASSERT(kSrc, ident.size() < 6);
    // Bounds the copy to the field whatever the assertion above does. "ABC" ends up as "ABC" and
    // two blanks, without a terminator.
    const std::size_t n = std::min<std::size_t>(ident.size(), sizeof m_szIdent);
    std::memset(m_szIdent, ' ', sizeof m_szIdent);
    std::memcpy(m_szIdent, ident.data(), n);
}

// Both halves are stored high byte first, so type 501 with slot 1 becomes the bytes 01 F5 00 01.
void CUserPointRec::SetRefLink1(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, EditRefs().link1);
    PutBE16(slot, EditRefs().link1 + 2);
}

void CUserPointRec::SetRefLink2(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, EditRefs().link2);
    PutBE16(slot, EditRefs().link2 + 2);
}

// Copies 16 bytes without touching the link; GetReference ignores the image until link 1 has a
// type code.
void CUserPointRec::SetRefImage1(const unsigned char* image)
{
    std::memcpy(EditRefs().image1, image, kImageLength);
}

void CUserPointRec::SetRefImage2(const unsigned char* image)
{
    std::memcpy(EditRefs().image2, image, kImageLength);
}

void CUserPointRec::SetReference(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
                                 double magVar, std::uint8_t type)
{
    // Link 2 is left alone, so a record that had two references still reports two. Going from two
    // to one needs ClearRefLinks first.
    SetRefLink1(GetRefDBType(), 1);
    FillImage(EditRefs().image1, ident, lat, lon, magVar, type);
}

void CUserPointRec::SetReference(const CRefPoint& ref)
{
    SetReference(ref.ident, ref.lat, ref.lon, ref.magVar, ref.type);
}

void CUserPointRec::SetReferences(const std::string& ident1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                                  const std::string& ident2, const CDbLatLon& lat2, const CDbLatLon& lon2,
                                  double magVar1, double magVar2, std::uint8_t type1, std::uint8_t type2)
{
    // The slots match the image numbers: link 1 names slot 1 and link 2 names slot 2.
    SetRefLink1(GetRefDBType(), 1);
    SetRefLink2(GetRefDBType(), 2);
    FillImage(EditRefs().image1, ident1, lat1, lon1, magVar1, type1);
    FillImage(EditRefs().image2, ident2, lat2, lon2, magVar2, type2);
}

void CUserPointRec::SetReferences(const CRefPoint& ref1, const CRefPoint& ref2)
{
    SetReferences(ref1.ident, ref1.lat, ref1.lon, ref2.ident, ref2.lat, ref2.lon, ref1.magVar, ref2.magVar,
                  ref1.type, ref2.type);
}

bool CUserPointRec::GetReference(char ident[5], CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                 std::uint16_t& type) const
{
    // Only the type code is tested; the slot number plays no part in whether a reference exists.
    if (GetBE16(GetRefLink1()) == 0)
        return false;
    ReadImage(Refs().image1, ident, lat, lon, magVar, type);
    return true;
}

bool CUserPointRec::GetReferences(char ident1[5], CDbLatLon& lat1, CDbLatLon& lon1, double& magVar1,
                                  std::uint16_t& type1, char ident2[5], CDbLatLon& lat2, CDbLatLon& lon2,
                                  double& magVar2, std::uint16_t& type2) const
{
    // Both links are checked before either image is read, so a false return leaves all the outputs
    // untouched.
    if (GetBE16(GetRefLink1()) == 0 || GetBE16(GetRefLink2()) == 0)
        return false;
    ReadImage(Refs().image1, ident1, lat1, lon1, magVar1, type1);
    ReadImage(Refs().image2, ident2, lat2, lon2, magVar2, type2);
    return true;
}

// Slot bytes and flag of link 1's side are kept. Zeroing its type code is enough to make both
// GetReference and GetReferences return false.
void CUserPointRec::ClearRefLinks()
{
    if (!m_pRefs)
        return;
    m_pRefs->link1[0] = m_pRefs->link1[1] = 0;
    std::memset(m_pRefs->link2, 0, sizeof m_pRefs->link2);
}

std::string CUserPointRec::BearingText(const CDbLatLon& lat, const CDbLatLon& lon, std::uint16_t type,
                                       const std::string& ident, double* distanceMetres) const
{
    // A record without an owner has no set of its own; the variation is then looked up in the
    // loaded navigation set or taken from the model.
    const CDatabaseSet* ownSet = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    const double variation = ReferenceVariation(ownSet, type, ident, lat, lon);
    double course = 0, distance = 0;
    GetCourseDistanceLatLon(CLat(lat.GetRadians()), CLon(lon.GetRadians()), GetLat(), GetLon(), course,
                            distance);
    // Course and variation are both in radians here. A true course of 10 degrees with a variation
    // of 15 gives -5, which the wrap below turns into 355.00.
    if (GetAppState().IsMagnetic())
        course -= variation;
    double deg = course * kDegPerRad;
    if (deg < 0)
        deg += 360.0;
    else if (deg >= 360.0)
        deg -= 360.0;
    if (distanceMetres)
        *distanceMetres = distance;
    return FormatString("%6.2f", deg);
}

std::string CUserPointRec::ReferenceDescription() const
{
    char id1[5], id2[5];
    CDbLatLon lat1, lon1, lat2, lon2;
    double var1 = 0, var2 = 0;
    std::uint16_t type1 = 0, type2 = 0;
    std::string text;
    // The pair must be tried first, because GetReference would also succeed on a record with two
    // references. A record with only link 2 set yields empty text.
    if (GetReferences(id1, lat1, lon1, var1, type1, id2, lat2, lon2, var2, type2)) {
        const std::string ident1 = Trimmed(id1, 5), ident2 = Trimmed(id2, 5);
        text += "\n\nRef 1: " + ident1 + PositionLines(lat1, lon1);
        text += "\nBearing: " + BearingText(lat1, lon1, type1, ident1, nullptr);
        text += "\n\nRef 2: " + ident2 + PositionLines(lat2, lon2);
        text += "\nBearing: " + BearingText(lat2, lon2, type2, ident2, nullptr);
    } else if (GetReference(id1, lat1, lon1, var1, type1)) {
        const std::string ident1 = Trimmed(id1, 5);
        double distance = 0;
        text += "\n\nRef: " + ident1 + PositionLines(lat1, lon1);
        text += "\nBearing: " + BearingText(lat1, lon1, type1, ident1, &distance);
        // The distance is in metres, so 18520 is shown as 10.00nm. It is given for a single
        // reference only; two references are described by their bearings.
        text += "\nDistance: " + FormatString("%6.2fnm", distance / kMetresPerNm);
    }
    return text;
}

void CUserPointRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    // GetInfo is virtual and not overridden by this class, so the text depends on the derived
    // record.
    row.SetInfoText(GetInfo(key));
}

void CUserPointRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    // When the list hands back no row, nothing is filled. The virtual call lets a derived record
    // fill the row its own way.
    if (CRouteElListRec* row = list.AddRow(0))
        GetRouteDisplayRec(set, *row, key);
}

/*
 * Holds one reference to a point as identifier, position and a 16-byte image, and checks it
 * against the navigation data. In the image the packed identifier starts at byte 0, latitude at 4
 * and longitude at 7, and byte 15 is the type byte. The copy methods fill members and image
 * together, and PackImage lays the current identifier and position over the image for writing.
 * CheckAgainstNavDB leaves its finding in m_nStatus, which Repair acts on and the report methods
 * turn into text, so the check comes first.
 */
#include "DATABASE/POINTS/PilotRefDBRec.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CPilotRefDBRec, CBaseDBRec)
IMPLEMENT_DYNCREATE(CPilotApproachRefDBRec, CPilotRefDBRec)
IMPLEMENT_DYNCREATE(CPilotSidRefDBRec, CPilotRefDBRec)
IMPLEMENT_DYNCREATE(CPilotStarRefDBRec, CPilotRefDBRec)
IMPLEMENT_DYNCREATE(CPilotRunwayRefDBRec, CPilotRefDBRec)

CPilotRefDBRec::CPilotRefDBRec(const CPilotRefDBRec& other)
    : CBaseDBRec(other),
      m_nDBType(other.m_nDBType),
      m_nElevation(other.m_nElevation),
      m_fMagVar(other.m_fMagVar),
      m_bFree(other.m_bFree),
      m_nNextFree(other.m_nNextFree)
{
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    std::memcpy(m_image, other.m_image, sizeof m_image);
    other.GetDbLat(m_lat);
    other.GetDbLon(m_lon);
}

std::string CPilotRefDBRec::GetID() const
{
    // All five characters of the fixed field are taken and the padding is then dropped, so short
    // identifiers compare equal to plain strings.
    std::string id(m_szIdent, 5);
    TrimTrailingSpaces(id);
    return id;
}

void CPilotRefDBRec::SetIdentAndPosition(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon)
{
    CopyToFixedField(id, m_szIdent, 5);
    m_szIdent[5] = '\0';
    m_lat = lat;
    m_lon = lon;
    // Brings the image in line with the members at once; the type byte stays as it was.
    PackImage(m_image);
}

void CPilotRefDBRec::CopyFromRecord(const CBaseDBRec* rec)
{
    if (!rec)
        return;
    CopyToFixedField(rec->GetID(), m_szIdent, 5);
    m_szIdent[5] = '\0';
    rec->GetDbLat(m_lat);
    rec->GetDbLon(m_lon);
    rec->GetElevation(m_nElevation);
    double variation = 0.0;
    rec->GetStoredMagVar(variation);
    m_fMagVar = static_cast<float>(variation);
    // PackRecord fills the image from a record of another class, so the reference's type byte is
    // held back and restored afterwards. RefreshPilotRefs relies on it to find the slot again.
    const std::uint8_t type = m_image[15];
    rec->PackRecord(m_image);
    m_image[15] = type;
}

void CPilotRefDBRec::CopyFromRefRecord(const CPilotRefDBRec& other)
{
    // The free mark and the list link are left alone, so filling a slot does not alter its place
    // in the free list; AddFromRecord sets both itself.
    std::memcpy(m_image, other.m_image, sizeof m_image);
    CopyToFixedField(other.GetID(), m_szIdent, 5);
    m_szIdent[5] = '\0';
    other.GetDbLat(m_lat);
    other.GetDbLon(m_lon);
    m_nElevation = other.m_nElevation;
    m_fMagVar = other.m_fMagVar;
    m_image[15] = other.GetTypeByte();
}

void CPilotRefDBRec::PackImage(unsigned char* out) const
{
    // SetIdentAndPosition passes m_image itself, and memcpy must not be given overlapping buffers.
    if (out != m_image)
        std::memcpy(out, m_image, kLength);
    PackSixBit5To4(m_szIdent, out);
    m_lat.GetBytes(out + 4);
    m_lon.GetBytes(out + 7);
}

void CPilotRefDBRec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        unsigned char b[kLength];
        PackImage(b);
        ar.Write(b, kLength);
        return;
    }
    ar.ReadExact(m_image, kLength);
    UnpackSixBit4To5(m_image, m_szIdent);
    m_szIdent[5] = '\0';
    m_lat.SetBytes(m_image + 4);
    m_lon.SetBytes(m_image + 7);
    // In a free record these two bytes are the link to the next free slot. In a used one they
    // belong to the packed identifier, so the value means something only for slots reached by the
    // list walk in CPilotRefDB::Serialize.
    m_nNextFree = GetBE16(m_image + 2);
    // Neither value is taken from the image, so both are zero after a load until the record is
    // filled again from a point.
    m_nElevation = 0;
    m_fMagVar = 0.0f;
}

void CPilotRefDBRec::SerializeFree(CArchive& ar)
{
    // Apart from type and link the twelve remaining bytes go out as zero, so a deleted reference's
    // old contents do not reach the file.
    unsigned char b[kLength] = {};
    if (ar.IsStoring()) {
        PutBE16(m_nDBType, b);
        PutBE16(m_nNextFree, b + 2);
        ar.Write(b, kLength);
        return;
    }
    ar.ReadExact(b, kLength);
    m_nNextFree = GetBE16(b + 2);
}

int CPilotRefDBRec::StatusForMove(double metres, double& movedNm)
{
    if (metres == 0.0)
        return 0;
    // movedNm is written only for status 1, so callers set it beforehand. A move of 3704 m, if
    // within the limit, gives 3704 / 1852 = 2 nm.
    if (metres > kMaxMoveMetres)
        return 2;
    movedNm = metres / 1852.0;
    return 1;
}

namespace {
// The nearest record named id among the set's matches, or false.
bool FindNearest(const CDatabaseSet& set, const std::string& id, std::uint32_t mask, const CDbLatLon& lat,
                 const CDbLatLon& lon, double& bestMetres, CVkrDatabaseKey& bestKey, const CBaseDBRec*& best)
{
    CStringArray texts;
    CKeyList keys;
    set.ListMatchingKeys(id, mask, texts, keys);
    best = nullptr;
    // Starting from the largest double lets the first usable match win, and the strict comparison
    // below keeps the earlier of two points at equal distance.
    bestMetres = std::numeric_limits<double>::max();
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CVkrDatabaseKey& key = *keys.GetAt(i);
        const CBaseDBRec* rec = set.GetRecord(key);
        // Listed keys count only if their record can be fetched and its identifier equals id
        // exactly.
        if (!rec || rec->GetID() != id)
            continue;
        CDbLatLon clat, clon;
        rec->GetDbLat(clat);
        rec->GetDbLon(clon);
        double course = 0.0, metres = 0.0;
        GetCourseDistance(clat.GetRadians(), clon.GetRadians(), lat.GetRadians(), lon.GetRadians(), course,
                          metres);
        if (metres < bestMetres) {
            bestMetres = metres;
            bestKey = key;
            best = rec;
        }
    }
    return best != nullptr;
}
}  // namespace

void CPilotRefDBRec::CheckAgainstNavDB(const CDatabaseSet* set, std::uint32_t mask)
{
    if (!set) {
        m_nStatus = 3;
        return;
    }
    const std::uint8_t type = GetTypeByte();
    const std::string id = GetID();
    // A point with the same identifier, position and type is still there, so nothing needs to be
    // searched.
    if (type != 0 && !set->FindKey(id, m_lat, m_lon, mask, type).IsNull(0))
        return;
    m_nStatus = 5;
    const CVkrDatabaseKey key = set->FindKey(id, m_lat, m_lon, mask, 0);
    if (!key.IsNull(0)) {
        const CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
        // A pilot key is looked up in the set being checked, other keys in the navigation set, or
        // in the checked set when there is no navigation set.
        const CDatabaseSet* owner = key.m_nKind == CVkrDatabaseKey::kindPilot || !nav ? set : nav;
        const std::uint16_t found = owner->GetKeyType(key);
        // The low four bits and bit 8 are tested first and win over the high four bits. Type 0xE2
        // against 0xF1 gives 0x13, so status 7; against 0xF2 it gives 0x10, so status 6.
        if (((found ^ type) & 0x10F) != 0)
            m_nStatus = 7;
        else if (((found ^ type) & 0xF0) != 0)
            m_nStatus = 6;
        return;
    }
    if (type == 0) {
        m_nStatus = 0;
        return;
    }
    // Cleared first because StatusForMove leaves it untouched for statuses 0 and 2.
    m_dMoved = 0.0;
    double metres = 0.0;
    CVkrDatabaseKey bestKey;
    const CBaseDBRec* best = nullptr;
    if (!FindNearest(*set, id, mask, m_lat, m_lon, metres, bestKey, best)) {
        m_nStatus = 3;
        return;
    }
    m_nStatus = StatusForMove(metres, m_dMoved);
}

bool CPilotRefDBRec::RepairFromNearest(const CDatabaseSet* set, std::uint32_t mask)
{
    double metres = 0.0;
    CVkrDatabaseKey bestKey;
    const CBaseDBRec* best = nullptr;
    if (!set || !FindNearest(*set, GetID(), mask, m_lat, m_lon, metres, bestKey, best)) {
        // Nothing of that identifier is left: no longer available.
        m_nStatus = 3;
        return false;
    }
    best->GetDbLat(m_lat);
    best->GetDbLon(m_lon);
    // The image has to follow the members, because CopyFromRefRecord copies it byte for byte.
    m_lat.GetBytes(m_image + 4);
    m_lon.GetBytes(m_image + 7);
    SetTypeByte(static_cast<std::uint8_t>(set->GetKeyType(bestKey)));
    m_nStatus = 0;
    return true;
}

bool CPilotRefDBRec::Repair(int mode, const CDatabaseSet* set, std::uint32_t mask)
{
    // Mode 2 searches whatever the status is, mode 0 only for statuses 1, 6 and 7. The remaining
    // cases, such as mode 1, clear the status and return true without touching the reference.
    if (mode == 2 || (mode == 0 && (m_nStatus == 1 || m_nStatus == 6 || m_nStatus == 7)))
        return RepairFromNearest(set, mask);
    m_nStatus = 0;
    return true;
}

std::string CPilotRefDBRec::GetReportLine(const std::string& prefix) const
{
    return m_nStatus == 0 ? std::string() : prefix + GetID() + GetStatusText();
}

void CPilotRefDBRec::AddReportLine(const std::string& prefix, std::uint16_t dbType, int recordIndex,
                                   CJepUpdateList& list, std::uint16_t procDBType, int procIndex) const
{
    if (m_nStatus == 0)
        return;
    list.AddProcItem(GetReportLine(prefix), static_cast<std::int16_t>(dbType),
                     static_cast<std::int16_t>(recordIndex), 0, m_nStatus,
                     static_cast<std::int16_t>(procDBType), static_cast<std::int16_t>(procIndex));
}

std::string CPilotRefDBRec::GetStatusText() const
{
    std::string text;
    switch (m_nStatus) {
        case 0:
            return {};
        case 1: {
            // The distance is in nautical miles, so half a mile prints as 0.500.
            text = FormatString("\thas been moved %.3f nm", m_dMoved);
            break;
        }
        case 2:
            text = "\thas been moved more than  25 nm";
            break;
        case 3:
            text = " \tis no longer available    ";
            break;
        case 4:
            text = "\tconflicts with current Nav Database ";
            break;
        case 6:
            text = "\tReference point found in another area db";
            break;
        case 7:
            text = "\tReference point found in another data type db";
            break;
        // Status 5 ends here with an empty text, so its report line is just the prefix and
        // identifier.
        default:
            break;
    }
    return text;
}

std::string CPilotRefDBRec::GetInfo(const CVkrDatabaseKey&) const
{
    // The identifier is used untrimmed, so short ones keep their padding here, unlike in GetID.
    return "ID: " + std::string(m_szIdent, 5) + "\nLat: " + CLat(m_lat.GetRadians()).GetString() +
           "\nLon: " + CLon(m_lon.GetRadians()).GetString();
}

void CPilotRefDBRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey&)
{
    // The reference carries its own identifier and position, so the row is filled without looking
    // anything up in the set.
    row.SetIdent(std::string(m_szIdent, 5));
    row.SetLat(CLat(m_lat.GetRadians()));
    row.SetLon(CLon(m_lon.GetRadians()));
    row.SetInfoText(GetInfo());
}

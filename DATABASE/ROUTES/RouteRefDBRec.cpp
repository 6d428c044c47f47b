/*
 * Holds one route element: links, type, flags and a navigation code, plus a body object whose
 * class follows the element type. An element is made from a database key, read from an archive or
 * copied, and display, position, leg and key calls then pass to the body. The point and GAP bodies
 * made here sit inside the element, the others behind an owned pointer, and GetBody hides the
 * difference. CheckAgainstNavDB stores the status that AddUpdateReportLine and ApplyUpdate read,
 * so it has to run before them. CheckLink compares a procedure's ends with its neighbours.
 */
#include "DATABASE/ROUTES/RouteRefDBRec.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/JepUpdateListRec.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteGapBody.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteWaypointBody.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEREFREC";

// Whether a record is of the named class or one derived from it (the class
// may live in a layer above this one).
bool IsKindOfName(const CBaseDBRec* rec, const char* name)
{
    // A null record starts the walk with a null class, so the loop is skipped and the answer is
    // false.
    for (const CRuntimeClass* cls = rec ? rec->GetRuntimeClass() : nullptr; cls; cls = cls->m_pBaseClass)
        if (std::strcmp(cls->m_lpszClassName, name) == 0)
            return true;
    return false;
}

bool IsPilotProcedureReference(std::uint16_t code)
{
    // Nine bits are kept, so bit 8 must be clear: 0x0F5 gives 245 and passes, while 0x1F5 gives
    // 501 and fails.
    const int low = code & 0x1FF;
    return (code & kNavAreaMask) == 0xF0 && (low == 245 || low == 246 || low == 247);
}
}  // namespace

IMPLEMENT_DYNCREATE(CRouteRefDBRec, CBaseDBRec)

CRouteRefDBRec::CRouteRefDBRec() : CRouteRefDBRec(GetRouteElementLength()) {}

CRouteRefDBRec::CRouteRefDBRec(int recordLength) : CBaseDBRec(static_cast<std::uint8_t>(recordLength))
{
    // The forwarding methods use GetBody without a null test, so a new element gets a GAP body at
    // once. The element type itself stays 0 until it is set.
    PlaceBody<CRouteGapBody>();
}

// Leaves the body pointer null. Serialize has to run before a method that uses the body, and it
// puts a body in place even when reading the first eight bytes fails.
CRouteRefDBRec::CRouteRefDBRec(int recordLength, CToRead)
    : CBaseDBRec(static_cast<std::uint8_t>(recordLength))
{
}

// The body bytes and the in-place flag are left out of this list on purpose: copying them would
// make two elements own one heap body, or duplicate an object byte by byte. The body is rebuilt
// below instead.
CRouteRefDBRec::CRouteRefDBRec(const CRouteRefDBRec& other)
    : CBaseDBRec(other),
      m_nFlags(other.m_nFlags),
      m_nNextType(other.m_nNextType),
      m_nNextRecord(other.m_nNextRecord),
      m_nNavType(other.m_nNavType),
      m_nUpdateStatus(other.m_nUpdateStatus),
      m_nCompletionRequest(other.m_nCompletionRequest),
      m_nElementType(other.m_nElementType),
      m_bOverfly(other.m_bOverfly),
      m_dMovedDistance(other.m_dMovedDistance)
{
    // A source whose type lies outside the known range, or which has no body, gives a copy with a
    // GAP body; its stored type is still copied unchanged.
    const bool known = other.m_nElementType >= kElemOrigin && other.m_nElementType <= kElemDest;
    const CRouteElementBody* body = known ? other.GetBody() : nullptr;
    // The kinds kept in place are copied as their Clone copies them.
    if (body && typeid(*body) == typeid(CRouteWaypointBody))
        PlaceBody<CRouteWaypointBody>(static_cast<const CRouteWaypointBody&>(*body));
    else if (body && typeid(*body) != typeid(CRouteGapBody))
        SetBody(body->Clone());
    else
        PlaceBody<CRouteGapBody>();
}

CRouteRefDBRec::~CRouteRefDBRec()
{
    DropBody();
}

// Destroys the old body before building the new one, so the arguments must not refer to anything
// inside the old body.
template <class Body, class... Args>
Body& CRouteRefDBRec::PlaceBody(Args&&... args)
{
    static_assert(sizeof(Body) <= kBodyRoom && alignof(Body) <= 8);
    DropBody();
    Body* body = ::new (static_cast<void*>(m_body)) Body(std::forward<Args>(args)...);
    // Set after construction has succeeded. If the constructor throws, the flag is still 0 and the
    // pointer null from DropBody, so the destructor finds nothing to destroy.
    m_bBodyInPlace = 1;
    // GetBody finds the body's base at the start of the room.
    MDN_ASSERT(kSrc, static_cast<void*>(static_cast<CRouteElementBody*>(body)) == static_cast<void*>(m_body));
    return *body;
}

void CRouteRefDBRec::DropBody()
{
    // An in-place body gets a destructor call alone, since its memory is part of the element; a
    // heap body is deleted, and deleting null does nothing.
    CRouteElementBody* body = GetBody();
    if (m_bBodyInPlace)
        body->~CRouteElementBody();
    else
        delete body;
    // Flag and pointer are reset together, which makes a second DropBody harmless and leaves the
    // room ready for either form of body.
    m_bBodyInPlace = 0;
    body = nullptr;
    std::memcpy(m_body, &body, sizeof body);
}

void CRouteRefDBRec::SetBody(std::unique_ptr<CRouteElementBody> body)
{
    // DropBody also clears the in-place flag, so the bytes written below are read as a pointer.
    // Passing a null body leaves the element without one.
    DropBody();
    CRouteElementBody* owned = body.release();
    std::memcpy(m_body, &owned, sizeof owned);
}

// Changes the body alone and leaves m_nElementType to the caller. Origin, waypoint and destination
// share one body class, as do SID and STAR, so the stored type is what tells them apart.
void CRouteRefDBRec::MakeBody(int elementType)
{
    switch (elementType) {
        case kElemOrigin:
        case kElemWaypoint:
        case kElemDest:
            PlaceBody<CRouteWaypointBody>();
            return;
        case kElemSid:
        case kElemStar:
            SetBody(std::make_unique<CRouteSidStarBody>());
            return;
        case kElemAirway:
            SetBody(std::make_unique<CRouteAirwayBody>());
            return;
        case kElemApproach:
            SetBody(std::make_unique<CRouteApproachBody>());
            return;
        default:
            PlaceBody<CRouteGapBody>();
            return;
    }
}

// Delegates to the default constructor first, so the early returns below already have a GAP body
// and need to set the type at most.
CRouteRefDBRec::CRouteRefDBRec(CDatabaseSet* set, const CVkrDatabaseKey& key) : CRouteRefDBRec()
{
    if (key.IsNull(0)) {
        m_nElementType = kElemGap;
        return;
    }
    if (!set)
        return;
    const CBaseDBRec* rec = set->GetRecord(key);
    // Stored before the record is tested, so a GAP made for a missing record still carries the
    // code of its key.
    m_nNavType = set->GetKeyType(key);
    if (!rec) {
        // A key that names nothing makes a GAP.
        m_nElementType = kElemGap;
        return;
    }
    // Copies ident and position out of the record into a new point body. The class name serves the
    // assertion only, and null skips that check.
    const auto makePoint = [&](const char* className) {
        MDN_ASSERT(kSrc, className == nullptr || IsKindOfName(rec, className));
        CRouteWaypointBody& body = PlaceBody<CRouteWaypointBody>();
        body.SetIdent(rec->GetID());
        CDbLatLon lat, lon;
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        body.SetLat(lat);
        body.SetLon(lon);
        m_nElementType = kElemWaypoint;
    };
    // Whole codes are matched before the masked kinds, so these four are settled here whatever
    // their kind bits would select below.
    switch (m_nNavType) {
        case 241:
        case 215:
            makePoint("CWaypointRec");
            return;
        case 226:
        case 178:
            makePoint("CAirportRec");
            return;
        default:
            break;
    }
    if (IsPilotProcedureReference(m_nNavType)) {
        // No class is named because such a reference stands for a point of another database;
        // CheckLink later resolves it through TranslateKey.
        makePoint(nullptr);
        return;
    }
    switch (m_nNavType & kNavKindMask) {
        case kKindVhf:
            makePoint("CJeppVHFNavaidRec");
            return;
        case kKindAirport:
            makePoint("CAirportRec");
            return;
        case kKindNdb:
            makePoint("CJeppNdbRec");
            return;
        case kKindEnroute:
            makePoint("CJeppEnrouteRec");
            return;
        case kKindTerminal:
            makePoint("CJeppTerminalRec");
            return;
        case kKindIls:
            makePoint("CJeppIlsRec");
            return;
        case kKindAirway: {
            MDN_ASSERT(kSrc, IsKindOfName(rec, "CJeppAirwayRec"));
            auto body = std::make_unique<CRouteAirwayBody>();
            body->SetAirway(rec->GetID());
            SetBody(std::move(body));
            m_nElementType = kElemAirway;
            // Completion request 1 goes with an airway and 4 with a SID or STAR; the other kinds
            // leave it at 0.
            m_nCompletionRequest = 1;
            return;
        }
        case kKindSid:
        case kKindStar:
            MDN_ASSERT(kSrc, IsKindOfName(rec, "CPDRProcedure"));
            SetBody(std::make_unique<CRouteSidStarBody>(rec->GetID()));
            // SID and STAR have the same body class, so the kind bits decide the element type
            // here.
            m_nElementType = (m_nNavType & kNavKindMask) == kKindSid ? kElemSid : kElemStar;
            m_nCompletionRequest = 4;
            return;
        case kKindApproach: {
            const auto* procedure = dynamic_cast<const CPDRProcedure*>(rec);
            MDN_ASSERT(kSrc, procedure != nullptr);
            auto body = std::make_unique<CRouteApproachBody>();
            body->SetIdent(rec->GetID());
            // The runway text exists only on a CPDRProcedure, hence the test of the cast; the
            // ident comes from the base record and is set either way.
            if (procedure)
                body->SetRunway(procedure->GetApproachRunwayText());
            SetBody(std::move(body));
            m_nElementType = kElemApproach;
            return;
        }
        default:
            m_nElementType = kElemGap;
            return;
    }
}

// Stores eight bytes, then the body. Bytes 0-1 hold the next type, 2-3 the next record, 4 the
// element type, 5 the flags and 6-7 the navigation code, with the 16-bit values big-endian: next
// record 300 is written as 01 2C. That leaves 16 of the 24 stored bytes for the body.
void CRouteRefDBRec::Serialize(CArchive& ar)
{
    const int systemType = GetRouteSystemType();
    MDN_ASSERT(kSrc, systemType != 4);
    MDN_ASSERT(kSrc, systemType >= 0 && systemType <= 3);
    unsigned char b[8];
    if (ar.IsStoring()) {
        // The flags are rebuilt from m_bOverfly, so other flag bits read from a file are not
        // written back.
        m_nFlags = m_bOverfly ? kOverflyFlag : 0;
        PutBE16(m_nNextType, b);
        PutBE16(m_nNextRecord, b + 2);
        b[4] = static_cast<unsigned char>(m_nElementType);
        b[5] = m_nFlags;
        PutBE16(m_nNavType, b + 6);
        ar.Write(b, sizeof b);
        GetBody()->Serialize(ar);
        return;
    }
    try {
        ar.ReadExact(b, sizeof b);
    } catch (...) {
        // An element made with CToRead has no body yet. It gets a GAP before the exception goes
        // on, because the database that already lists it may still use or delete it.
        if (!GetBody())
            PlaceBody<CRouteGapBody>();
        throw;
    }
    m_nNextType = GetBE16(b);
    m_nNextRecord = GetBE16(b + 2);
    m_nElementType = b[4];
    m_nFlags = b[5];
    m_bOverfly = (m_nFlags & kOverflyFlag) != 0 ? 1 : 0;
    m_nNavType = GetBE16(b + 6);
    // The body must exist before its bytes are read, since its class decides how they are
    // understood.
    MakeBody(m_nElementType);
    if (m_nElementType == kElemAirway)
        m_nNavType = AirwayNavType(m_nNavType);
    GetBody()->Serialize(ar);
}

void CRouteRefDBRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& entryKey)
{
    AppendToElList(set, list, entryKey);
}

void CRouteRefDBRec::AppendToElList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& entryKey)
{
    GetBody()->AppendToElList(set, m_bOverfly, m_nNavType, entryKey, list, m_nUpdateStatus);
}

int CRouteRefDBRec::ReplaceInElList(CDatabaseSet* set, CRouteElList& list, int row,
                                    const CVkrDatabaseKey& entryKey)
{
    // Unlike AppendToElList, this and InsertInElList pass no update status to the body.
    return GetBody()->ReplaceInElList(set, m_bOverfly, m_nNavType, entryKey, list, row);
}

int CRouteRefDBRec::InsertInElList(CDatabaseSet* set, CRouteElList& list, int row,
                                   const CVkrDatabaseKey& entryKey)
{
    return GetBody()->InsertInElList(set, m_bOverfly, m_nNavType, entryKey, list, row);
}

std::string CRouteRefDBRec::GetID() const
{
    return GetBody()->GetIdent();
}

void CRouteRefDBRec::GetDbLat(CDbLatLon& lat) const
{
    GetBody()->GetLat(lat);
}

CLat CRouteRefDBRec::GetLat() const
{
    return GetBody()->GetLat();
}

void CRouteRefDBRec::GetDbLon(CDbLatLon& lon) const
{
    GetBody()->GetLon(lon);
}

CLon CRouteRefDBRec::GetLon() const
{
    return GetBody()->GetLon();
}

int CRouteRefDBRec::GetElementType() const
{
    // An airport stored as a waypoint reports as an origin, while GetStoredElementType still gives
    // the waypoint type that goes to file.
    if (m_nElementType == kElemWaypoint && (m_nNavType & kNavKindMask) == kKindAirport)
        return kElemOrigin;
    return m_nElementType;
}

void CRouteRefDBRec::SetOrigAirport(bool origin)
{
    // Acts on airports that are not a destination. With false the stored type becomes waypoint,
    // yet GetElementType keeps reporting origin if the navigation code is of the airport kind.
    if (GetElementType() == kElemOrigin)
        m_nElementType = origin ? kElemOrigin : kElemWaypoint;
}

void CRouteRefDBRec::SetDestAirport(bool destination)
{
    // The destination type is tested too, so that false can undo an earlier true. False also turns
    // a stored origin into a waypoint.
    if (GetElementType() == kElemOrigin || m_nElementType == kElemDest)
        m_nElementType = destination ? kElemDest : kElemWaypoint;
}

int CRouteRefDBRec::GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey)
{
    return GetBody()->GetNumLegs(set, entryKey, m_nNavType);
}

CVkrDatabaseKey CRouteRefDBRec::GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey)
{
    return GetBody()->GetEntryKey(set, entryKey, m_nNavType);
}

CVkrDatabaseKey CRouteRefDBRec::GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey)
{
    return GetBody()->GetExitKey(set, entryKey, m_nNavType);
}

void CRouteRefDBRec::ToggleExpanded()
{
    GetBody()->SetExpanded(!GetBody()->IsExpanded());
}

void CRouteRefDBRec::Expand()
{
    GetBody()->SetExpanded(1);
}

void CRouteRefDBRec::Collapse()
{
    GetBody()->SetExpanded(0);
}

CDatabaseSet* CRouteRefDBRec::SetFor(CDatabaseSet* set) const
{
    // Pilot data is looked up in the current pilot set; without one, the caller's set is used.
    if ((m_nNavType & kNavAreaMask) == kPilotArea)
        if (CDatabaseSet* pilot = GetAppState().GetCurrentPilotSet())
            return pilot;
    return set;
}

int CRouteRefDBRec::CheckAgainstNavDB(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                      const CRouteRefDBRec* reference)
{
    m_nUpdateStatus = static_cast<std::uint8_t>(
        GetBody()->CheckAgainstNavDB(m_nNavType, SetFor(set), entryKey, reference, m_dMovedDistance));
    return m_nUpdateStatus;
}

std::string CRouteRefDBRec::GetTypeLabel(int elementType)
{
    return RouteElementLabel(elementType);
}

std::string CRouteRefDBRec::GetStatusText(int status, double movedMetres)
{
    switch (status) {
        case statusMoved: {
            // The distance is in metres and a nautical mile is 1852 m, so 9260 gives "5.000 nm".
            return FormatString("\thas been moved %.3f nm", movedMetres / 1852.0);
        }
        case statusMovedFar:
            // The 25 nm in this text has to agree with kMovedFarMetres: 46300 / 1852 = 25.
            return std::string("\thas been moved more than  ") + "25 nm";
        case statusGone:
            return " \tis no longer available    ";
        case statusOtherArea:
            return "\tfound in another area db ";
        case statusOtherType:
            return "\tfound in another type db ";
        case statusUnverified:
            return "\tcannot be verified";
        // statusOK and the values without a name, 4 and 5, give an empty text.
        default:
            return {};
    }
}

std::unique_ptr<CJepUpdateListRec> CRouteRefDBRec::AddUpdateReportLine() const
{
    if (m_nUpdateStatus == statusOK)
        return nullptr;
    auto item = std::make_unique<CJepUpdateListRec>();
    item->status = m_nUpdateStatus;
    // The text uses the stored type while the item below takes the reported one, so an airport
    // used as a waypoint is worded as a waypoint but listed as an origin.
    item->text = RouteElementReportText(m_nElementType, GetBody()->GetIdent(),
                                        GetStatusText(m_nUpdateStatus, m_dMovedDistance));
    item->elementType = GetElementType();
    return item;
}

void CRouteRefDBRec::MakeGap()
{
    // The link to the next element is left alone, so the GAP keeps the element's place in its
    // route.
    m_nNavType = 0xFFFF;
    m_nElementType = kElemGap;
    m_nFlags = 0;
    PlaceBody<CRouteGapBody>();
}

// Mode 0 lets the stored status decide, mode 1 makes a GAP, and other modes go to the body. A
// waypoint with status 1 and mode 0 goes on with mode 2 to UpdateData; a SID with status 7 also
// gets mode 2 but ends as a GAP. The early returns keep the status.
void CRouteRefDBRec::ApplyUpdate(int mode, CDatabaseSet* set)
{
    if (m_nElementType == kElemGap)
        return;
    if (mode == 0) {
        switch (m_nUpdateStatus) {
            case 0:
            case statusMovedFar:
            case statusGone:
            case 4:
                return;
            case statusMoved:
            case statusOtherArea:
            case statusOtherType:
                mode = 2;
                break;
            default:
                break;
        }
    }
    // Tested first so that an airway found in another area is updated even in mode 1, instead of
    // falling into the GAP branch below.
    if (m_nElementType == kElemAirway && m_nUpdateStatus == statusOtherArea) {
        GetBody()->UpdateData(mode, m_nNavType, set);
    } else if (m_nElementType == kElemSid || m_nElementType == kElemAirway || m_nElementType == kElemStar ||
               m_nElementType == kElemApproach || mode == 1) {
        MakeGap();
    } else {
        GetBody()->UpdateData(mode, m_nNavType, set);
    }
    // With the status cleared, a second call in mode 0 returns without doing anything.
    m_nUpdateStatus = statusOK;
}

namespace {
// A pilot procedure reference record stands for a point of another
// database: the key of that point, in the first set that has its database.
CVkrDatabaseKey TranslateKey(const CVkrDatabaseKey& key)
{
    if (key.m_nKind != CVkrDatabaseKey::kindPilot || key.IsNull(0))
        return key;
    const IAppState& app = GetAppState();
    CDatabaseSet* pilot = app.GetCurrentPilotSet();
    if (!pilot)
        return key;
    const std::uint16_t type = pilot->GetKeyType(key);
    if (type != 245 && type != 246 && type != 247)
        return key;
    const CBaseDBRec* rec = pilot->GetRecord(key);
    if (!rec)
        return key;
    // The reference image's last byte names the point's database.
    unsigned char image[16] = {};
    // The buffer holds 16 bytes, so the reference record must not pack to more than that.
    rec->PackRecord(image);
    const std::uint16_t pointType = image[15];
    CDbLatLon lat, lon;
    rec->GetDbLat(lat);
    rec->GetDbLon(lon);
    // The two arrays run in parallel, so a change of the search order has to be made in both.
    CDatabaseSet* const sets[] = {app.GetNavDatabaseSet(), pilot, app.GetCurrentCompanySet()};
    const int kinds[] = {CVkrDatabaseKey::kindNavigation, CVkrDatabaseKey::kindPilot,
                         CVkrDatabaseKey::kindCompany};
    for (int i = 0; i < 3; ++i) {
        CDatabaseSet* set = sets[i];
        if (!set)
            continue;
        // The first set that has the database type settles the result; later sets are not tried
        // even if FindKey does not find the point there.
        const int index = set->IndexOfType(pointType);
        if (index < 0)
            continue;
        CBaseDatabase* db = set->GetDatabase(index);
        CVkrDatabaseKey found =
            db->FindKey(rec->GetID(), lat, lon, CVkrDatabaseKey(index, -1, -1, -1, -1, kinds[i]));
        // Stamped again so that the returned key names the set it was looked up in, which the
        // comparison in Differs may depend on.
        found.m_nKind = kinds[i];
        return found;
    }
    return key;
}

bool Differs(const CVkrDatabaseKey& key, const CVkrDatabaseKey& other)
{
    // Only the first argument is translated, so the element's own key goes there and the
    // neighbour's key second. Equal keys skip the lookup.
    return key != other && TranslateKey(key) != other;
}
}  // namespace

// A SID is checked at its exit, a STAR at its entry and an approach at both ends. An approach
// whose entry equals prevExit but whose exit differs from nextEntry gets linkExit.
void CRouteRefDBRec::CheckLink(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               const CVkrDatabaseKey& nextEntry, const CVkrDatabaseKey& prevExit)
{
    int state = CRouteElementBody::linkOK;
    switch (m_nElementType) {
        case kElemSid:
            if (Differs(GetExitKey(set, entryKey), nextEntry))
                state = CRouteElementBody::linkExit;
            break;
        case kElemStar:
            if (Differs(GetEntryKey(set, entryKey), prevExit))
                state = CRouteElementBody::linkEntry;
            break;
        case kElemApproach: {
            const bool entryBad = Differs(GetEntryKey(set, entryKey), prevExit);
            const bool exitBad = Differs(GetExitKey(set, entryKey), nextEntry);
            state = entryBad ? (exitBad ? CRouteElementBody::linkBoth : CRouteElementBody::linkEntry)
                             : (exitBad ? CRouteElementBody::linkExit : CRouteElementBody::linkOK);
            break;
        }
        default:
            break;
    }
    // Written for a good link as well, which clears a mismatch left by an earlier check.
    GetBody()->SetLinkState(state);
}

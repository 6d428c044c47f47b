#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "DATABASE/COMMON/RouteElementBody.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/SmallBlocks.h"

class CJepUpdateListRec;

// One element of a route: its type, flags, the navigation type code of what
// it refers to and its body; on file a 24-byte record linked to the next
// element of the same route.
class CRouteRefDBRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CRouteRefDBRec)
public:
    // A route set holds tens of thousands of elements.
    MDN_SMALL_BLOCKS
    static constexpr int kStoredLength = 24;
    static constexpr std::uint8_t kOverflyFlag = 0x80;
    // Update statuses an element reports.
    enum {
        statusOK = 0,
        statusMoved = 1,
        statusMovedFar = 2,
        statusGone = 3,
        statusOtherArea = 6,
        statusOtherType = 7,
        statusUnverified = 8
    };
    // A moved point further than this (25 nm) has status 2.
    static constexpr double kMovedFarMetres = 46300.0;

    CRouteRefDBRec();
    explicit CRouteRefDBRec(int recordLength);
    // An element about to be read (Serialize): its body comes from the file,
    // so none is made first.
    struct CToRead {};
    CRouteRefDBRec(int recordLength, CToRead);
    CRouteRefDBRec(const CRouteRefDBRec& other);
    CRouteRefDBRec& operator=(const CRouteRefDBRec&) = delete;
    // An element for the record a key names (a GAP for a null key).
    CRouteRefDBRec(CDatabaseSet* set, const CVkrDatabaseKey& key);
    ~CRouteRefDBRec() override;

    void Serialize(CArchive& ar) override;
    // The element's rows at the end of the list (AppendToElList).
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& entryKey) override;
    std::string GetID() const override;
    void GetDbLat(CDbLatLon& lat) const override;
    CLat GetLat() const override;
    void GetDbLon(CDbLatLon& lon) const override;
    CLon GetLon() const override;

    void AppendToElList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& entryKey);
    virtual int ReplaceInElList(CDatabaseSet* set, CRouteElList& list, int row,
                                const CVkrDatabaseKey& entryKey);
    virtual int InsertInElList(CDatabaseSet* set, CRouteElList& list, int row,
                               const CVkrDatabaseKey& entryKey);
    virtual int CheckAgainstNavDB(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                  const CRouteRefDBRec* reference);
    // The report item of an affected element (the caller owns it); null when unaffected.
    virtual std::unique_ptr<CJepUpdateListRec> AddUpdateReportLine() const;
    virtual void ApplyUpdate(int mode, CDatabaseSet* set);
    virtual void CheckLink(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                           const CVkrDatabaseKey& nextEntry, const CVkrDatabaseKey& prevExit);

    // The element type, an airport used as a waypoint reporting 1.
    int GetElementType() const;
    int GetStoredElementType() const { return m_nElementType; }
    void SetElementType(int type) { m_nElementType = static_cast<std::uint8_t>(type); }
    void SetOrigAirport(bool origin);
    void SetDestAirport(bool destination);
    int GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey);
    CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey);
    CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey);
    void ToggleExpanded();
    void Expand();
    void Collapse();

    std::uint16_t GetNextType() const { return m_nNextType; }
    std::uint16_t GetNextRecord() const { return m_nNextRecord; }
    void SetNextLink(std::uint16_t type, std::uint16_t record)
    {
        m_nNextType = type;
        m_nNextRecord = record;
    }
    int GetUpdateStatus() const { return m_nUpdateStatus; }
    void SetUpdateStatus(int status) { m_nUpdateStatus = static_cast<std::uint8_t>(status); }
    double GetMovedDistance() const { return m_dMovedDistance; }
    void SetMovedDistance(double metres) { m_dMovedDistance = metres; }
    int GetCompletionRequest() const { return m_nCompletionRequest; }
    void SetCompletionRequest(int request) { m_nCompletionRequest = static_cast<std::uint8_t>(request); }
    std::uint8_t GetFlags() const { return m_nFlags; }
    int GetOverfly() const { return m_bOverfly; }
    void SetOverfly(int overfly) { m_bOverfly = overfly ? 1 : 0; }
    std::uint16_t GetNavType() const { return m_nNavType; }
    void SetNavType(std::uint16_t type) { m_nNavType = type; }
    CRouteElementBody* GetBody() const
    {
        auto* room = const_cast<unsigned char*>(m_body);
        if (m_bBodyInPlace)
            return std::launder(reinterpret_cast<CRouteElementBody*>(room));
        CRouteElementBody* body = nullptr;
        std::memcpy(&body, room, sizeof body);
        return body;
    }
    // Replaces the body (the element owns it).
    void SetBody(std::unique_ptr<CRouteElementBody> body);

    // "Waypoint     \t" and its siblings by element type; empty for others.
    static std::string GetTypeLabel(int elementType);
    // The text a report line ends in for a status (moved distance in metres).
    static std::string GetStatusText(int status, double movedMetres);
    // A moved point's status for its distance in metres: 1, or 2 beyond 25 nm.
    static int MovedStatus(double metres) { return metres > kMovedFarMetres ? statusMovedFar : statusMoved; }

private:
    // Room for a point's or a GAP's body inside the element.
    static constexpr std::size_t kBodyRoom = 40;

    // A body of the kind the element type selects (any other type: a GAP).
    void MakeBody(int elementType);
    // A body made in the element's room, in place of the one before.
    template <class Body, class... Args>
    Body& PlaceBody(Args&&... args);
    void DropBody();
    // The set an element of pilot data (area 0xE0) is checked in.
    CDatabaseSet* SetFor(CDatabaseSet* set) const;
    void MakeGap();

    // Small fields first: they fill the base's tail (an element with a
    // point's body is 80 bytes, and a route set holds tens of thousands).
    std::uint8_t m_nFlags = 0;
    std::uint16_t m_nNextType = 0;
    std::uint16_t m_nNextRecord = 0;
    std::uint16_t m_nNavType = 0;
    std::uint8_t m_nUpdateStatus = 0;
    std::uint8_t m_nCompletionRequest = 0;
    std::uint8_t m_nElementType = 0;
    std::uint8_t m_bOverfly = 0;
    std::uint8_t m_bBodyInPlace = 0;
    double m_dMovedDistance = 0.0;
    // The body in place, or else the pointer to one it owns (null: none).
    alignas(8) unsigned char m_body[kBodyRoom] = {};
};

#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "foundation/DbLatLon.h"

class CDatabaseSet;
class CJepUpdateList;

// One slot of a procedure or runway reference database: a frozen copy of a
// point (identifier, position, the 16-byte image the point packs) and the
// type byte of the database that holds it. On file a slot in use is its
// image:
//   0-3 identifier (six-bit), 4-6 latitude, 7-9 longitude, 10-14 what the
//   point packed there, 15 type byte;
// a free slot is u16 DB type, u16 next free (0xFFFF ends), 12 zero bytes.
class CPilotRefDBRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CPilotRefDBRec)
public:
    static constexpr int kLength = 16;
    static constexpr std::uint16_t kNoSlot = 0xFFFF;
    // Moves of at most this many metres are repaired as status 1 (25 nm).
    static constexpr double kMaxMoveMetres = 46300.0;

    CPilotRefDBRec() = default;
    explicit CPilotRefDBRec(std::uint16_t dbType) : m_nDBType(dbType) {}
    // Copies all but the update status and moved distance (a copy starts at 0).
    CPilotRefDBRec(const CPilotRefDBRec& other);
    CPilotRefDBRec& operator=(const CPilotRefDBRec&) = delete;

    // The in-use form: the 16 image bytes.
    void Serialize(CArchive& ar) override;
    // The free form.
    virtual void SerializeFree(CArchive& ar);
    // Sets the update status against a set (normally the pilot set, whose
    // lookups reach the navigation set); mask selects the databases searched.
    virtual void CheckAgainstNavDB(const CDatabaseSet* set, std::uint32_t mask);
    virtual std::uint8_t GetTypeByte() const { return m_image[15]; }

    // Identifier (first 5 characters of GetID), position, elevation and
    // variation of any record, and what it packs into the image; the type
    // byte is the caller's. Null: nothing.
    void CopyFromRecord(const CBaseDBRec* rec);
    // Everything a slot takes from a template (image, identifier, position,
    // elevation, variation, type byte).
    void CopyFromRefRecord(const CPilotRefDBRec& other);
    // Identifier (cut to 5) and position, packed into image bytes 0-9.
    void SetIdentAndPosition(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon);
    void SetTypeByte(std::uint8_t type) { m_image[15] = type; }

    // Mode 0: statuses 1, 6 and 7 move the reference to the nearest point of
    // its identifier, others are accepted (status 0); mode 2 always moves;
    // other modes accept. False when a move found no point (status 3).
    bool Repair(int mode, const CDatabaseSet* set, std::uint32_t mask);
    bool RepairFromNearest(const CDatabaseSet* set, std::uint32_t mask);
    // The report line for the current status (prefix, identifier, status
    // text); empty for status 0.
    std::string GetReportLine(const std::string& prefix) const;
    // The status's text of the report line ("\thas been moved 0.500 nm", ...).
    std::string GetStatusText() const;
    // Adds the report line to the list unless the status is 0 (sub index 0).
    void AddReportLine(const std::string& prefix, std::uint16_t dbType, int recordIndex, CJepUpdateList& list,
                       std::uint16_t procDBType, int procIndex) const;
    // The status of a reference whose nearest namesake lies metres away:
    // 0 at the same place, 1 up to 46300 m (movedNm set), 2 beyond.
    static int StatusForMove(double metres, double& movedNm);

    std::string GetID() const override;
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    void GetElevation(std::int32_t& feet) const override { feet = m_nElevation; }
    void GetStoredMagVar(double& variation) const override { variation = m_fMagVar; }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;

    std::uint16_t GetDBType() const { return m_nDBType; }
    void SetDBType(std::uint16_t type) { m_nDBType = type; }
    bool IsFree() const { return m_bFree != 0; }
    void SetFree(bool free) { m_bFree = free ? 1 : 0; }
    std::uint16_t GetNextFree() const { return m_nNextFree; }
    void SetNextFree(std::uint16_t next) { m_nNextFree = next; }
    int GetUpdateStatus() const { return m_nStatus; }
    void SetUpdateStatus(int status) { m_nStatus = status; }
    double GetMovedDistance() const { return m_dMoved; }
    const unsigned char* GetImage() const { return m_image; }
    // The image with identifier, position and type byte packed in (the file's in-use form).
    void PackImage(unsigned char* out) const;

protected:
    std::uint16_t m_nDBType = 0;
    char m_szIdent[6] = {' ', ' ', ' ', ' ', ' ', '\0'};
    CDbLatLon m_lat;
    CDbLatLon m_lon;
    std::int32_t m_nElevation = 0;
    float m_fMagVar = 0.0f;
    std::int32_t m_bFree = 0;
    std::uint16_t m_nNextFree = kNoSlot;
    int m_nStatus = 0;
    double m_dMoved = 0.0;
    unsigned char m_image[kLength] = {};
};

// The typed slots of the four reference databases.
class CPilotApproachRefDBRec : public CPilotRefDBRec {
    DECLARE_DYNCREATE(CPilotApproachRefDBRec)
public:
    CPilotApproachRefDBRec() : CPilotRefDBRec(245) {}
    CPilotApproachRefDBRec(const CPilotRefDBRec& other) : CPilotRefDBRec(other) { m_nDBType = 245; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
};

class CPilotSidRefDBRec : public CPilotRefDBRec {
    DECLARE_DYNCREATE(CPilotSidRefDBRec)
public:
    CPilotSidRefDBRec() : CPilotRefDBRec(246) {}
    CPilotSidRefDBRec(const CPilotRefDBRec& other) : CPilotRefDBRec(other) { m_nDBType = 246; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
};

class CPilotStarRefDBRec : public CPilotRefDBRec {
    DECLARE_DYNCREATE(CPilotStarRefDBRec)
public:
    CPilotStarRefDBRec() : CPilotRefDBRec(247) {}
    CPilotStarRefDBRec(const CPilotRefDBRec& other) : CPilotRefDBRec(other) { m_nDBType = 247; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
};

class CPilotRunwayRefDBRec : public CPilotRefDBRec {
    DECLARE_DYNCREATE(CPilotRunwayRefDBRec)
public:
    CPilotRunwayRefDBRec() : CPilotRefDBRec(248) {}
    CPilotRunwayRefDBRec(const CPilotRefDBRec& other) : CPilotRefDBRec(other) { m_nDBType = 248; }
};

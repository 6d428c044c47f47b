#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "foundation/Pi.h"
#include "platform/core/AppState.h"
#include "support/TestPointDB.h"

constexpr double kDeg = kPi / 180.0;

// A navaid with its type flags (0x04 VOR, 0x80 NDB, ...).
class CTestNavaidRec : public CJeppBaseNavaidRec {
public:
    CTestNavaidRec(const std::string& id, double lat, double lon, std::uint8_t flags)
        : m_id(id), m_lat(lat), m_lon(lon), m_flags(flags)
    {
    }
    std::string GetID() const override { return m_id; }
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    std::uint8_t GetTypeFlags() const override { return m_flags; }
    std::string GetInfo(const CVkrDatabaseKey&) const override { return m_id + " test navaid"; }

    std::string m_id;
    CDbLatLon m_lat, m_lon;
    std::uint8_t m_flags;
};

// A point database whose records may be of any class.
class CAnyPointDB : public CTestPointDB {
public:
    explicit CAnyPointDB(std::uint16_t type) : CTestPointDB(type) {}
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
};

// A set whose keys are of one kind and whose lookups reach another set
// (a pilot set reaching the navigation set).
class CKindSet : public CTestSet {
public:
    explicit CKindSet(int kind, const CDatabaseSet* next = nullptr) : m_nKind(kind), m_pNext(next) {}
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const override;
    CAnyPointDB* AddPoints(std::uint16_t type);
    template <class DB>
    DB* AddMember()
    {
        auto db = std::make_unique<DB>();
        DB* p = db.get();
        db->SetDatabaseSet(this);
        AddDatabase(std::move(db));
        return p;
    }

    int m_nKind;
    const CDatabaseSet* m_pNext;
};

// The application state of the pilot procedure tests: system type, the
// navigation set and the pilot set.
class CPilotAppState : public IAppState {
public:
    CPilotAppState(int systemType, CDatabaseSet* nav, CDatabaseSet* pilot)
        : m_nSystemType(systemType), m_pNav(nav), m_pPilot(pilot)
    {
        m_pPrev = SetAppState(this);
    }
    ~CPilotAppState() override { SetAppState(m_pPrev); }
    CPilotAppState(const CPilotAppState&) = delete;
    CPilotAppState& operator=(const CPilotAppState&) = delete;
    bool GetNavExpirationDate(CTime&) const override { return false; }
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }
    CDatabaseSet* GetCurrentPilotSet() const override { return m_pPilot; }

    int m_nSystemType;
    CDatabaseSet* m_pNav;
    CDatabaseSet* m_pPilot;

private:
    const IAppState* m_pPrev;
};

// A navigation set (VOR SEA 0x11, airport KSEA 0x12, enroute fixes ALPHA,
// BRAVO, CHARL 0x14, NDB BF 0x13) and a pilot set holding the four
// formatted reference databases and the procedure databases, in a system
// type (the pilot databases' group: the system type, 3 for 4).
struct CPilotWorld {
    explicit CPilotWorld(int systemType);
    ~CPilotWorld();
    CVkrDatabaseKey NavKey(const std::string& id) const;
    CPilotRefDB* RefDB(std::uint16_t type) const;

    CKindSet nav{CVkrDatabaseKey::kindNavigation};
    CKindSet pilot{CVkrDatabaseKey::kindPilot, &nav};
    std::unique_ptr<CPilotAppState> app;
    int systemType;
};

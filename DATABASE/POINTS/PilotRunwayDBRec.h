#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/NAVDB/RunwayPDR.h"
#include "DATABASE/POINTS/PilotRefDBRec.h"

class CDatabaseSet;

// One airport's pilot runways: a runway list whose airport is a slot of the
// pilot runway reference database (airport type code 0xF8, airport index
// the slot). Keeps a copy of that reference and the 4 link bytes (u16
// type, u16 slot, big-endian); neither is in the file.
class CPilotRunwayDBRec : public CRunwayPDR {
    DECLARE_DYNCREATE(CPilotRunwayDBRec)
public:
    static constexpr std::uint8_t kRefDB = 248;

    CPilotRunwayDBRec();
    // The runways deeply, the cached reference (status 0); no link bytes.
    CPilotRunwayDBRec(const CPilotRunwayDBRec& other);
    ~CPilotRunwayDBRec() override;

    virtual const unsigned char* GetLinkBytes() const { return m_link; }
    virtual void SetLinkBytes(std::uint16_t type, std::uint16_t slot);
    // Takes a slot for the airport a key names; false (nothing changed) when
    // the key names nothing or no slot is free.
    bool SetAirportReference(const CVkrDatabaseKey& airportKey, CDatabaseSet* pilotSet);
    // The cached reference := a fresh copy of the slot (none when it does
    // not resolve); when check, tested against the set (mask 0x4800002).
    void LinkAirportReference(const CDatabaseSet* set, bool check);
    const CPilotRefDBRec* GetAirportReference() const { return m_pAirportRef.get(); }
    std::string GetAirportIdent() const;

private:
    std::unique_ptr<CPilotRunwayRefDBRec> m_pAirportRef;
    unsigned char m_link[4] = {};
};

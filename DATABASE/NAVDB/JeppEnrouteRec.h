#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/NAVDB/NavPointRec.h"

// A named enroute waypoint: identifier and position, 10 bytes in the file.
class CJeppEnrouteRec : public TNavPointRec<CBaseDBRec> {
    DECLARE_DYNCREATE(CJeppEnrouteRec)
public:
    static constexpr int kPackedLength = 10;

    CJeppEnrouteRec() : TNavPointRec(kPackedLength, nullptr) {}
    CJeppEnrouteRec(const CJeppEnrouteRec&) = default;
    CJeppEnrouteRec& operator=(const CJeppEnrouteRec&) = default;

    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    virtual void UnpackRaw(const unsigned char* bytes) { m_point.Unpack(bytes); }
    virtual void PackRaw(unsigned char* bytes) const { m_point.Pack(bytes); }

protected:
    // The text of GetInfo: title, identifier and position.
    std::string InfoText(const char* title) const;
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CJeppEnrouteRec> = true;

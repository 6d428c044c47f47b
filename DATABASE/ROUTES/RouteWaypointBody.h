#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "DATABASE/COMMON/RouteElementBody.h"
#include "foundation/DbLatLon.h"

class CRouteElListRec;

// Body of an origin airport, waypoint or destination airport element: the
// point's identifier and position.
class CRouteWaypointBody : public CRouteElementBody {
    DECLARE_DYNCREATE(CRouteWaypointBody)
public:
    // Category mask of the point check: navigation points, ILS, pilot points.
    static constexpr std::uint32_t kCheckMask = 0x1C0081F;

    CRouteWaypointBody() = default;
    CRouteWaypointBody(const CRouteWaypointBody& other);

    void Serialize(CArchive& ar) override;
    std::unique_ptr<CRouteElementBody> Clone() const override;
    std::string GetDescription() const override;
    void AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus) override;
    int ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int row) override;
    int InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                       CRouteElList& list, int row) override;
    std::string GetIdent() const override { return std::string(m_ident, m_nIdentLength); }
    void GetLat(CDbLatLon& lat) const override { lat = m_lat; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    void GetLon(CDbLatLon& lon) const override { lon = m_lon; }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
    int CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                          const CRouteRefDBRec* reference, double& distance) override;
    void UpdateData(int mode, std::uint16_t& navType, CDatabaseSet* set) override;
    int GetNumLegs(CDatabaseSet*, const CVkrDatabaseKey&, std::uint16_t) override { return 1; }
    CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                std::uint16_t navType) override;
    CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               std::uint16_t navType) override;

    // Keeps up to kMaxIdentLength characters (the file holds five).
    void SetIdent(const std::string& ident)
    {
        m_nIdentLength = static_cast<std::uint8_t>(std::min(ident.size(), kMaxIdentLength));
        std::memcpy(m_ident, ident.data(), m_nIdentLength);
    }
    static constexpr std::size_t kMaxIdentLength = 11;
    void SetLat(const CDbLatLon& lat) { m_lat = lat; }
    void SetLon(const CDbLatLon& lon) { m_lon = lon; }
    const unsigned char* GetReserved() const { return m_reserved; }
    CVkrDatabaseKey GetCachedKey() const { return m_key.Get(); }

private:
    // The point's key in the set (cached), null when it is not there.
    CVkrDatabaseKey Resolve(CDatabaseSet* set, std::uint16_t navType);
    void FillRow(CDatabaseSet* set, int overfly, std::uint16_t navType, CRouteElListRec& row);
    // The keys of the records of navType's database with the identifier, and
    // the nearest of them (-1: none, or no database of that type) with its
    // distance.
    int FindNearest(CDatabaseSet* set, std::uint16_t navType, CVkrDatabaseKey& nearest,
                    double& distance) const;

    // A key's fields without the key object's own (its table pointer);
    // kind and flag in a byte each. A key whose kind or flag does not fit
    // is not kept (it is looked up again at the next use).
    struct CKeyImage {
        std::int32_t part[5] = {-1, -1, -1, -1, -1};
        std::int8_t kind = CVkrDatabaseKey::kindNavigation;
        std::int8_t flag = 0;

        bool IsNull0() const { return part[0] == -1; }
        void SetNull()
        {
            for (std::int32_t& p : part)
                p = -1;
        }
        CVkrDatabaseKey Get() const
        {
            CVkrDatabaseKey key;
            for (int i = 0; i < 5; ++i)
                key.m_nPart[i] = part[i];
            key.m_nKind = kind;
            key.m_nFlag = flag;
            return key;
        }
        // The key given back.
        const CVkrDatabaseKey& Keep(const CVkrDatabaseKey& key)
        {
            if (key.m_nKind < -128 || key.m_nKind > 127 || key.m_nFlag < -128 || key.m_nFlag > 127) {
                SetNull();
                return key;
            }
            for (int i = 0; i < 5; ++i)
                part[i] = key.m_nPart[i];
            kind = static_cast<std::int8_t>(key.m_nKind);
            flag = static_cast<std::int8_t>(key.m_nFlag);
            return key;
        }
    };

    // The identifier, position and key in place (a body is 64 bytes; a
    // route set holds tens of thousands of them).
    char m_ident[kMaxIdentLength] = {};
    std::uint8_t m_nIdentLength = 0;
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;
    unsigned char m_reserved[6] = {};
    CKeyImage m_key;  // all parts none: not resolved
};

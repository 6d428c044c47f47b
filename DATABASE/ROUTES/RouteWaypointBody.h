#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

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
    // The check looks the identifier up near the position (latitude and
    // longitude, side by side); it leaves the key found (a key kept before
    // ends the check).
    CCheckUse CheckUse() const override
    {
        const std::string_view ident(m_ident, m_nIdentLength);
        const std::string_view position(reinterpret_cast<const char*>(&m_lat), sizeof m_lat + sizeof m_lon);
        return {{ident, position}, {ident}, 1, BytesOf(m_key)};
    }
    void TakeCheckResults(const CRouteElementBody& from) override
    {
        m_key = static_cast<const CRouteWaypointBody&>(from).m_key;
    }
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
    // Keeps the key a look-up of the point found, as the check keeps it.
    void KeepKey(const CVkrDatabaseKey& key) { m_key.Keep(key); }

private:
    // The point's key in the set (cached), null when it is not there.
    CVkrDatabaseKey Resolve(CDatabaseSet* set, std::uint16_t navType);
    void FillRow(CDatabaseSet* set, int overfly, std::uint16_t navType, CRouteElListRec& row);
    // The keys of the records of navType's database with the identifier, and
    // the nearest of them (-1: none, or no database of that type) with its
    // distance.
    int FindNearest(CDatabaseSet* set, std::uint16_t navType, CVkrDatabaseKey& nearest,
                    double& distance) const;

    // A point's key in six bytes: member, record and one index inside it
    // (all-ones: none), kind and flag. A key of another shape (parts 3 and
    // 4 set, or a part beyond these fields) is not kept: it is looked up
    // again at the next use.
    struct CKeyImage {
        std::uint16_t record = 0xFFFF;
        std::uint8_t member = 0xFF;
        std::uint8_t index = 0xFF;
        std::int8_t kind = CVkrDatabaseKey::kindNavigation;
        std::int8_t flag = 0;

        bool IsNull0() const { return member == 0xFF; }
        void SetNull()
        {
            record = 0xFFFF;
            member = 0xFF;
            index = 0xFF;
        }
        CVkrDatabaseKey Get() const
        {
            CVkrDatabaseKey key;
            key.m_nPart[0] = member == 0xFF ? -1 : member;
            key.m_nPart[1] = record == 0xFFFF ? -1 : record;
            key.m_nPart[2] = index == 0xFF ? -1 : index;
            key.m_nKind = kind;
            key.m_nFlag = flag;
            return key;
        }
        // The key given back.
        const CVkrDatabaseKey& Keep(const CVkrDatabaseKey& key)
        {
            const auto fits = [](int value, int none) { return value >= -1 && value < none; };
            if (!fits(key.m_nPart[0], 0xFF) || !fits(key.m_nPart[1], 0xFFFF) || !fits(key.m_nPart[2], 0xFF) ||
                key.m_nPart[3] != -1 || key.m_nPart[4] != -1 || key.m_nKind < -128 || key.m_nKind > 127 ||
                key.m_nFlag < -128 || key.m_nFlag > 127) {
                SetNull();
                return key;
            }
            member = static_cast<std::uint8_t>(key.m_nPart[0]);
            record = static_cast<std::uint16_t>(key.m_nPart[1]);
            index = static_cast<std::uint8_t>(key.m_nPart[2]);
            kind = static_cast<std::int8_t>(key.m_nKind);
            flag = static_cast<std::int8_t>(key.m_nFlag);
            return key;
        }
    };

    // Viewed whole by CheckUse: no padding.
    static_assert(sizeof(CKeyImage) == 6 && std::is_trivially_copyable_v<CKeyImage>);
    static_assert(sizeof(CPackedLatLon) == 3 && std::is_trivially_copyable_v<CPackedLatLon>);

    // The identifier, position and key in place (a body is 40 bytes and
    // lives inside its element; a route set holds tens of thousands).
    char m_ident[kMaxIdentLength] = {};
    std::uint8_t m_nIdentLength = 0;
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;  // follows m_lat: CheckUse views the two as one
    unsigned char m_reserved[6] = {};
    CKeyImage m_key;  // all parts none: not resolved
};

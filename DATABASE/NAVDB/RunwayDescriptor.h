#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"
#include "foundation/DbLatLon.h"

// One runway, the 17-byte runway record of the FMS formats (big-endian):
//   0     designator code (number x 4 + suffix: 1 C, 2 L, 3 R; 0 none)
//   1-3   threshold latitude, 4-6 longitude
//   7-8   elevation word (feet + 1500)
//   9-10  heading word (signed fraction of pi)
//   11-12 bit 15 heading present, bits 14-0 length in feet (0x7FFF none)
//   13    0x80, 14-16 0xFF (ignored when read)
class CRunwayDescriptor : public CBaseDBRec {
    DECLARE_DYNCREATE(CRunwayDescriptor)
public:
    static constexpr int kLength = 17;
    static constexpr std::uint16_t kNoLength = 0xFFFF;
    // Where the stored bytes keep the position (no six-bit identifier).
    static constexpr CStoredRecords::Layout kStoredLayout{CStoredRecords::Layout::kNone, 1, 4};

    CRunwayDescriptor() = default;
    CRunwayDescriptor(const CRunwayDescriptor& other);
    CRunwayDescriptor& operator=(const CRunwayDescriptor& other)
    {
        Copy(other);
        return *this;
    }
    ~CRunwayDescriptor() override = default;

    void Serialize(CArchive& ar) override;
    // 10-byte point image: GetID packed into 4 bytes, latitude, longitude.
    void PackRecord(unsigned char* buffer) const override;
    // Identifier, position and information text into the row.
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    // "RW" and the designator text (code 0 included).
    std::string GetID() const override;
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
    void GetElevation(std::int32_t& feet) const override { feet = m_nElevationWord - 1500; }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    virtual void SetDesignator(const std::string& text);
    virtual void SetLatitude(const CDbLatLon& lat) { m_lat = lat; }
    virtual void SetLongitude(const CDbLatLon& lon) { m_lon = lon; }
    // Every field, the owner and the record type; onto itself nothing.
    virtual void Copy(const CRunwayDescriptor& other);

    // The 17 bytes from or into a buffer (record type becomes 17). Unpack
    // asserts a valid position unless told the bytes were checked already.
    void Unpack(const unsigned char* b, bool checkPosition = true);
    // The position assertions of Unpack on a record's bytes.
    static void CheckPosition(const unsigned char* b);
    // The same on the runways of a member's stored lists, list after list:
    // one view of the bytes and the valid ranges, made once for the member.
    class CPositionCheck {
    public:
        CPositionCheck(const unsigned char* bytes, std::size_t size);
        // The count runways stored one after another from b, within the bytes.
        void Check(const unsigned char* b, int count) const
        {
            const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
            m_runways.ForEachPositionIn(b, n, [this](std::size_t, CStoredPosition p) {
                const bool in =
                    p.lat >= m_latLow && p.lat <= m_latHigh && p.lon >= m_lonLow && p.lon <= m_lonHigh;
                if (!in) [[unlikely]]
                    Fail(p);
            });
        }

    private:
        // The assertions, out of the way.
        [[gnu::cold, gnu::noinline]] void Fail(CStoredPosition p) const;

        CStoredRecords m_runways;
        std::int32_t m_latLow = 0, m_latHigh = 0, m_lonLow = 0, m_lonHigh = 0;
    };
    void Pack(unsigned char* b);

    std::uint8_t GetDesignatorCode() const { return m_nDesignator; }
    void SetDesignatorCode(std::uint8_t code) { m_nDesignator = code; }
    // Empty when the code is 0.
    std::string GetDesignatorText() const;
    double GetHeading() const;
    // Writes the length unless it is 0xFFFF (not given).
    void GetLength(std::uint16_t& length) const;
    std::uint16_t GetLengthWord() const { return m_nLength; }
    void SetLength(std::uint16_t feet) { m_nLength = feet; }
    std::uint16_t GetElevationWord() const { return m_nElevationWord; }
    void SetElevationWord(std::uint16_t word) { m_nElevationWord = word; }
    std::int16_t GetHeadingWord() const { return m_nHeadingWord; }
    void SetHeadingWord(std::int16_t word) { m_nHeadingWord = word; }
    bool IsHeadingPresent() const { return m_bHeadingPresent != 0; }
    void SetHeadingPresent(bool present) { m_bHeadingPresent = present ? 1 : 0; }

    // "%05.1f" degrees and the degree sign when the heading is present, else empty.
    std::string GetHeadingText() const;
    // "%.0f ft".
    std::string GetElevationText() const;
    // "---- ft" when not given, else "%u ft".
    std::string GetLengthText() const;

private:
    std::uint8_t m_nDesignator = 0;
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;
    std::uint16_t m_nElevationWord = 1500;
    std::int16_t m_nHeadingWord = 0;
    std::int32_t m_bHeadingPresent = 0;
    std::uint16_t m_nLength = 0;
};

// Fields only: a block of runways is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CRunwayDescriptor> = true;

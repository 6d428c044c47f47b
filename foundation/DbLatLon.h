#pragma once

#include <cstdint>

#include "foundation/Pi.h"

class CArchive;

// A latitude or longitude as stored in the FMS files: a signed 24-bit binary
// angle, most significant byte first, 2^23 units = 180 degrees.
class CDbLatLon {
public:
    // Radians a degree, as the stored values are turned into radians.
    static constexpr double kRadPerDeg = ::kRadPerDeg;
    CDbLatLon() = default;
    explicit CDbLatLon(double radians);
    virtual ~CDbLatLon() = default;
    CDbLatLon(const CDbLatLon&) = default;
    CDbLatLon& operator=(const CDbLatLon&) = default;
    bool operator==(const CDbLatLon& other) const
    {
        return m_b[0] == other.m_b[0] && m_b[1] == other.m_b[1] && m_b[2] == other.m_b[2];
    }

    double GetRadians() const;
    // The signed 24-bit value.
    std::int32_t GetValue() const;
    void SetBytes(const unsigned char* bytes);
    void GetBytes(unsigned char* bytes) const;
    // The first two bytes as a big-endian word; the third byte stays.
    void SetWord(std::uint16_t word);
    std::uint16_t GetWord() const;
    virtual void Serialize(CArchive& ar);

    bool IsValidLatitude() const;
    bool IsValidLongitude() const;
    // The stored values [low, high] of the valid latitudes and longitudes.
    static void LatitudeValues(std::int32_t& low, std::int32_t& high);
    static void LongitudeValues(std::int32_t& low, std::int32_t& high);
    // The radians of a stored value (GetValue), as GetRadians gives them.
    static double RadiansOf(std::int32_t value)
    {
        return value * 256.0 * (1.0 / 2147483648.0) * 180.0 * kRadPerDeg;
    }

private:
    unsigned char m_b[3] = {0, 0, 0};
};

// The three bytes of a CDbLatLon as records keep them, without the object
// around them; read and written as a CDbLatLon.
class CPackedLatLon {
public:
    CPackedLatLon() = default;
    explicit CPackedLatLon(const CDbLatLon& value) { value.GetBytes(m_b); }
    CPackedLatLon& operator=(const CDbLatLon& value)
    {
        value.GetBytes(m_b);
        return *this;
    }
    operator CDbLatLon() const
    {
        CDbLatLon value;
        value.SetBytes(m_b);
        return value;
    }
    bool operator==(const CPackedLatLon& other) const
    {
        return m_b[0] == other.m_b[0] && m_b[1] == other.m_b[1] && m_b[2] == other.m_b[2];
    }

    double GetRadians() const { return CDbLatLon(*this).GetRadians(); }
    std::int32_t GetValue() const { return CDbLatLon(*this).GetValue(); }
    bool IsValidLatitude() const { return CDbLatLon(*this).IsValidLatitude(); }
    bool IsValidLongitude() const { return CDbLatLon(*this).IsValidLongitude(); }
    // As CDbLatLon's (a null buffer writes an assertion line).
    void SetBytes(const unsigned char* bytes);
    void GetBytes(unsigned char* bytes) const;

private:
    unsigned char m_b[3] = {0, 0, 0};
};

// Degrees and minutes to show, with at most `decimals` decimals, for radians
// that are a stored value (the radians of a CDbLatLon): of the minutes at
// that precision that read back ((degrees + minutes / 60) per degree) to the
// same stored value, the one with the fewest decimals in use, the nearest of
// those. A typed 15.000' thus shows as typed although the stored value lies
// 0.0005' off. False, nothing set, for other radians or when no minutes at
// that precision read back.
bool StoredDegMin(double radians, int decimals, int& degrees, double& minutes);

// -1.570796327 <= radians <= 1.570796327 (a little above half pi).
bool IsValidLatRadians(double radians);
// -pi <= radians <= pi.
bool IsValidLonRadians(double radians);

#pragma once

#include <cstdint>

class CArchive;

// A latitude or longitude as stored in the FMS files: a signed 24-bit binary
// angle, most significant byte first, 2^23 units = 180 degrees.
class CDbLatLon {
public:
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

// -1.570796327 <= radians <= 1.570796327 (a little above half pi).
bool IsValidLatRadians(double radians);
// -pi <= radians <= pi.
bool IsValidLonRadians(double radians);

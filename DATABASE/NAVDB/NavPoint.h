#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/DbLatLon.h"
#include "foundation/LatOrLon.h"

// The first ten bytes of every navigation point record: a five-character
// identifier packed six bits a character into four bytes, then latitude and
// longitude of three bytes each.
struct CNavPoint {
    static constexpr int kLength = 10;
    // Where the latitude and longitude lie in the stored bytes.
    static constexpr std::size_t kLatAt = 4;
    static constexpr std::size_t kLonAt = 7;

    char m_szIdent[5] = {0, 0, 0, 0, 0};  // blank padded as unpacked
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;

    void Unpack(const unsigned char* bytes);
    void Pack(unsigned char* bytes) const;
    // The identifier up to its first zero byte, trailing blanks removed.
    std::string GetID() const;
    // The same text in place.
    std::string_view IdView() const;
    void SetID(const std::string& id);
    CLat GetLat() const { return CLat(m_lat.GetRadians()); }
    CLon GetLon() const { return CLon(m_lon.GetRadians()); }
    // "\nLat: <latitude>" + separator + "Lon: <longitude>".
    std::string PositionText(const char* separator) const;
};

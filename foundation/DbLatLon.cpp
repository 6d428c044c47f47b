#include "foundation/DbLatLon.h"

#include <cmath>
#include <cstring>

#include "foundation/ErrLog.h"
#include "foundation/Pi.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\DBLATLON";
constexpr double kLatLimit = 1.570796327;

// The 24-bit values whose radians pass a range test: one run around 0, as
// the radians grow with the value. Found once by bisection over the test
// itself, so that comparing values answers exactly as the radians do.
struct CValueRange {
    std::int32_t low, high;
    explicit CValueRange(bool (*valid)(double))
    {
        std::int32_t bad = -0x800000 - 1, good = 0;  // lowest: bad < answer <= good
        while (good - bad > 1) {
            const std::int32_t mid = bad + (good - bad) / 2;
            (valid(CDbLatLon::RadiansOf(mid)) ? good : bad) = mid;
        }
        low = good;
        good = 0;
        bad = 0x7FFFFF + 1;  // highest: good <= answer < bad
        while (bad - good > 1) {
            const std::int32_t mid = good + (bad - good) / 2;
            (valid(CDbLatLon::RadiansOf(mid)) ? good : bad) = mid;
        }
        high = good;
    }
    bool Contains(std::int32_t v) const { return v >= low && v <= high; }
};
}  // namespace

bool StoredDegMin(double radians, int decimals, int& degrees, double& minutes)
{
    const CDbLatLon stored(radians);
    if (stored.GetRadians() != radians)
        return false;
    const double d = std::fabs(radians) / kRadPerDeg;
    const double whole = std::floor(d);
    const double exact = (d - whole) * 60.0;
    double scale = 1.0;
    for (int k = 0; k <= decimals; ++k, scale *= 10.0) {
        const double lo = std::floor(exact * scale);
        const bool loFirst = exact * scale - lo <= 0.5;
        for (const double c : {loFirst ? lo : lo + 1.0, loFirst ? lo + 1.0 : lo}) {
            double m = c / scale;
            double deg = whole;
            if (m >= 60.0) {
                m -= 60.0;
                deg += 1.0;
            }
            const double back = (deg + m / 60.0) * kRadPerDeg;
            if (CDbLatLon(radians < 0 ? -back : back) == stored) {
                degrees = static_cast<int>(deg);
                minutes = m;
                return true;
            }
        }
    }
    return false;
}

CDbLatLon::CDbLatLon(double radians)
{
    // 32-bit binary angle, then rounded half up to 24 bits.
    double a = std::trunc(radians / kPi * 2147483648.0);
    if (!(a >= -9.0e18 && a <= 9.0e18))
        a = 0;
    const auto a32 = static_cast<std::int64_t>(a);
    const std::int64_t v = (a32 + 128) >> 8;  // floor division by 256
    const auto u = static_cast<std::uint32_t>(v);
    m_b[0] = static_cast<unsigned char>(u >> 16);
    m_b[1] = static_cast<unsigned char>(u >> 8);
    m_b[2] = static_cast<unsigned char>(u);
}

std::int32_t CDbLatLon::GetValue() const
{
    std::int32_t v = (m_b[0] << 16) | (m_b[1] << 8) | m_b[2];
    if (v & 0x800000)
        v -= 0x1000000;
    return v;
}

double CDbLatLon::GetRadians() const
{
    return CDbLatLon::RadiansOf(GetValue());
}

void CDbLatLon::SetBytes(const unsigned char* bytes)
{
    MDN_ASSERT(kSrc, bytes != nullptr);
    if (bytes)
        std::memcpy(m_b, bytes, 3);
}

void CDbLatLon::GetBytes(unsigned char* bytes) const
{
    MDN_ASSERT(kSrc, bytes != nullptr);
    if (bytes)
        std::memcpy(bytes, m_b, 3);
}

void CPackedLatLon::SetBytes(const unsigned char* bytes)
{
    MDN_ASSERT(kSrc, bytes != nullptr);
    if (bytes)
        std::memcpy(m_b, bytes, 3);
}

void CPackedLatLon::GetBytes(unsigned char* bytes) const
{
    MDN_ASSERT(kSrc, bytes != nullptr);
    if (bytes)
        std::memcpy(bytes, m_b, 3);
}

void CDbLatLon::SetWord(std::uint16_t word)
{
    m_b[0] = static_cast<unsigned char>(word >> 8);
    m_b[1] = static_cast<unsigned char>(word);
}

std::uint16_t CDbLatLon::GetWord() const
{
    return static_cast<std::uint16_t>((m_b[0] << 8) | m_b[1]);
}

void CDbLatLon::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_b, 3);
    else
        ar.ReadExact(m_b, 3);
}

namespace {
const CValueRange& LatitudeRange()
{
    static const CValueRange range(&IsValidLatRadians);
    return range;
}
const CValueRange& LongitudeRange()
{
    static const CValueRange range(&IsValidLonRadians);
    return range;
}
}  // namespace

bool CDbLatLon::IsValidLatitude() const
{
    return LatitudeRange().Contains(GetValue());
}
bool CDbLatLon::IsValidLongitude() const
{
    return LongitudeRange().Contains(GetValue());
}
void CDbLatLon::LatitudeValues(std::int32_t& low, std::int32_t& high)
{
    low = LatitudeRange().low;
    high = LatitudeRange().high;
}
void CDbLatLon::LongitudeValues(std::int32_t& low, std::int32_t& high)
{
    low = LongitudeRange().low;
    high = LongitudeRange().high;
}

bool IsValidLatRadians(double radians)
{
    return radians >= -kLatLimit && radians <= kLatLimit;
}
bool IsValidLonRadians(double radians)
{
    return radians >= -kPi && radians <= kPi;
}

#include "foundation/LatOrLon.h"

#include <cmath>
#include <cstdio>

#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "foundation/Rounding.h"

namespace {
constexpr const char* kSrc = "DATABASE\\LORL";
}  // namespace

void CLatOrLon::SetDegMin(char letter, int degrees, double minutes)
{
    MDN_ASSERT(kSrc, letter == m_cPositive || letter == m_cNegative);
    m_dValue = (degrees + minutes / 60.0) * kRadPerDeg;
    if (letter == m_cNegative)
        m_dValue = -m_dValue;
}

void CLatOrLon::GetDegMin(char& letter, int& degrees, double& minutes) const
{
    letter = Letter();
    const double d = std::fabs(m_dValue) * kDegPerRad;
    degrees = static_cast<int>(d);
    minutes = (d - degrees) * 60.0;
}

std::string CLatOrLon::DisplayString(bool longitude) const
{
    const double d = std::fabs(m_dValue * kDegPerRad);
    int deg = static_cast<int>(d);
    double min = RoundToDecimals((d - deg) * 60.0, 3);
    // A stored position shows the minutes it was typed with.
    StoredDegMin(m_dValue, 3, deg, min);
    if (min >= 60.0) {
        min -= 60.0;
        ++deg;
    }
    return FormatString(longitude ? "%c %03d%s %05.3f%c" : "%c  %02d%s %05.3f%c", Letter(), deg, kDegreeSign,
                        min, '\'');
}

std::string CLatOrLon::CompactString(bool longitude) const
{
    // Whole seconds, truncated; a value within a thousandth of a second
    // below a whole second (the error of the conversion from radians) counts
    // as that second, so 40 15 30 stays N401530.
    const long total = static_cast<long>(std::fabs(m_dValue * kDegPerRad) * 3600.0 + 1e-3);
    const int deg = static_cast<int>(total / 3600);
    const int min = static_cast<int>(total / 60 % 60);
    const int sec = static_cast<int>(total % 60);
    char buf[32];
    std::snprintf(buf, sizeof buf, longitude ? "%c%03d%02d%02d" : "%c%02d%02d%02d", Letter(), deg, min, sec);
    return buf;
}

/*
 * Builds GPS and GLONASS constellations from fixed formulas and turns each satellite into a YUMA
 * text block or an AlmanacRecord. Both outputs start from the same YumaSatellite values, but a
 * text override made with Set reaches only the YUMA text; the record keeps the number. The
 * generators use no randomness, so equal arguments give equal satellites.
 */
#include "AlmanacBuilder.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kExactPi = std::numbers::pi;

// Brings an angle into the range from -pi up to but not including pi by whole turns: 0.7 * 30 = 21
// rad becomes about 2.15 after three subtractions.
double Wrap(double a)
{
    while (a >= kExactPi)
        a -= 2 * kExactPi;
    while (a < -kExactPi)
        a += 2 * kExactPi;
    return a;
}

// The format must take exactly one double, which is why whole numbers go through %.0f as well. The
// decimal sign follows the C locale, so the text has to be made before a comma locale is set.
std::string Num(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

AlmanacRecord YumaSatellite::ToRecord() const
{
    AlmanacRecord r{};
    r.id = id;
    r.health = health;
    r.eccentricity = e;
    r.toa = toa;
    r.inclination = incl;
    r.rateOfRightAscension = rate;
    r.sqrtA = sqrtA;
    r.rightAscension = ra;
    r.argumentOfPerigee = argP;
    r.meanAnomaly = mean;
    r.af0 = af0;
    r.af1 = af1;
    r.week = week;
    // A GPS satellite gets 0 here, the same as GLONASS channel 0, so the record alone doesn't tell
    // the two apart.
    r.frequencyChannel = glonassChannel.value_or(0);
    return r;
}

std::string YumaText(const std::vector<YumaSatellite>& sats)
{
    // Labels, values and overrides are all indexed by Field, so the three must keep the enum's
    // order.
    static const char* const kLabels[YumaSatellite::kFields] = {
        "ID:                         ", "Health:                     ", "Eccentricity:               ",
        "Time of Applicability(s):  ",  "Orbital Inclination(rad):   ", "Rate of Right Ascen(r/s):  ",
        "SQRT(A)  (m 1/2):           ", "Right Ascen at Week(rad):  ",  "Argument of Perigee(rad):   ",
        "Mean Anom(rad):             ", "Af0(s):                     ", "Af1(s/s):                   ",
        "week:                        "};
    std::string out;
    for (const YumaSatellite& s : sats) {
        char head[96];
        if (s.glonassChannel)
            std::snprintf(head, sizeof head, "******** Week %d almanac for GLO slot %02d Q%d ********\n",
                          s.week, s.id, *s.glonassChannel);
        else
            std::snprintf(head, sizeof head, "******** Week %d almanac for PRN-%02d ********\n", s.week,
                          s.id);
        out += head;
        const std::string values[YumaSatellite::kFields] = {
            Num("%02.0f", s.id),  Num("%03.0f", s.health), Num("%.10E", s.e),    Num("%.4f", s.toa),
            Num("%.10f", s.incl), Num("%.10E", s.rate),    Num("%.6f", s.sqrtA), Num("%.10E", s.ra),
            Num("%.9f", s.argP),  Num("%.10E", s.mean),    Num("%.10E", s.af0),  Num("%.10E", s.af1),
            Num("%.0f", s.week)};
        for (int f = 0; f < YumaSatellite::kFields; ++f)
            out += std::string(kLabels[f]) + (s.text[f] ? *s.text[f] : values[f]) + "\n";
        out += "\n";
    }
    return out;
}

std::vector<YumaSatellite> GpsConstellation(int count, int week, double toa)
{
    // Six planes 60 degrees apart; satellites spread evenly in each plane,
    // neighbouring planes phased by 15 degrees.
    std::vector<YumaSatellite> sats;
    const int planes = 6;
    for (int i = 0; i < count; ++i) {
        const int plane = i % planes;
        const int slot = i / planes;
        // Satellites in this plane, rounded up: with a count of 31, plane 0 has 36 / 6 = 6 and
        // plane 1 has 35 / 6 = 5.
        const int inPlane = (count - plane + planes - 1) / planes;
        YumaSatellite s;
        s.id = i + 1;
        s.week = week;
        s.toa = toa;
        s.e = 0.002 + 0.002 * (i % 5);
        s.incl = 0.9599 + 0.003 * ((i % 3) - 1);
        s.rate = -8.1e-9 + 1e-10 * (i % 4);
        s.sqrtA = 5153.6 + 0.05 * (i % 7);
        s.ra = Wrap(plane * kExactPi / 3.0 - 0.58);
        s.argP = Wrap(0.7 * i);
        // Subtracting argP cancels it in the sum argP + mean, so the spacing along the orbit stays
        // even wherever the perigee lies.
        s.mean = Wrap(slot * 2.0 * kExactPi / inPlane + plane * kExactPi / 12.0 - s.argP);
        s.af0 = 1e-5 * ((i % 9) - 4);
        s.af1 = 1e-12 * ((i % 5) - 2);
        sats.push_back(s);
    }
    return sats;
}

std::vector<YumaSatellite> GlonassConstellation(int week, double toa)
{
    std::vector<YumaSatellite> sats;
    for (int i = 0; i < 24; ++i) {
        const int plane = i / 8;
        const int slot = i % 8;
        YumaSatellite s;
        s.id = i + 1;
        s.week = week;
        // A GLONASS almanac places the satellite by the time it crosses the
        // ascending node: spread evenly over the draconic period (40544 s).
        s.toa = std::floor(toa + slot * 40544.0 / 8.0 + plane * 40544.0 / 24.0);
        // Runs from -7 to 6 and starts again at slot 15.
        s.glonassChannel = (i % 14) - 7;
        s.e = 0.0005 + 0.0003 * (i % 5);
        s.incl = 1.1310;  // 64.8 degrees
        s.rate = 0.0;
        s.sqrtA = 5050.56;  // a = 25,508 km
        s.ra = Wrap(plane * 2.0 * kExactPi / 3.0 + 0.3);
        s.argP = Wrap(0.9 * i);
        // mean stays 0, as toa already sets the satellite's place in its orbit.
        sats.push_back(s);
    }
    return sats;
}

std::vector<AlmanacRecord> ToRecords(const std::vector<YumaSatellite>& sats)
{
    std::vector<AlmanacRecord> out;
    for (const YumaSatellite& s : sats)
        out.push_back(s.ToRecord());
    return out;
}

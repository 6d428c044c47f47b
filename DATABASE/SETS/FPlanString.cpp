/*
 * Turns a tagged flight-plan text into a route through the calls of an IFPlanTarget. Build cuts
 * the text into fields, then places origin, departure, route text, destination, arrival and
 * approach in that order. A procedure, point or airway that cannot be placed only sets a flag in
 * m_nStatus and the build goes on, while a missing or refused airport, too many elements or a
 * failed commit discards the route. ParseRoute walks the route text leg by leg and hands its
 * points to AddPoint, which reads positions with ParseCoordinate.
 */
#include "DATABASE/SETS/FPlanString.h"

#include <cctype>

namespace {
// The tags in field order; a tag found again further on is refused.
constexpr const char* kTags[CFPlanString::fieldCount] = {
    ":CR:", ":H:", ":V:", ":LO:", ":RP:", ":WS:", ":F:.", ":AT:",
    ":DA:", ":R:", ":D:", ":F:",  ":AP:", ":A:",  ":AA:"};

// The range is not checked against the text's length, so the caller must have made sure that at +
// count lies within it.
bool IsDigits(const std::string& text, std::size_t at, std::size_t count)
{
    for (std::size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Call only on text that IsDigits has accepted, since stoi throws when it finds no number. Leading
// zeros are harmless: "073" gives 73.
int Number(const std::string& text, std::size_t at, std::size_t count)
{
    return std::stoi(text.substr(at, count));
}

// name[.transition][(runway)]
void SplitProcedure(const std::string& text, std::string& name, std::string& transition, std::string& runway)
{
    // "ABC.XYZ(17L)" has its dot at 3 and its parentheses at 7 and 11, which gives ABC, XYZ and
    // 17L. All three outputs are overwritten each time, so Build can reuse its strings.
    const std::size_t dot = text.find('.');
    const std::size_t open = text.find('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
    // A dot inside the parentheses belongs to the runway text and does not start a transition.
    if (dot == std::string::npos || (open != std::string::npos && open < dot)) {
        name = text.substr(0, open);
        transition.clear();
    } else {
        name = text.substr(0, dot);
        transition = text.substr(dot + 1, open == std::string::npos ? std::string::npos : open - dot - 1);
    }
    // Without a closing parenthesis the runway runs to the end of the text.
    runway = open == std::string::npos
                 ? std::string()
                 : text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}
}  // namespace

int CFPlanString::ParseFields(const std::string& text, Fields& fields)
{
    for (auto& field : fields)
        field.clear();
    if (text.size() > kMaxLength)
        return errorTooLong;
    for (int i = 0; i < fieldCount; ++i) {
        const std::string tag = kTags[i];
        const std::size_t at = text.find(tag);
        if (at == std::string::npos)
            continue;
        // The first and the last occurrence differ only when the tag is there twice.
        if (text.rfind(tag) != at)
            return errorRepeatedTag;
        const std::size_t start = at + tag.size();
        // The colon that ends a value is also the first one of the next tag: in ":DA:KAAA:R:17"
        // the value runs from 4 up to 8, "KAAA". A value can therefore hold no colon itself.
        const std::size_t end = text.find(':', start);
        fields[static_cast<std::size_t>(i)] =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return 0;
}

bool CFPlanString::ParseCoordinate(const std::string& text, CLat& lat, CLon& lon)
{
    // The length test must come first, as the tests after it index up to character 12.
    if (text.size() != 13 || (text[0] != 'N' && text[0] != 'S') || (text[6] != 'W' && text[6] != 'E') ||
        !IsDigits(text, 1, 5) || !IsDigits(text, 7, 6))
        return false;
    // "N40123W073456" gives 40 degrees and 123 tenths (12.3 minutes), then 73 degrees and 456
    // tenths (45.6 minutes). The limits below are compared in tenths of a minute, 600 to the
    // degree, so N90000 passes and N90001 (54001) does not.
    const int latDeg = Number(text, 1, 2), latTenths = Number(text, 3, 3);
    const int lonDeg = Number(text, 7, 3), lonTenths = Number(text, 10, 3);
    // Whole minutes below 60, and no more than 90 (180) degrees in all.
    if (latTenths >= 600 || lonTenths >= 600 || latDeg * 600 + latTenths > 90 * 600 ||
        lonDeg * 600 + lonTenths > 180 * 600)
        return false;
    lat.SetDegMin(text[0], latDeg, latTenths / 10.0);
    lon.SetDegMin(text[6], lonDeg, lonTenths / 10.0);
    return true;
}

int CFPlanString::Build(const std::string& text, IFPlanTarget& target)
{
    m_nStatus = 0;
    Fields fields;
    const int parsed = ParseFields(text, fields);
    if (parsed != 0)
        return parsed;
    if (target.GetRouteCount() >= target.GetMaxRoutes())
        return errorCapacity;
    if (!target.BeginRoute())
        return errorRoute;
    // Once BeginRoute has succeeded, each error return goes through here, so that the target drops
    // the unfinished route and the waypoints made for it.
    const auto fail = [&target](int code) {
        target.DiscardRoute();
        return code;
    };
    if (!fields[fieldRoute].empty())
        target.SetRouteName(fields[fieldRoute].substr(0, 8));
    // Fields 1 to 7 are recognised but not built into the route; the flag tells the caller that
    // they held something.
    for (int i = 1; i <= 7; ++i)
        if (!fields[static_cast<std::size_t>(i)].empty())
            m_nStatus |= flagUnusedField;
    if (fields[fieldDepartureAirport].empty() || !target.AddOrigin(fields[fieldDepartureAirport]))
        return fail(errorAirport);
    std::string name, transition, runway;
    if (!fields[fieldDeparture].empty()) {
        // Split by hand because the departure runway has a tag of its own and is not given in
        // parentheses as for an arrival.
        const std::string& sid = fields[fieldDeparture];
        const std::size_t dot = sid.find('.');
        name = sid.substr(0, dot);
        transition = dot == std::string::npos ? std::string() : sid.substr(dot + 1);
        if (name.empty() || !target.AddSid(name, transition, fields[fieldDepartureRunway]))
            m_nStatus |= flagSid;
    }
    if (!fields[fieldRouteText].empty())
        ParseRoute(fields[fieldRouteText], target);
    if (fields[fieldArrivalAirport].empty() || !target.AddDestination(fields[fieldArrivalAirport]))
        return fail(errorAirport);
    if (!fields[fieldArrival].empty()) {
        SplitProcedure(fields[fieldArrival], name, transition, runway);
        if (name.empty() || !target.AddStar(name, transition, runway))
            m_nStatus |= flagStar;
    }
    if (!fields[fieldApproach].empty()) {
        SplitProcedure(fields[fieldApproach], name, transition, runway);
        // AddApproach takes no runway; splitting it off keeps it out of the name and the
        // transition.
        if (name.empty() || !target.AddApproach(name, transition))
            m_nStatus |= flagApproach;
    }
    // Counted only after everything is placed: 97 elements are accepted, 98 discard the route.
    if (target.GetElementCount() > kMaxElements)
        return fail(errorCapacity);
    if (target.GetElementCount() > 0 && !target.CommitRoute())
        return fail(errorRoute);
    // The flags add up to 126 at most, so they cannot be mistaken for an error code, the lowest of
    // which is 256. A refused departure together with an unused field gives 16 + 2 = 18.
    return static_cast<int>(m_nStatus & 0xFFFF);
}

int CFPlanString::AddPoint(const std::string& text, IFPlanTarget& target)
{
    const std::size_t comma = text.find(',');
    CLat lat;
    CLon lon;
    // A missing comma is tested first, so that the position is only cut out when there is one.
    if (comma == std::string::npos || !ParseCoordinate(text.substr(comma + 1), lat, lon)) {
        m_nStatus |= flagPoint;
        return 1;
    }
    // The identifier is cut to five characters.
    const int placed = target.AddPoint(text.substr(0, std::min<std::size_t>(comma, 5)), lat, lon);
    if (placed == errorRoute)
        return errorRoute;
    if (placed != 1)
        m_nStatus |= flagPoint;
    // A point left out is also answered with 1, its flag being set already; only a waypoint that
    // could not be stored gives another result.
    return 1;
}

void CFPlanString::ParseRoute(const std::string& text, IFPlanTarget& target)
{
    // A failure to store a waypoint ends here as a flag, so it does not stop the route.
    const auto point = [&](const std::string& pointText) {
        if (AddPoint(pointText, target) != 1)
            m_nStatus |= flagPoint;
    };
    // Coordinates are written without a decimal point, so dots serve purely as separators: two
    // before a direct point, one before an airway.
    std::size_t dot = text.find('.');
    point(text.substr(0, dot));
    if (dot == std::string::npos)
        return;
    std::string s = text.substr(dot);
    // At the top of each pass s begins with the dot or dots that introduce the next leg, and each
    // pass removes at least one character.
    while (!s.empty()) {
        if (s.compare(0, 2, "..") == 0) {
            s.erase(0, 2);
            dot = s.find('.');
            point(s.substr(0, dot));
            if (dot == std::string::npos)
                return;
            s.erase(0, dot);
            continue;
        }
        s.erase(0, 1);
        dot = s.find('.');
        if (dot == std::string::npos) {
            // A final airway without an exit fix is never placed.
            m_nStatus |= flagAirway;
            return;
        }
        const std::string airway = s.substr(0, dot);
        s.erase(0, dot);
        const std::size_t comma = s.find(',');
        // In "..EXIT,N40123W073456" the comma is at 6 and the fix is the 4 characters from 2. A
        // comma below 3 would mean an empty identifier. The exit fix goes to the target by name
        // alone, its coordinate unread.
        if (s.compare(0, 2, "..") == 0 && comma != std::string::npos && comma >= 3) {
            if (!target.AddAirway(airway, s.substr(2, comma - 2)))
                m_nStatus |= flagAirway;
        } else {
            m_nStatus |= flagAirway;
        }
        // The rest of the leg (after the exit fix's comma) runs to the next dot.
        s.erase(0, std::min<std::size_t>(2, s.size()));
        dot = s.find('.');
        if (dot == std::string::npos)
            return;
        s.erase(0, dot);
    }
}

/*
 * Holds the route record length and system type for the whole process, and gives the route classes
 * small helpers for type codes, null keys and trimming.
 */
#include "DATABASE/ROUTES/RouteStorage.h"

#include "DATABASE/FRAMEWORK/Pack.h"

namespace {
int g_elementLength = 24;
int g_routeSystemType = 4;
}  // namespace

int GetRouteElementLength()
{
    return g_elementLength;
}

void SetRouteElementLength(int length)
{
    g_elementLength = length;
}

int GetRouteSystemType()
{
    return g_routeSystemType;
}

void SetRouteSystemType(int type)
{
    g_routeSystemType = type;
}

std::uint16_t AirwayNavType(std::uint16_t navType)
{
    if ((navType & kNavKindMask) == kKindAirway)
        return navType;
    // The area nibble survives and the other bits go: 0xE4 becomes 0xE9, and 0x104 becomes 0x09.
    return static_cast<std::uint16_t>((navType & kNavAreaMask) | kKindAirway);
}

CVkrDatabaseKey NullRouteKey()
{
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

std::string TrimRightCopy(std::string text)
{
    TrimTrailingSpaces(text);
    return text;
}

std::string TrimBothCopy(const std::string& text)
{
    std::string s = TrimRightCopy(text);
    std::size_t i = 0;
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    // A text of white space alone gives an empty string, as i then equals the size.
    return s.substr(i);
}

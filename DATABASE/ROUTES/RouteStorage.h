#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

// Process-wide state of route storage and small helpers the route classes share.

// Length of a stored route element record (24 for system types 0 to 3); set
// by the route databases' SetSystemType, read by every element record and
// route reference database made afterwards.
int GetRouteElementLength();
void SetRouteElementLength(int length);
// System type whose stored layouts route records use (0-3; 4 = none yet).
int GetRouteSystemType();
void SetRouteSystemType(int type);

// Element types of a route.
enum RouteElementType : int {
    kElemNone = 0,
    kElemOrigin = 1,
    kElemSid = 2,
    kElemWaypoint = 3,
    kElemAirway = 4,
    kElemGap = 5,
    kElemStar = 6,
    kElemApproach = 7,
    kElemDest = 8,
};

// Navigation type code anatomy: kind (code & 0x10F), area nibble (code & 0xF0).
constexpr int kNavKindMask = 0x10F;
constexpr int kNavAreaMask = 0xF0;
constexpr int kPilotArea = 0xE0;
constexpr int kKindVhf = 1, kKindAirport = 2, kKindNdb = 3, kKindEnroute = 4, kKindTerminal = 5,
              kKindAirway = 9, kKindSid = 10, kKindStar = 11, kKindIls = 12, kKindApproach = 14;
// The information line of a route element whose kind the type mask left
// out at load (KindLeftOutAtLoad): kept as it is, neither checked nor purged.
constexpr const char* kLeftOutText = "not loaded: left out by the Type Mask setting";
// The code with its kind forced to airway.
std::uint16_t AirwayNavType(std::uint16_t navType);

CVkrDatabaseKey NullRouteKey();
// Text with trailing white space removed / with white space removed on both sides.
std::string TrimRightCopy(std::string text);
std::string TrimBothCopy(const std::string& text);

#pragma once

#include <string>

// The navigation data the user-set tests and fuzz targets build on, in the
// navigation builder's description language (tools/navdbbuild).

// The navigation group that serves a system type, and a cycle of its range.
inline int GroupOfSystemType(int systemType)
{
    return systemType <= 1 ? 0 : systemType == 2 ? 2 : 3;
}
inline int CycleOfSystemType(int systemType)
{
    return systemType <= 1 ? 412 : systemType == 2 ? 650 : 1203;
}

// The header line of a folder for a system type (cycle -1: one of its
// group's range), expiring on a day ("2026-04-16").
inline std::string UserSetNavHeader(int systemType, int cycle, const std::string& expires)
{
    return "header group=" + std::to_string(GroupOfSystemType(systemType)) +
           " cycle=" + std::to_string(cycle > 0 ? cycle : CycleOfSystemType(systemType)) +
           " region1=\"N AMERICA\" region2=\"EUROPE\" expires=" + expires + "\n";
}

// Two airports and three points between them.
inline constexpr const char* kUserSetNavPoints = R"(region USA
vor NAVPT 40.0 -73.0 freq=113.3
ndb NDBX 40.2 -73.1 freq=350
enroute ENRTE 40.3 -73.3
airport KNAV 40.6 -73.8
airport KBTH 41.0 -72.0
)";

// Added to the points: a SID from KNAV, a STAR and an approach into KBTH,
// and the airway J55 NAVPT-ALPHA-BRAVO.
inline constexpr const char* kUserSetNavProcedures = R"(enroute ALPHA 40.8 -73.0
enroute BRAVO 40.9 -72.5
runway KNAV 27 40.6 -73.75 heading=270
runway KBTH 05 41.0 -72.01 heading=50
sid KNAV
proc DEP1
seg 0x10 rwy=27
leg VA crs=270 alt2=2000
seg 0x20
leg DF fix=NAV:NAVPT
seg 0x60 name=ALPHA
leg TF fix=ENR:ALPHA
star KBTH
proc ARR1
seg 0x60 name=BRAVO
leg IF fix=ENR:BRAVO
seg 0x20
leg TF fix=ENR:ALPHA
approach KBTH
appr type=0x66 facility=NAV:NAVPT
seg 0x80 name=BRAVO
leg IF fix=ENR:BRAVO
leg TF fix=ENR:ALPHA
seg 0x70 rwy=05
leg IF fix=ENR:ALPHA role=FACF
leg TF fix=RWY:KBTH/05 role=EOA
airway J55 class=high fixes=NAVPT,ALPHA,BRAVO
)";

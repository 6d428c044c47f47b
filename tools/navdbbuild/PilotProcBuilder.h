#pragma once

#include <functional>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

class CDatabaseSet;

// Pilot procedures and runways from a readable description, stored through
// the pilot databases of a set (approach 238, SID 234, STAR 235, runway 239
// with their reference databases), one item a line, # comments:
//
//   sid AIRPORT NAME | star AIRPORT NAME
//     rwy 16L | common | enroute NAME             a segment; legs follow
//   approach AIRPORT type=N runway=16L [facility=POINT] [adv] [fafalt]
//     final | trans NAME | missed NAME
//   leg TYPE [POINT] [navaid=POINT] [center=POINT] [crs=DEG] [rad=DEG]
//       [dist=NM] [alt=KIND:FT[:FT]] [fl=KIND:FL] [speed=KTS:at|above|below]
//       [turn=L|R] [true] [overfly] [rnp=NM] [vpa=DEG] [hold=N:nm|min]
//       [role=FAF|SD|EOA] [faf=fix|coords] [eoa=threshold|coords|fix]
//       [at=LAT,LON] [name=TEXT]
//   runway AIRPORT DESIGNATOR LAT LON [elev=FT] [length=FT]
//
// TYPE is a leg mnemonic (AF ... RF); KIND an altitude constraint kind
// (1 at, 3 at or above, 5 at or below, 6 between). POINT and AIRPORT are
// names the resolver turns into keys. Returns false with an error naming
// the line on a bad line or a refused procedure.
using PilotPointResolver = std::function<bool(const std::string& name, CVkrDatabaseKey& key)>;
bool BuildPilotProcedures(const std::string& text, CDatabaseSet& pilotSet, const PilotPointResolver& resolve,
                          std::string& error);

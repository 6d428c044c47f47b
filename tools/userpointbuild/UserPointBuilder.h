#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/POINTS/CompanyAirportDB.h"
#include "DATABASE/POINTS/CompanyWaypointDB.h"
#include "DATABASE/POINTS/PilotAirportDB.h"
#include "DATABASE/POINTS/PilotAlgnRefDB.h"
#include "DATABASE/POINTS/PilotAlignmentDB.h"
#include "DATABASE/POINTS/PilotAptRefDB.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"

// The point databases of a pilot and a company set, filled from a
// description:
//
//   # comment
//   system 2                       file-format type (0-3), before any point
//   waypoint WPT01 47.5 -122.3 ref1=SEA:47.4354:-122.3097:0xA1:15.5 ref2=... flag=0
//   airport KABC 47.0 -122.0 elev=430 var=15.5 ref1=...
//   alignment ALN1 47.1 -122.1 ref1=...
//   cwaypoint CWPT1 47.2 -122.2    (company waypoint)
//   cairport KXYZ 47.3 -122.3 elev=100 var=-2
//
// Positions in degrees; a reference is identifier:latitude:longitude:type
// byte[:variation in degrees]. The points go through each database's own
// add (sorted, unique); a refused add is an error.
struct CUserPointFiles {
private:
    // First, so that it is built before the pointers below are set.
    std::vector<std::unique_ptr<CBaseDatabase>> m_owned;

public:
    int systemType = 2;
    // Owned here until handed to a set (GiveTo); the pointers stay valid
    // while their owner lives.
    CPilotWaypointDB* pilotWaypoints;
    CPilotAirportDB* pilotAirports;
    CPilotAlignmentDB* alignments;
    CCompanyWaypointDB* companyWaypoints;
    CCompanyAirportDB* companyAirports;
    CPilotWptRefDB* waypointRefs;
    CPilotAptRefDB* airportRefs;
    CPilotAlgnRefDB* alignmentRefs;

    CUserPointFiles();
    // The file-format type of every database.
    void SetSystemType(int type);
    // Pilot members (points, then reference files), company members.
    std::vector<CBaseDatabase*> PilotMembers() const;
    std::vector<CBaseDatabase*> CompanyMembers() const;
    // Hands the members over to a set, in order, and links them to it.
    void GiveTo(CDatabaseSet& set, const std::vector<CBaseDatabase*>& members);
};

// False with a message naming the line on error.
bool ParseUserPoints(const std::string& text, CUserPointFiles& files, std::string& error);

// A reference from its text "ID:lat:lon:type[:var]"; throws std::invalid_argument.
CRefPoint ParseRefPoint(const std::string& text);

// Writes the pilot files WPT, AIRPORT, ALNMNT and, in types 2 and 3, their
// reference files WPTREF, APTREF, ALNREF (images stored first), or the
// company files WPT and AIRPORT, as member files name.NNN of the folder.
// written receives the paths.
bool WritePilotPointFiles(CUserPointFiles& files, const std::string& folder, int extension,
                          std::string& error, std::vector<std::string>* written = nullptr);
bool WriteCompanyPointFiles(CUserPointFiles& files, const std::string& folder, int extension,
                            std::string& error, std::vector<std::string>* written = nullptr);

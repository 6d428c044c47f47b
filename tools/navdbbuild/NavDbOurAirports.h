#pragma once

#include <string>

// Turns the public-domain world lists of airports, runways and navaids
// (runways.csv, navaids.csv in the OurAirports column layout) into a
// description (NavDbDescription.h):
//   - every runway end with a position and a designator of the form
//     number [L|C|R] becomes a runway; its airport (identifier of at most
//     4 letters and digits) gets the mean position of its runway ends;
//   - VOR, VOR-DME, VORTAC, DME and TACAN with a frequency of 108.00 to
//     120.75 MHz become VHF navaids, NDB and NDB-DME become NDBs;
//   - waypoints synthetic enroute and terminal waypoints, half each, are
//     added (the lists have none), so that the folder is of world scale.
// Records go to one of the ten regions by a coarse map of their position.
// Lines that do not fit are left out. False with a message when a list
// cannot be read.
struct COurAirportsCounts {
    int airports = 0;
    int runways = 0;
    int navaids = 0;
    int ndbs = 0;
    int waypoints = 0;
};
bool OurAirportsDescription(const std::string& csvFolder, int group, int waypoints, std::string& text,
                            std::string& error, COurAirportsCounts* counts = nullptr);

// The region area code ("USA", "EUR", ...) of a position in degrees.
const char* OurAirportsRegion(double lat, double lon);

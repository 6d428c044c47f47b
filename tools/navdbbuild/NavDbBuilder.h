#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NavDbDescription.h"

class CJeppesenDBSet;

// Writes a navigation-database folder: the header file and the member files,
// through the set's and the member databases' own writers, with their
// checksums. The folder is created when missing; files of the same names
// are replaced. Returns false with a message on failure; written receives
// the file names in folder order (header file first).
bool WriteNavDbFolder(CNavDbDescription& desc, const std::string& folder, std::string& error,
                      std::vector<std::string>* written = nullptr);

// Parses a description, writes it as a folder and loads the folder into set
// (no progress, no cancel). Returns false with a message on failure.
bool LoadDescribedNavDb(const std::string& text, const std::string& folder, CJeppesenDBSet& set,
                        std::string& error);

// A large database for benchmarks, spread over the ten regions.
struct CLargeNavDbSpec {
    int group = 2;
    int waypoints = 200000;  // enroute and terminal, half each
    int navaids = 20000;     // VHF navaids and NDBs, half each
    int airports = 30000;    // each with runways
    int runwaysPerAirport = 2;
    unsigned seed = 1;
};
void MakeLargeNavDb(const CLargeNavDbSpec& spec, CNavDbDescription& desc);

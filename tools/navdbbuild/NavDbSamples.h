#pragma once

#include <string>

// A small description with a file of every kind the builder writes: points
// of two regions, airports and runways, SIDs, STARs and approaches, airways
// across the regions, plain names, ILS, SBAS and an ENC file, and the values
// a rewrite must carry over unchanged (a runway without length, an airport
// without elevation, group-2 header bytes, a repeated SBAS sub-record type,
// an approach suffix letter). Group 0, 2 or 3, with a cycle of the group.
std::string SampleNavDbDescription(int group);

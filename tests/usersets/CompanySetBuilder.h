#pragma once

#include <string>

class CCompanyDBSet;

// Fills a company set (given its system type and created empty) from a
// readable description, one item a line:
//
//   # comment
//   title ACME AIR                 (the rest of the line)
//   airport KAAA 40.5 -73.25       (identifier, latitude, longitude in degrees)
//   waypoint ALPHA 40.0 -72.0      (the same)
//   route R1: KNAV NAVPT ENRTE KBTH  (name, then the route builder's tokens)
//
// False with a message naming the line when a line cannot be used.
bool BuildCompanySet(const std::string& text, CCompanyDBSet& set, std::string& error);

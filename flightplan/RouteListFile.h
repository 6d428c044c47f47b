#pragma once

#include <string>

#include "platform/core/StringArray.h"

class CBaseDatabase;

// Routes.txt: the routes of a company or pilot route database as text, one
// line a route: "IDENT:" and each element's identifier, every column padded
// with blanks to 9 characters (longer texts whole). The identifiers are
// written as the route files store them, in code page 1252 ('?' for a
// character the page has not), so a column is as many bytes as characters
// and a list appended to an older one keeps its encoding. A fresh file
// starts with a header of 41 dashes, "ROUTES:  WPTS" and 41 dashes; each
// route begins on a new line. Lines end with "\n".

std::string FormatRouteListHeader();
// "\n" + the route's line, in code page 1252.
std::string FormatRouteListEntry(const std::string& ident, const CStringArray& elementIds);
// Every route of the database (a route that cannot be read gets its
// identifier only), behind the header when withHeader.
std::string BuildRouteListText(const CBaseDatabase& routes, bool withHeader);
// Writes the file afresh, or appends the routes (no header) to what it
// holds (a missing file is created); false when it cannot be read or written (the file stays as it was).
bool WriteRouteListFile(const std::string& path, bool append, const CBaseDatabase& routes);

#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class CUserDBSet;

// The text imports of the route and point pages. Both read a text file
// line by line, never trust it (every line bounded, every number checked)
// and end with exactly one summary message (MdnMessageBox).

// Reads one line of a text file: up to a line feed, the carriage returns
// right before it (or at the end) dropped before the length counts. At most
// maxLength characters are kept; tooLong tells
// that more followed (they are read and dropped). False at the end of the
// stream with nothing read.
bool ReadImportLine(std::istream& in, std::string& line, std::size_t maxLength, bool& tooLong);

// Route import: everything up to the first line of exactly 80 '-' is
// skipped; then every line whose first blank-separated token is the marker
// ("N"; for a company set also "0" and "M") is a route: marker, identifier,
// two skipped tokens, the elements. Each route is built (CRouteBuilder) and
// stored in the set's route database.
struct CRouteImportResult {
    int added = 0;          // routes stored
    int skipped = 0;        // route lines without elements, or over the element limit
    bool full = false;      // stopped: the route database is full
    bool noFormat = false;  // no separator line, or nothing usable after it
};
// Messages (OK only): "Format of import file must be a specific format.";
// "%d routes added. Verify each route is complete; check for GAPs."; "The
// Route Database is Full. No routes added." / "The Route Database is
// Full. %d routes added. Verify each route is complete; check for GAPs.";
// skipped lines are named in a second line "%d route lines skipped.". A
// count of 1 takes the singular ("1 route added.").
CRouteImportResult ImportRoutes(std::istream& in, CUserDBSet& set);
// The same on a file; "Unable to open file" (error icon) when it cannot be read.
CRouteImportResult ImportRoutesFile(const std::string& path, CUserDBSet& set);

// Waypoint import: one waypoint a line, "NAME, LATDEGREES.NNN,
// LONDEGREES.NNN", positive North and East, stored as new waypoints of the
// set (pilot 241 or company 215).
struct CRejectedLine {
    int line;         // its number, from 1
    std::string why;  // "latitude out of range (-90 to 90)"
};
struct CWaypointImportResult {
    int added = 0;
    int duplicates = 0;                        // identifier already used
    int rejected = 0;                          // lines that are no waypoint (counted, not stored)
    std::vector<CRejectedLine> rejectedLines;  // each with why it is none
    bool stopped = false;                      // database full or a store failure: no summary
};
// One line: NAME (the text before the first comma, at most 5 characters,
// upper-cased), latitude and longitude in degrees; blanks around each field
// do not count. A number is an optional sign, digits with an optional
// decimal point and an optional exponent, ending at a blank, a comma or the
// end of the line; other text after the longitude is ignored. False when
// the line is not a waypoint: no comma after the name (none at all, or
// words apart before the first comma), no name or one of more than 5
// characters, a number that cannot be read or one with text right after
// it, a lone hemisphere letter of the field (N or S after the latitude, E
// or W after the longitude, either case; lone: followed by the end of the
// line, a blank or a comma) after the number, glued, after blanks or as the
// next field, no comma after the latitude, a value out of range (-90..90,
// -180..180 inclusive), a carriage return inside the line (a file of CR
// line ends); why (when given) then says which ("longitude is followed by a
// hemisphere letter: W; give west as a negative number"), quoting at most
// 24 characters of the file's text as they are (any script), control
// characters and bytes that are no UTF-8 as escapes.
// The summary ("%d waypoints added.", "1 waypoint added.", ...) ends with
// the lines that were no waypoint, a line each:
// "\n2 lines skipped:\nline 2: name too long\nline 5: latitude out of
// range (-90 to 90)" (the first ten, then "and N more.").
bool ParseWaypointLine(const std::string& line, std::string& name, double& latDegrees, double& lonDegrees,
                       std::string* why = nullptr);
CWaypointImportResult ImportWaypointFile(std::istream& in, CUserDBSet& set);
CWaypointImportResult ImportWaypointFilePath(const std::string& path, CUserDBSet& set);

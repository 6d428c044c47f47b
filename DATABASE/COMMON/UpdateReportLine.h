#pragma once

#include <string>
#include <string_view>
#include <vector>

// The report lines of the update items: columns separated by TABs, the
// status text (which begins with its own TAB) always last. Producers pad
// with blanks; the report trims every column.

// Prefixes of the user point lines (column 0 blank).
inline constexpr const char* kUserWaypointPrefix = " \tUser Waypoint \t";
inline constexpr const char* kUserAirportPrefix = " \tUser Airport \t";
inline constexpr const char* kAlignmentPrefix = " \tAlignment \t";
// Prefix of a pilot runway entry's airport reference.
inline constexpr const char* kRunwayAirportPrefix = " \tRWY Airport\t";

// Procedure kinds of the reference lines.
enum class EUpdateProcKind { sid, star, approach };

// prefix + identifier + status text.
std::string UserPointReportLine(const char* prefix, const std::string& ident, const std::string& statusText);
// The label of a route element type 1 to 8, each ending in a TAB ("Orig.
// Airport \t" ...); empty for any other type.
const char* RouteElementLabel(int elementType);
// Label + identifier, blank padded to 25 characters, + status text.
std::string RouteElementReportText(int elementType, const std::string& ident, const std::string& statusText);
// The route's description for column 0: "FIRST-LAST", then " (NAME)" when
// the name trimmed on both sides is not blank.
std::string RouteReportDescription(const std::string& firstIdent, const std::string& lastIdent,
                                   const std::string& routeName);
// description + TAB + an element's text.
std::string RouteReportLine(const std::string& description, const std::string& elementText);
// " \tRWY Airport\t" + the reference identifier (trailing blanks removed) + status.
std::string RunwayAirportReportLine(const std::string& refIdent, const std::string& statusText);
// Airport identifier + " \tSID Airport\t" (STAR, Appr) + reference identifier + status.
std::string ProcAirportReportLine(EUpdateProcKind kind, const std::string& airportIdent,
                                  const std::string& refIdent, const std::string& statusText);
// Airport identifier + " / " + procedure + " \tSID Leg\t" (STAR, Appr) +
// reference identifier + status.
std::string ProcLegReportLine(EUpdateProcKind kind, const std::string& airportIdent,
                              const std::string& procName, const std::string& refIdent,
                              const std::string& statusText);
// The prefixes those two lines use after the airport (and procedure) part.
const char* ProcAirportLabel(EUpdateProcKind kind);
const char* ProcLegLabel(EUpdateProcKind kind);

// What a sort key of the report compares: the text's code page 1252
// bytes (the page of the FMS files' fields, whose characters 0x80-0x9F
// fall elsewhere in UTF-8); '?' for a character the page has not.
std::string ReportSortKey(std::string_view text);

// The columns the report shows: the text before the first TAB with trailing
// white space removed, then each further TAB-separated piece trimmed on both
// sides. A line without a TAB, or one that begins with one, is one column.
std::vector<std::string> SplitReportColumns(const std::string& line);

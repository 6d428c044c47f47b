#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "flightplan/PrintPage.h"

// Text rules of the printed reports: the pilot log's fixed columns and the
// line breaking of the FAA and ICAO forms.

// Column stops of the pilot log's tab-separated leg lines; a line with more
// tabs goes on in steps of kPilotLogStopStep after the last.
inline constexpr int kPilotLogStops[] = {27, 36, 47, 58, 65, 99, 100, 110, 120};
inline constexpr int kPilotLogStopStep = 10;
// Stop k (from 0) of the pilot log's columns.
int PilotLogStop(std::size_t k);

// A leg line in fixed columns: leading tabs become two blanks each, every
// further tab pads to the next column stop, the line is padded to 73
// characters (not bytes: the texts are UTF-8) and the latitude and
// longitude follow, two blanks before each.
std::string FormatPilotLogLine(const std::string& line, const std::string& latText,
                               const std::string& lonText);

// Pilot log pages: 22 lines on a route's first page, 39 on each further one.
inline constexpr int kPilotLogFirstPageLines = 22;
inline constexpr int kPilotLogPageLines = 39;
int PilotLogPageCount(int lineCount);
// Lines [first, end) of a route's page (from 1); empty past the last.
void PilotLogPageLines(int page, int lineCount, int& first, int& end);

// Breaks a text to a width the way the FAA form does: while the text is
// too wide, the longest piece that fits is cut before its last "-" and
// printed; the rest, behind the prefix again, goes on the next line. Always
// progresses: a piece whose only "-" lies in its leading blanks is cut at
// the width, and every line takes at least one character of the text.
std::vector<std::string> WrapFaaText(const std::string& text, const std::string& prefix, int width,
                                     const IPrintMetrics& metrics, const CPrintFont& font);

// Breaks an ICAO form text (UTF-8) into at most five lines by character
// positions, given back as byte ranges:
// a text of at most firstMax characters is one line; otherwise the first
// break is the highest blank from firstMax down to firstMax - 15, or
// firstMax - 16; each of three continuation lines ends at the highest blank
// from b + 77 down to b + 62, or at b + 61, unless at most 77 characters
// remain; the fifth line holds what is left. A continuation starts with the
// blank at its break.
struct CTextPiece {
    std::size_t start;
    std::size_t length;
};
std::vector<CTextPiece> WrapIcaoText(const std::string& text, std::size_t firstMax);
inline constexpr std::size_t kIcaoRouteFirst = 52;  // item 15
inline constexpr std::size_t kIcaoOtherFirst = 74;  // item 18

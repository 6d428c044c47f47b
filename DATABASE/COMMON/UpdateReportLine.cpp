/*
 * Builds the text lines of an update report and splits such lines into columns again. Tabs are the
 * column marks: most come inside the labels and status texts, so the line functions mainly join
 * strings. SplitReportColumns cuts at those tabs and trims the padding around them. No function
 * keeps state between calls.
 */
#include "DATABASE/COMMON/UpdateReportLine.h"

#include <cstddef>

#include "platform/core/Cp1252.h"

namespace {
constexpr std::size_t kElementColumnWidth = 25;

// Lists the characters itself, so the result does not depend on the locale and bytes above 127
// need no cast.
bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && IsWhite(text.back()))
        text.pop_back();
    return text;
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsWhite(text[begin]))
        ++begin;
    return TrimRight(text.substr(begin));
}

// Takes off blanks only; unlike TrimRight it leaves a tab at the end in place.
std::string TrimTrailingBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}
}  // namespace

// Adds no separator: the status text must bring its own leading tab. prefix must not be null.
std::string UserPointReportLine(const char* prefix, const std::string& ident, const std::string& statusText)
{
    return std::string(prefix) + ident + statusText;
}

const char* RouteElementLabel(int elementType)
{
    static const char* const kLabels[] = {"Orig. Airport \t", "SID          \t", "Waypoint     \t",
                                          "Airway       \t",  "GAP          \t", "STAR         \t",
                                          "Approach     \t",  "Dest. Airport\t"};
    // Types count from 1, the table from 0: type 3 gives kLabels[2], the waypoint label. Other
    // types give an empty text, never null.
    return elementType >= 1 && elementType <= 8 ? kLabels[elementType - 1] : "";
}

std::string RouteElementReportText(int elementType, const std::string& ident, const std::string& statusText)
{
    std::string text = std::string(RouteElementLabel(elementType)) + ident;
    // Pads so that the status texts line up; a tab counts as one character. The waypoint label
    // (14) with a four-letter identifier is 18 long and gets 7 blanks. Longer texts are not cut.
    if (text.size() < kElementColumnWidth)
        text.append(kElementColumnWidth - text.size(), ' ');
    return text + statusText;
}

std::string RouteReportDescription(const std::string& firstIdent, const std::string& lastIdent,
                                   const std::string& routeName)
{
    std::string text = firstIdent + "-" + lastIdent;
    const std::string name = Trim(routeName);
    // A name of white space only is trimmed to nothing and leaves no empty brackets.
    if (!name.empty())
        text += " (" + name + ")";
    return text;
}

std::string RouteReportLine(const std::string& description, const std::string& elementText)
{
    return description + "\t" + elementText;
}

std::string RunwayAirportReportLine(const std::string& refIdent, const std::string& statusText)
{
    // At most five characters are taken and the padding is then dropped: "KDEN  07" gives "KDEN".
    // Shorter and empty identifiers are fine for substr.
    return kRunwayAirportPrefix + TrimTrailingBlanks(refIdent.substr(0, 5)) + statusText;
}

const char* ProcAirportLabel(EUpdateProcKind kind)
{
    switch (kind) {
        case EUpdateProcKind::sid:
            return " \tSID Airport\t";
        case EUpdateProcKind::star:
            return " \tSTAR Airport\t";
        case EUpdateProcKind::approach:
            // Approach shares the final return, so a value outside the enum gets that label too.
            break;
    }
    return " \tAppr Airport\t";
}

const char* ProcLegLabel(EUpdateProcKind kind)
{
    switch (kind) {
        case EUpdateProcKind::sid:
            return " \tSID Leg\t";
        case EUpdateProcKind::star:
            return " \tSTAR Leg\t";
        case EUpdateProcKind::approach:
            break;
    }
    return " \tAppr Leg\t";
}

std::string ProcAirportReportLine(EUpdateProcKind kind, const std::string& airportIdent,
                                  const std::string& refIdent, const std::string& statusText)
{
    return airportIdent + ProcAirportLabel(kind) + TrimTrailingBlanks(refIdent) + statusText;
}

std::string ProcLegReportLine(EUpdateProcKind kind, const std::string& airportIdent,
                              const std::string& procName, const std::string& refIdent,
                              const std::string& statusText)
{
    return airportIdent + " / " + procName + ProcLegLabel(kind) + TrimTrailingBlanks(refIdent) + statusText;
}

std::vector<std::string> SplitReportColumns(const std::string& line)
{
    const std::size_t tab = line.find('\t');
    // A line without a tab, or starting with one, comes back whole and untrimmed as a single
    // column.
    if (tab == std::string::npos || tab == 0)
        return {line};
    // Trimmed on the right only, so an indent of the first column is kept.
    std::vector<std::string> columns{TrimRight(line.substr(0, tab))};
    std::size_t begin = tab + 1;
    for (;;) {
        const std::size_t next = line.find('\t', begin);
        // "KDEN \tSID Leg\t" gives "KDEN", "SID Leg" and an empty last column: begin may equal the
        // line's length, which substr accepts.
        columns.push_back(
            Trim(line.substr(begin, next == std::string::npos ? std::string::npos : next - begin)));
        if (next == std::string::npos)
            break;
        begin = next + 1;
    }
    return columns;
}

std::string ReportSortKey(std::string_view text)
{
    // ASCII text has the same bytes in both encodings and needs no conversion. Other text is keyed
    // by its code page bytes, so é sorts as the one byte E9.
    return IsAscii(text) ? std::string(text) : Utf8ToCp1252(text);
}

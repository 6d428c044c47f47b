#include "DATABASE/UPDATE/TextImport.h"

#include <cmath>
#include <fstream>
#include <istream>
#include <memory>
#include <string_view>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteBuilder.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "platform/core/Cp1252.h"
#include "platform/core/MessageBox.h"

namespace {
constexpr const char* kSrc = "DATABASE\\IMPORT";
// A route line is read into 256 bytes, a waypoint line into 1024.
constexpr std::size_t kRouteLineMax = 255;
constexpr std::size_t kWaypointLineMax = 1023;
constexpr unsigned kStoreHelpId = 4143;

constexpr const char* kFormatRoutes = "Format of import file must be a specific format.";
constexpr const char* kRoutesAdded = " added. Verify each route is complete; check for GAPs.";
constexpr const char* kRoutesFullNone = "The Route Database is Full. No routes added.";
constexpr const char* kRoutesFull = "The Route Database is Full. ";
constexpr const char* kFormatWaypoints =
    "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. SIB01,47.000,-120.000)\n "
    "positive Latitude is North and positive Longitude is East.";
constexpr const char* kWaypointsFull = "The Waypoint Database is Full";
constexpr const char* kUnableToOpen = "Unable to open file";

// "1 waypoint", "3 waypoints".
std::string Counted(int count, const char* one, const char* many)
{
    return FormatString("%d ", count) + (count == 1 ? one : many);
}

CStringArray SplitAtBlanks(const std::string& line)
{
    CStringArray tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t blank = line.find(' ', pos);
        const std::size_t end = blank == std::string::npos ? line.size() : blank;
        if (end > pos)
            tokens.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return tokens;
}

bool IsRouteMarker(const std::string& token, bool pilot)
{
    return token == "N" || (!pilot && (token == "0" || token == "M"));
}

std::size_t SkipBlanks(const std::string& text, std::size_t pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    return pos;
}

// The digits from text[pos]; their count.
std::size_t Digits(const std::string& text, std::size_t pos)
{
    std::size_t n = 0;
    while (pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9')
        ++n;
    return n;
}

// A decimal number from text[pos] (leading blanks skipped): an optional
// sign, digits with an optional decimal point, an optional exponent. end
// receives the position after it. None when no finite number of that form
// stands there (no hexadecimal, "inf" or "nan"); textAfter when one does
// but is not followed by a blank, a comma or the end of the line.
enum class NumberRead { ok, none, textAfter };

NumberRead ReadNumber(const std::string& text, std::size_t pos, double& value, std::size_t& end)
{
    const std::size_t start = SkipBlanks(text, pos);
    std::size_t at = start;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    std::size_t digits = Digits(text, at);
    at += digits;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = Digits(text, at + 1);
        digits += fraction;
        at += 1 + fraction;
    }
    if (digits == 0)
        return NumberRead::none;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exp = at + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        // No exponent digits: the number ends before the 'e'.
        if (const std::size_t expDigits = Digits(text, exp); expDigits > 0)
            at = exp + expDigits;
    }
    const std::string number = text.substr(start, at - start);
    value = StrToDouble(number.c_str(), nullptr);
    if (!std::isfinite(value))
        return NumberRead::none;
    end = at;
    if (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != ',')
        return NumberRead::textAfter;
    return NumberRead::ok;
}

std::string TrimBlanks(const std::string& text)
{
    const std::size_t first = SkipBlanks(text, 0);
    std::size_t last = text.size();
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    return text.substr(first, last - first);
}

// Characters a six-bit identifier holds (blank to underscore).
bool IsIdentChar(char c)
{
    return c >= ' ' && c <= '_';
}

// Text of a file quoted in a reason: at most kQuoted characters shown, then
// "..."; UTF-8 characters as themselves, control characters, the line and
// paragraph separators, the bidirectional controls and bytes that are no
// UTF-8 as escapes (\r, \x00, \u0085, \u2028, \u202E), so a reason stays
// one short line in its own order whatever the file holds and shows what
// the file says.
constexpr std::size_t kQuoted = 24;

// Characters that would break the line or turn the text around where shown.
bool EscapedInQuote(char32_t codePoint)
{
    return codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029 ||
           (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string Quoted(const std::string& text)
{
    std::string shown;
    std::size_t count = 0;  // characters shown
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        char32_t codePoint = 0;
        const std::size_t utf8 = DecodeUtf8(text, pos, codePoint);
        std::string piece;
        if (c == '\r')
            piece = "\\r";
        else if (c == '\t')
            piece = "\\t";
        else if (c == '\n')
            piece = "\\n";
        else if (c == '\\')
            piece = "\\\\";
        else if (c >= 0x20 && c < 0x7F)
            piece.assign(1, static_cast<char>(c));
        else if (utf8 > 0 && EscapedInQuote(codePoint))
            piece = FormatString("\\u%04X", static_cast<unsigned>(codePoint));
        else if (utf8 > 0)
            piece = text.substr(pos, utf8);
        else
            piece = FormatString("\\x%02X", c);
        // Shown characters count: a character is one, an escape its length.
        const std::size_t pieceChars = utf8 > 0 && !EscapedInQuote(codePoint) ? 1 : piece.size();
        if (count + pieceChars > kQuoted)
            return shown + "...";
        shown += piece;
        count += pieceChars;
        pos += utf8 > 0 ? utf8 : 1;
    }
    return shown;
}

// A hemisphere letter of a field standing alone at text[pos]: one of
// letters, followed by the end of the line, a blank or a comma, so that
// "EAST SIDE", "N1", "W/O" or "e.g." are words and "2e+" a broken exponent.
bool IsHemisphereLetter(const std::string& text, std::size_t pos, std::string_view letters)
{
    if (pos >= text.size() || letters.find(text[pos]) == std::string_view::npos)
        return false;
    return pos + 1 == text.size() || text[pos + 1] == ' ' || text[pos + 1] == '\t' || text[pos + 1] == ',';
}

// The hemisphere letters of a latitude and of a longitude, and how to give
// their side as a sign instead.
struct CHemispheres {
    const char* field;
    std::string_view letters;  // positive side first, then negative, each in both cases
    const char* positive;
    const char* negative;
};
constexpr CHemispheres kLatitude{"latitude", "NnSs", "give north as a positive number",
                                 "give south as a negative number"};
constexpr CHemispheres kLongitude{"longitude", "EeWw", "give east as a positive number",
                                  "give west as a negative number"};

std::string HemisphereReason(const CHemispheres& field, char letter)
{
    const bool positive = field.letters.find(letter) < 2;
    return std::string(field.field) + " is followed by a hemisphere letter: " + std::string(1, letter) +
           "; " + (positive ? field.positive : field.negative);
}

constexpr const char* kSeveralLines = "the line seems to hold several lines (CR without LF)";

// A carriage return left inside a line: a file of CR line ends, read as
// one line.
bool HoldsSeveralLines(const std::string& line)
{
    return line.find('\r') != std::string::npos;
}

bool ParseWaypointFields(const std::string& line, std::string& name, double& latDegrees, double& lonDegrees,
                         std::string& why)
{
    const auto fail = [&why](const std::string& text) {
        why = text;
        return false;
    };
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos)
        return fail("no comma after the name");
    name = TrimBlanks(line.substr(0, comma));
    if (name.empty())
        return fail("no name");
    // More than a name before the first comma: a blank between words
    // says the comma after the name is missing.
    if (name.size() > 5)
        return fail(name.find_first_of(" \t") != std::string::npos ? "no comma after the name"
                                                                   : "name too long");
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (!IsIdentChar(c))
            return fail("name holds a character a waypoint name cannot");
    }
    // A number and what stands right after it up to a blank or comma. A
    // hemisphere letter of its field after it, glued, after blanks or as the
    // next field, would turn its sign around unseen.
    std::size_t end = 0;
    const auto number = [&](std::size_t from, double& value, const CHemispheres& hemispheres) {
        const std::string field = hemispheres.field;
        const NumberRead read = ReadNumber(line, from, value, end);
        if (read == NumberRead::none)
            return fail(field + " is not a number");
        if (read == NumberRead::textAfter) {
            if (IsHemisphereLetter(line, end, hemispheres.letters))
                return fail(HemisphereReason(hemispheres, line[end]));
            const std::size_t stop = line.find_first_of(" \t,", end);
            return fail(field + " has text after the number: " + Quoted(line.substr(end, stop - end)));
        }
        std::size_t next = SkipBlanks(line, end);
        if (next < line.size() && line[next] == ',')
            next = SkipBlanks(line, next + 1);
        if (IsHemisphereLetter(line, next, hemispheres.letters))
            return fail(HemisphereReason(hemispheres, line[next]));
        return true;
    };
    if (!number(comma + 1, latDegrees, kLatitude))
        return false;
    end = SkipBlanks(line, end);
    if (end >= line.size() || line[end] != ',')
        return fail("no comma after the latitude");
    if (!number(end + 1, lonDegrees, kLongitude))
        return false;
    if (latDegrees < -90.0 || latDegrees > 90.0)
        return fail("latitude out of range (-90 to 90)");
    if (lonDegrees < -180.0 || lonDegrees > 180.0)
        return fail("longitude out of range (-180 to 180)");
    return true;
}
}  // namespace

bool ReadImportLine(std::istream& in, std::string& line, std::size_t maxLength, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buf = in.rdbuf();
    if (!buf || !in.good())
        return false;
    bool any = false;
    // Carriage returns read and not yet kept: those right before the line
    // feed (or the end) belong to the line end, however many (a file
    // converted twice), and do not count against the length.
    std::size_t returns = 0;
    const auto keep = [&](char c) {
        if (line.size() < maxLength)
            line.push_back(c);
        else
            tooLong = true;
    };
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            ++returns;
            continue;
        }
        for (; returns > 0; --returns)
            keep('\r');
        keep(static_cast<char>(c));
    }
    return any;
}

// --- routes -----------------------------------------------------------------

CRouteImportResult ImportRoutes(std::istream& in, CUserDBSet& set)
{
    CRouteImportResult result;
    auto* company = dynamic_cast<CCompanyDBSet*>(&set);
    auto* pilot = dynamic_cast<CPilotDBSet*>(&set);
    const std::uint16_t routeType =
        pilot ? std::uint16_t{CPilotDBSet::typeRoute} : std::uint16_t{CCompanyDBSet::typeRoute};

    std::string line;
    bool tooLong = false;
    bool separator = false;
    const std::string dashes(80, '-');
    while (!separator && ReadImportLine(in, line, kRouteLineMax, tooLong))
        separator = !tooLong && line == dashes;
    if (!separator || (!company && !pilot)) {
        result.noFormat = true;
        MdnMessageBox(kFormatRoutes, MB_OK);
        return result;
    }

    while (ReadImportLine(in, line, kRouteLineMax, tooLong)) {
        CStringArray tokens = SplitAtBlanks(line);
        if (tokens.empty() || !IsRouteMarker(tokens.front(), pilot != nullptr))
            continue;
        tokens.erase(tokens.begin());
        // Marker, identifier, two skipped tokens and at least one element.
        if (tokens.size() < 4) {
            ++result.skipped;
            continue;
        }
        std::unique_ptr<CBaseDBRec> made;
        if (pilot)
            made = pilot->NewRouteRecord();
        else
            company->CreateRouteRecord(made);
        auto* route = dynamic_cast<CCompRouteDBRec*>(made.get());
        if (!route) {
            MDN_LOG(kSrc, "No empty route record", 1);
            break;  // the set has told the user
        }
        route->SetName(tokens.front());
        tokens.erase(tokens.begin());
        CRouteBuilder builder(&tokens);
        builder.SetSet(&set);
        const bool built = pilot ? builder.BuildPilotRoute(route) : builder.BuildCompanyRoute(route);
        if (!built || route->GetElementCount() == 0) {
            ++result.skipped;
            continue;
        }
        const int added = set.AddRecord(routeType, *route);
        if (added == -2) {
            // Over the element limit: this route does not fit, shorter ones may.
            ++result.skipped;
            continue;
        }
        if (added < 0) {
            result.full = true;
            break;
        }
        ++result.added;
        set.TouchModificationTime();
    }

    std::string text;
    if (result.full)
        text = result.added == 0 ? kRoutesFullNone
                                 : kRoutesFull + Counted(result.added, "route", "routes") + kRoutesAdded;
    else if (result.added == 0)
        text = kFormatRoutes;
    else
        text = Counted(result.added, "route", "routes") + kRoutesAdded;
    if (result.skipped > 0)
        text += "\n" + Counted(result.skipped, "route line", "route lines") + " skipped.";
    result.noFormat = !result.full && result.added == 0;
    MdnMessageBox(text, MB_OK);
    return result;
}

CRouteImportResult ImportRoutesFile(const std::string& path, CUserDBSet& set)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MdnMessageBox(kUnableToOpen, MB_OK | MB_ICONERROR);
        return {};
    }
    return ImportRoutes(in, set);
}

// --- waypoints --------------------------------------------------------------

bool ParseWaypointLine(const std::string& line, std::string& name, double& latDegrees, double& lonDegrees,
                       std::string* why)
{
    std::string reason;
    bool ok = ParseWaypointFields(line, name, latDegrees, lonDegrees, reason);
    // The lines after a carriage return would be lost unseen.
    if (HoldsSeveralLines(line)) {
        reason = ok ? kSeveralLines : reason + "; " + kSeveralLines;
        ok = false;
    }
    if (!ok && why)
        *why = reason;
    return ok;
}

static std::string SkippedLinesText(const std::vector<CRejectedLine>& lines)
{
    if (lines.empty())
        return std::string();
    constexpr std::size_t kListed = 10;
    std::string text = "\n" + Counted(static_cast<int>(lines.size()), "line", "lines") + " skipped:";
    for (std::size_t i = 0; i < lines.size() && i < kListed; ++i)
        text += FormatString("\nline %d: ", lines[i].line) + lines[i].why;
    if (lines.size() > kListed)
        text += FormatString("\nand %d more.", static_cast<int>(lines.size() - kListed));
    return text;
}

CWaypointImportResult ImportWaypointFile(std::istream& in, CUserDBSet& set)
{
    CWaypointImportResult result;
    auto* company = dynamic_cast<CCompanyDBSet*>(&set);
    auto* pilot = dynamic_cast<CPilotDBSet*>(&set);
    const std::uint16_t type =
        pilot ? std::uint16_t{CPilotDBSet::typeWaypoint} : std::uint16_t{CCompanyDBSet::typeWaypoint};
    const char* storeFailed = pilot ? "MDN was unable to store to the Pilot Waypoint Database"
                                    : "MDN was unable to store to the Company Waypoint Database";
    if (!company && !pilot) {
        MdnMessageBox(kFormatWaypoints, MB_OK);
        return result;
    }

    std::string line, name;
    bool tooLong = false;
    int lineNumber = 0;
    while (ReadImportLine(in, line, kWaypointLineMax, tooLong)) {
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos && !tooLong)
            continue;  // an empty line is no waypoint and no fault
        double lat = 0, lon = 0;
        std::string why = "line longer than 1023 characters";
        if (tooLong && HoldsSeveralLines(line))
            why = why + "; " + kSeveralLines;
        if (tooLong || !ParseWaypointLine(line, name, lat, lon, &why)) {
            ++result.rejected;
            result.rejectedLines.push_back({lineNumber, why});
            continue;
        }
        std::unique_ptr<CBaseDBRec> made;
        if (pilot)
            made = pilot->NewWaypointRecord();
        else
            company->CreateWaypointRecord(made);
        auto* rec = dynamic_cast<CUserPointRec*>(made.get());
        if (!rec) {
            result.stopped = true;
            MdnMessageBox(storeFailed, MB_OK, kStoreHelpId);
            return result;
        }
        rec->SetIdent(name);
        rec->SetPosition(CDbLatLon(lat * kRadPerDeg), CDbLatLon(lon * kRadPerDeg));
        const int stored = set.AddRecord(type, *rec);
        set.TouchModificationTime();
        if (stored >= 0) {
            ++result.added;
        } else if (stored == -2) {
            ++result.duplicates;
        } else {
            result.stopped = true;
            MdnMessageBox(stored == -3 ? kWaypointsFull : storeFailed, MB_OK, kStoreHelpId);
            return result;
        }
    }

    const std::string added = Counted(result.added, "waypoint", "waypoints");
    const std::string duplicates = Counted(result.duplicates, "duplicate waypoint", "duplicate waypoints");
    std::string text;
    if (result.added == 0 && result.duplicates == 0)
        text = kFormatWaypoints;
    else if (result.added == 0)
        text = duplicates + " skipped. No waypoint added.";
    else if (result.duplicates == 0)
        text = added + " added.";
    else
        text = added + " added. " + duplicates + " skipped.";
    text += SkippedLinesText(result.rejectedLines);
    MdnMessageBox(text, MB_OK);
    return result;
}

CWaypointImportResult ImportWaypointFilePath(const std::string& path, CUserDBSet& set)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MdnMessageBox(kUnableToOpen, MB_OK | MB_ICONERROR);
        return {};
    }
    return ImportWaypointFile(in, set);
}

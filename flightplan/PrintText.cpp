/*
 * Works out where report texts stop: column padding and paging for the pilot log, line breaks for
 * the two forms. Lengths are counted in characters while the strings hold UTF-8 bytes, so the
 * helpers translate between the two and keep cuts from landing inside a character. WrapFaaText
 * measures pixels in a font, whereas WrapIcaoText counts character positions.
 */
#include "flightplan/PrintText.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Cp1252.h"

namespace {
// Pads a UTF-8 text with blanks to a number of characters.
void PadChars(std::string& text, std::size_t chars)
{
    const std::size_t have = CharCount(text);
    if (have < chars)
        text.append(chars - have, ' ');
}

// The byte length of the text without its last character.
std::size_t WithoutLastChar(const std::string& text)
{
    if (text.empty())
        return 0;
    // Tries the last 2, 3 and 4 bytes as one character: in "aé" the last two decode together, so
    // both go. Without a match a single byte is dropped.
    for (std::size_t back = 2; back <= 4 && back <= text.size(); ++back) {
        char32_t u = 0;
        if (DecodeUtf8(text, text.size() - back, u) == back)
            return text.size() - back;
    }
    return text.size() - 1;
}
}  // namespace

int PilotLogStop(std::size_t k)
{
    const std::size_t n = std::size(kPilotLogStops);
    if (k < n)
        return kPilotLogStops[k];
    // With nine stops, k = 9 gives 120 + 10 = 130 and k = 10 gives 140.
    return kPilotLogStops[n - 1] + static_cast<int>(k - n + 1) * kPilotLogStopStep;
}

std::string FormatPilotLogLine(const std::string& line, const std::string& latText,
                               const std::string& lonText)
{
    std::string out;
    std::size_t i = 0;
    for (; i < line.size() && line[i] == '\t'; ++i)
        out += "  ";
    // Leading tabs use up no stop, so the first tab inside the line pads to 27, counted from the
    // line's start with the indent.
    std::size_t tab = 0;
    for (; i < line.size(); ++i) {
        if (line[i] != '\t') {
            out += line[i];
            continue;
        }
        // A text already past its stop gets no blank; a later tab can bring the columns back in
        // line.
        PadChars(out, static_cast<std::size_t>(PilotLogStop(tab++)));
    }
    PadChars(out, 73);
    return out + "  " + latText + "  " + lonText;
}

int PilotLogPageCount(int lineCount)
{
    if (lineCount <= kPilotLogFirstPageLines)
        return 1;
    const int rest = lineCount - kPilotLogFirstPageLines;
    // Rounds up: 61 lines give 1 + 77 / 39 = 2 pages, 62 give 1 + 78 / 39 = 3.
    return 1 + (rest + kPilotLogPageLines - 1) / kPilotLogPageLines;
}

void PilotLogPageLines(int page, int lineCount, int& first, int& end)
{
    if (page <= 1) {
        first = 0;
        end = std::min(kPilotLogFirstPageLines, lineCount);
    } else {
        first = kPilotLogPageLines * page - 56;
        end = std::min(kPilotLogPageLines * page - 17, lineCount);
    }
    first = std::clamp(first, 0, std::max(lineCount, 0));
    if (end < first)
        end = first;
}

std::vector<std::string> WrapFaaText(const std::string& text, const std::string& prefix, int width,
                                     const IPrintMetrics& metrics, const CPrintFont& font)
{
    std::vector<std::string> lines;
    std::string rest = text;
    // The size test ends the loop once just the prefix is left, even if that alone is too wide.
    while (rest.size() > prefix.size() && metrics.TextWidth(font, rest) > width) {
        std::string piece = rest.substr(0, WithoutLastChar(rest));
        while (!piece.empty() && metrics.TextWidth(font, piece) > width)
            piece.resize(WithoutLastChar(piece));
        // Cut before the last "-" when something but blanks stands before it.
        const std::size_t dash = piece.rfind('-');
        // The "-" opens the next line: "AAA-BBB-CCC" with room for nine characters and no prefix
        // gives "AAA-BBB", then "-CCC". Cutting at a leading "-" would leave a blank piece.
        if (dash != std::string::npos && piece.find_first_not_of(' ') < dash)
            piece.resize(dash);
        // Every line takes at least one character beyond the prefix.
        if (piece.size() <= prefix.size())
            piece = LeftChars(rest, CharCount(prefix) + 1);
        lines.push_back(piece);
        rest = prefix + rest.substr(piece.size());
    }
    // A rest of bare prefix is not printed, but an empty text still gives one line.
    if (lines.empty() || rest != prefix)
        lines.push_back(rest);
    return lines;
}

namespace {
// The text's characters: where each starts, then the text's end.
std::vector<std::size_t> CharStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        char32_t u = 0;
        pos += NextChar(text, pos, u);
    }
    starts.push_back(text.size());
    return starts;
}

// The highest character position from hi down to lo holding a blank, else
// fallback.
std::size_t BreakAt(const std::string& text, const std::vector<std::size_t>& starts, std::size_t hi,
                    std::size_t lo, std::size_t fallback)
{
    // Visits hi first and lo last; the end entry is skipped, as no character stands there.
    for (std::size_t p = hi + 1; p-- > lo;)
        if (p + 1 < starts.size() && text[starts[p]] == ' ')
            return p;
    return fallback;
}
}  // namespace

std::vector<CTextPiece> WrapIcaoText(const std::string& text, std::size_t firstMax)
{
    const std::vector<std::size_t> starts = CharStarts(text);
    const std::size_t count = starts.size() - 1;
    // Pieces in characters, given back in bytes.
    std::vector<CTextPiece> pieces;
    const auto add = [&](std::size_t from, std::size_t chars) {
        pieces.push_back({starts[from], starts[from + chars] - starts[from]});
    };
    if (count <= firstMax) {
        add(0, count);
        return pieces;
    }
    // firstMax must be at least 16, as the subtraction is unsigned. With 52, blanks at 52 down to
    // 37 are tried, then 36 is taken.
    std::size_t b = BreakAt(text, starts, firstMax, firstMax - 15, firstMax - 16);
    add(0, b);
    for (int row = 0; row < 3; ++row) {
        if (count - b <= 77) {
            add(b, count - b);
            return pieces;
        }
        // 200 characters without a blank and firstMax 52 give lines of 36, 61, 61 and 42.
        const std::size_t next = BreakAt(text, starts, b + 77, b + 62, b + 61);
        add(b, next - b);
        b = next;
    }
    // Takes the remainder whatever its length, so the pieces together cover the whole text.
    add(b, count - b);
    return pieces;
}

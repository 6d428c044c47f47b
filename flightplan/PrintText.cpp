#include "flightplan/PrintText.h"

#include <algorithm>
#include <iterator>

int PilotLogStop(std::size_t k)
{
    const std::size_t n = std::size(kPilotLogStops);
    if (k < n)
        return kPilotLogStops[k];
    return kPilotLogStops[n - 1] + static_cast<int>(k - n + 1) * kPilotLogStopStep;
}

std::string FormatPilotLogLine(const std::string& line, const std::string& latText,
                               const std::string& lonText)
{
    std::string out;
    std::size_t i = 0;
    for (; i < line.size() && line[i] == '\t'; ++i)
        out += "  ";
    std::size_t tab = 0;
    for (; i < line.size(); ++i) {
        if (line[i] != '\t') {
            out += line[i];
            continue;
        }
        const auto stop = static_cast<std::size_t>(PilotLogStop(tab++));
        if (out.size() < stop)
            out.resize(stop, ' ');
    }
    if (out.size() < 73)
        out.resize(73, ' ');
    return out + "  " + latText + "  " + lonText;
}

int PilotLogPageCount(int lineCount)
{
    if (lineCount <= kPilotLogFirstPageLines)
        return 1;
    const int rest = lineCount - kPilotLogFirstPageLines;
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
    while (rest.size() > prefix.size() && metrics.TextWidth(font, rest) > width) {
        std::string piece = rest.substr(0, rest.size() - 1);
        while (!piece.empty() && metrics.TextWidth(font, piece) > width)
            piece.pop_back();
        // Cut before the last "-" when something but blanks stands before it.
        const std::size_t dash = piece.rfind('-');
        if (dash != std::string::npos && piece.find_first_not_of(' ') < dash)
            piece.resize(dash);
        // Every line takes at least one character beyond the prefix.
        if (piece.size() <= prefix.size())
            piece = rest.substr(0, prefix.size() + 1);
        lines.push_back(piece);
        rest = prefix + rest.substr(piece.size());
    }
    if (lines.empty() || rest != prefix)
        lines.push_back(rest);
    return lines;
}

namespace {
// The highest position from hi down to lo holding a blank, else fallback.
std::size_t BreakAt(const std::string& text, std::size_t hi, std::size_t lo, std::size_t fallback)
{
    for (std::size_t p = hi + 1; p-- > lo;)
        if (p < text.size() && text[p] == ' ')
            return p;
    return fallback;
}
}  // namespace

std::vector<CTextPiece> WrapIcaoText(const std::string& text, std::size_t firstMax)
{
    std::vector<CTextPiece> pieces;
    if (text.size() <= firstMax) {
        pieces.push_back({0, text.size()});
        return pieces;
    }
    std::size_t b = BreakAt(text, firstMax, firstMax - 15, firstMax - 16);
    pieces.push_back({0, b});
    for (int row = 0; row < 3; ++row) {
        if (text.size() - b <= 77) {
            pieces.push_back({b, text.size() - b});
            return pieces;
        }
        const std::size_t next = BreakAt(text, b + 77, b + 62, b + 61);
        pieces.push_back({b, next - b});
        b = next;
    }
    pieces.push_back({b, text.size() - b});
    return pieces;
}

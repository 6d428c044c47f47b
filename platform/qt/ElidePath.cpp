#include "platform/qt/ElidePath.h"

#include <algorithm>
#include <memory>
#include <unicode/ubrk.h>
#include <vector>

namespace {

// The places where a reader's characters meet (grapheme boundaries, the
// line's start and end among them), from the system's Unicode library.
std::vector<qsizetype> Cuts(const QString& line)
{
    std::vector<qsizetype> cuts{0};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> graphemes(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(line.utf16()),
                  static_cast<int32_t>(line.size()), &status),
        &ubrk_close);
    // Without the library's break rules only the line's ends are cuts.
    if (U_SUCCESS(status) && graphemes)
        for (int32_t at = ubrk_next(graphemes.get()); at != UBRK_DONE; at = ubrk_next(graphemes.get()))
            if (at > 0)
                cuts.push_back(at);
    if (cuts.back() != line.size())
        cuts.push_back(line.size());
    return cuts;
}

// The last of cuts for which fits holds, the first one assumed to (the
// width grows with the cut).
template <class Fits>
qsizetype LastFitting(const std::vector<qsizetype>& cuts, Fits fits)
{
    std::size_t in = 0, over = cuts.size();
    while (over - in > 1) {
        const std::size_t mid = (in + over) / 2;
        (fits(cuts[mid]) ? in : over) = mid;
    }
    return cuts[in];
}

}  // namespace

QString ElidePath(const QString& line, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis(QChar(0x2026));
    std::vector<qsizetype> cuts = Cuts(line);
    // The last part from the character that holds its slash.
    const qsizetype slash = line.lastIndexOf(QLatin1Char('/'));
    const qsizetype from = slash < 0 ? 0 : *(std::upper_bound(cuts.begin(), cuts.end(), slash) - 1);
    const QString tail = line.mid(from);
    const auto shown = [&](qsizetype keep) { return line.left(keep) + ellipsis + tail; };
    if (from > 0 && fm.horizontalAdvance(shown(0)) <= width) {
        // The longest start that fits, cut between characters.
        cuts.erase(std::upper_bound(cuts.begin(), cuts.end(), from), cuts.end());
        const qsizetype keep =
            LastFitting(cuts, [&](qsizetype at) { return fm.horizontalAdvance(shown(at)) <= width; });
        return shown(keep);
    }
    // Without a path the middle goes: about half the width each side.
    if (fm.horizontalAdvance(ellipsis) > width)
        return QString();
    const int half = (width - fm.horizontalAdvance(ellipsis)) / 2;
    const qsizetype start =
        LastFitting(cuts, [&](qsizetype at) { return fm.horizontalAdvance(line.left(at)) <= half; });
    // The end from the cut where it starts: the earliest that fits.
    std::vector<qsizetype> ends(cuts.rbegin(), cuts.rend());
    ends.erase(std::remove_if(ends.begin(), ends.end(), [&](qsizetype at) { return at < start; }),
               ends.end());
    const qsizetype end = LastFitting(ends, [&](qsizetype at) {
        return fm.horizontalAdvance(line.left(start) + ellipsis + line.mid(at)) <= width;
    });
    return line.left(start) + ellipsis + line.mid(end);
}

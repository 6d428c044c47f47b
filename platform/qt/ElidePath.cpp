#include "platform/qt/ElidePath.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace {

bool IsRegionalIndicator(const QString& line, qsizetype at)
{
    if (at < 0 || at + 1 >= line.size() || !line.at(at).isHighSurrogate())
        return false;
    const char32_t c = QChar::surrogateToUcs4(line.at(at), line.at(at + 1));
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether at falls between the two letters of a flag: an odd run of
// regional indicators before it and another one after it.
bool SplitsFlag(const QString& line, qsizetype at)
{
    if (!IsRegionalIndicator(line, at))
        return false;
    int before = 0;
    for (qsizetype i = at - 2; IsRegionalIndicator(line, i); i -= 2)
        ++before;
    return before % 2 == 1;
}

// An emoji modifier (a skin tone): it belongs to the emoji before it.
bool IsEmojiModifier(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Whether at falls inside a character whatever the finder says: between
// the halves of a surrogate pair (the finder splits them after some
// scripts), before a mark, a joiner or an emoji modifier, or between a
// flag's letters.
bool InsideCharacter(const QString& line, qsizetype at)
{
    if (at <= 0 || at >= line.size())
        return false;
    if (line.at(at).isLowSurrogate() && line.at(at - 1).isHighSurrogate())
        return true;
    char32_t c = line.at(at).unicode();
    if (line.at(at).isHighSurrogate() && at + 1 < line.size())
        c = QChar::surrogateToUcs4(line.at(at), line.at(at + 1));
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            break;
    }
    return c == 0x200D || IsEmojiModifier(c) || line.at(at - 1).unicode() == 0x200D || SplitsFlag(line, at);
}

// The places up to end where a start of line may stop: after whole
// characters as a reader sees them (accents, conjuncts, emoji, flags).
std::vector<qsizetype> CutsUpTo(const QString& line, qsizetype end)
{
    std::vector<qsizetype> cuts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype at = finder.toNextBoundary(); at != -1 && at <= end; at = finder.toNextBoundary())
        if (!InsideCharacter(line, at))
            cuts.push_back(at);
    // Between two flags (the finder misses it after an emoji).
    for (qsizetype at = 0; at + 4 <= end; ++at)
        if (IsRegionalIndicator(line, at) && IsRegionalIndicator(line, at + 2) && !SplitsFlag(line, at))
            cuts.push_back(at + 4);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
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
    const qsizetype slash = line.lastIndexOf(QLatin1Char('/'));
    const QString tail = line.mid(std::max<qsizetype>(slash, 0));
    const auto shown = [&](qsizetype keep) { return line.left(keep) + ellipsis + tail; };
    if (slash > 0 && fm.horizontalAdvance(shown(0)) <= width) {
        // The longest start that fits, cut between characters.
        const qsizetype keep = LastFitting(
            CutsUpTo(line, slash), [&](qsizetype at) { return fm.horizontalAdvance(shown(at)) <= width; });
        return shown(keep);
    }
    // Without a path the middle goes: about half the width each side.
    if (fm.horizontalAdvance(ellipsis) > width)
        return QString();
    const std::vector<qsizetype> cuts = CutsUpTo(line, line.size());
    const int half = (width - fm.horizontalAdvance(ellipsis)) / 2;
    const qsizetype start =
        LastFitting(cuts, [&](qsizetype at) { return fm.horizontalAdvance(line.left(at)) <= half; });
    // The end from the cut where it starts: the earliest that fits.
    std::vector<qsizetype> from(cuts.rbegin(), cuts.rend());
    from.erase(std::remove_if(from.begin(), from.end(), [&](qsizetype at) { return at < start; }),
               from.end());
    const qsizetype end = LastFitting(from, [&](qsizetype at) {
        return fm.horizontalAdvance(line.left(start) + ellipsis + line.mid(at)) <= width;
    });
    return line.left(start) + ellipsis + line.mid(end);
}

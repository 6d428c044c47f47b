#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/qt/ElidePath.h"

namespace {

// A line as the characters a reader sees: an ASCII part is one character a
// byte, any other part is one character whole.
std::vector<QString> Characters(std::initializer_list<const char*> parts)
{
    std::vector<QString> chars;
    for (const std::string part : parts) {
        const bool ascii = std::all_of(part.begin(), part.end(), [](char c) { return (c & 0x80) == 0; });
        if (!ascii) {
            chars.push_back(QString::fromStdString(part));
            continue;
        }
        for (const char c : part)
            chars.push_back(QString(QLatin1Char(c)));
    }
    return chars;
}

QString Join(const std::vector<QString>& chars, std::size_t from, std::size_t to)
{
    QString joined;
    for (std::size_t i = from; i < to; ++i)
        joined += chars[i];
    return joined;
}

}  // namespace

// At every width between the ellipsis alone and the whole line, what is
// shown is a run of whole characters from the start, the ellipsis and a run
// of whole characters to the end; with a path, the end is its last part and
// the start the longest that fits.
TEST(ElidePath, CutsBetweenCharactersAsReadersSeeThem)
{
    const struct {
        const char* what;
        std::vector<QString> chars;
        bool path;
    } cases[] = {
        {"surrogate pairs",
         Characters({"/home/ops/", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
                     "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "/company"}),
         true},
        // Flags, one after an emoji; a pilot joined of three.
        {"flags",
         Characters({"/home/", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "x",
                     "\xF0\x9F\x98\x80", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
                     "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7",
                     "\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9C\x88\xEF\xB8\x8F",
                     "\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9C\x88\xEF\xB8\x8F", "/company"}),
         true},
        // क्षितिज twice: क्षि ति ज.
        {"conjuncts",
         Characters({"/home/", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF", "\xE0\xA4\xA4\xE0\xA4\xBF",
                     "\xE0\xA4\x9C", "-", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF",
                     "\xE0\xA4\xA4\xE0\xA4\xBF", "\xE0\xA4\x9C", "/company"}),
         true},
        // é and ü precomposed, then e and u with their combining marks, a
        // letter with two marks.
        {"accents",
         Characters({"/home/", "\xC3\xA9", "\xC3\xBC", "e\xCC\x81", "u\xCC\x88", "a\xCC\x81\xCC\xA3",
                     "\xC3\xA9", "e\xCC\x81", "u\xCC\x88", "/company"}),
         true},
        // Skin tones stay with their emoji after a virama (क्👍🏽 three times),
        // a vowel sign, Malayalam and Bengali letters and a family.
        {"emoji modifiers after a virama",
         Characters({"/home/ops/", "\xE0\xA4\x95\xE0\xA5\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                     "\xE0\xA4\x95\xE0\xA5\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                     "\xE0\xA4\x95\xE0\xA5\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "/company"}),
         true},
        {"emoji modifiers after other scripts",
         Characters({"/home/", "\xE0\xA4\x95\xE0\xA4\xBF", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xE0\xB4\xAE",
                     "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBF", "\xE0\xA6\x95", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB",
                     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "/company"}),
         true},
        // A sign that leads the character after it: an Arabic number sign
        // before a slash (the last part then starts at the sign) and a
        // digit, a Malayalam dot reph before an emoji, a flag and a skin tone.
        {"prepend before a slash",
         Characters({"/home/", "\xD8\x80/", "ops",
                     "\xD8\x80"
                     "1",
                     "\xD8\x80"
                     "2",
                     "x", "\xD8\x80/", "company"}),
         true},
        {"prepend before an emoji or a flag",
         Characters({"/home/", "\xE0\xB5\x8E\xF0\x9F\x98\x80", "\xE0\xB5\x8E\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
                     "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xE0\xB5\x8E\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                     "/company"}),
         true},
        // A lone cancel tag stays with the letter before it, after a virama
        // (क्) or a vowel sign (कि).
        {"cancel tag after a virama or a vowel sign",
         Characters({"/home/", "\xE0\xA4\x95\xE0\xA5\x8D\xF3\xA0\x81\xBF", "-",
                     "\xE0\xA4\x95\xE0\xA4\xBF\xF3\xA0\x81\xBF", "ab",
                     "\xE0\xA4\x95\xE0\xA5\x8D\xF3\xA0\x81\xBF", "/company"}),
         true},
        {"no path",
         Characters({"Saved ", "\xF0\x9F\x98\x80", "e\xCC\x81",
                     "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
                     " ", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "u\xCC\x88", "\xF0\x9F\x98\x80", " done"}),
         false},
        {"emoji modifiers, no path",
         Characters({"Saved ", "\xE0\xA4\x95\xE0\xA5\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", " ",
                     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBE", "\xE0\xB4\xAE", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBF",
                     " done"}),
         false},
        // The cancel tags near the end, where the end part is cut; no
        // consonant after a virama (a conjunct joins it in later rules).
        {"leading signs and cancel tags, no path",
         Characters({"Saved ",
                     "\xD8\x80"
                     "1",
                     "\xE0\xB5\x8E\xF0\x9F\x98\x80", " ", "\xE0\xB5\x8E\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", " ",
                     "\xE0\xA4\x95\xE0\xA4\xBF\xF3\xA0\x81\xBF", "\xE0\xA4\x95\xE0\xA5\x8D\xF3\xA0\x81\xBF",
                     "."}),
         false},
    };
    const QFontMetrics fm(QApplication::font());
    const QString ellipsis(QChar(0x2026));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString line = Join(c.chars, 0, c.chars.size());
        std::size_t last = 0;  // the last part, from the character holding its slash
        for (std::size_t i = 0; i < c.chars.size(); ++i)
            if (c.chars[i].contains(QLatin1Char('/')))
                last = i;
        const int whole = fm.horizontalAdvance(line);
        EXPECT_EQ(ElidePath(line, fm, whole), line);
        const int least = fm.horizontalAdvance(ellipsis + Join(c.chars, last, c.chars.size()));
        int cut = 0;
        for (int width = c.path ? least : fm.horizontalAdvance(ellipsis); width < whole; ++width) {
            SCOPED_TRACE(width);
            const QString shown = ElidePath(line, fm, width);
            const qsizetype at = shown.indexOf(ellipsis);
            ASSERT_NE(at, -1) << shown.toStdString();
            std::size_t start = 0;
            while (start < c.chars.size() && Join(c.chars, 0, start + 1).size() <= at)
                ++start;
            EXPECT_EQ(shown.left(at), Join(c.chars, 0, start)) << shown.toStdString();
            const QString end = shown.mid(at + 1);
            bool whole_end = false;
            for (std::size_t from = 0; from <= c.chars.size() && !whole_end; ++from)
                whole_end = Join(c.chars, from, c.chars.size()) == end;
            EXPECT_TRUE(whole_end) << shown.toStdString();
            EXPECT_LE(fm.horizontalAdvance(shown), width);
            if (!c.path)
                continue;
            EXPECT_EQ(end, Join(c.chars, last, c.chars.size()));
            EXPECT_GT(fm.horizontalAdvance(Join(c.chars, 0, start + 1) + ellipsis + end), width);
            cut += start > 0 && start < last;
        }
        if (c.path) {
            EXPECT_GT(cut, 0);  // the sweep went through the part that is cut
        }
    }
}

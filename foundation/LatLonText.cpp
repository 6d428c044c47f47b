/*
 * Holds one latitude or longitude as a fixed-width text mask that a user overwrites in place, and
 * converts it to and from radians. Set splits radians into hemisphere, whole degrees and minutes,
 * and Format writes these into m_strText, one byte a position. KeyDown and TypeChar edit that text
 * alone and leave the stored degrees and minutes as they were, while Parse reads the text back and
 * so gives the value as edited. Format, IsEditable, IsAllowed, BlankOf and Parse rely on the same
 * position numbers, so a change to the layout must reach all of them.
 */
#include "foundation/LatLonText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "foundation/Rounding.h"

namespace {
constexpr const char* kSrc = "LATEDIT";
// The degree sign's one position in the mask (shown as kDegreeSign).
constexpr char kDegreeCell = '\x01';

int Digit(char c)
{
    // A character that is no digit counts as 0, so Parse can pass any position through here.
    return c >= '0' && c <= '9' ? c - '0' : 0;
}
}  // namespace

void CLatLonText::Set(double radians, bool latitude)
{
    m_bLatitude = latitude;
    if (latitude)
        m_cHemisphere = radians >= 0 ? 'N' : 'S';
    else
        m_cHemisphere = radians >= 0 ? 'E' : 'W';
    const double a = std::fabs(radians * kDegPerRad);
    m_nDegrees = static_cast<int>(a);
    m_dMinutes = (a - m_nDegrees) * 60.0;
    // Minutes that would show as 60 become the next degree: at two decimals 59.996 rounds to 60.0,
    // so 45 degrees 59.996 is kept as 46 degrees 0.
    if (RoundToDecimals(m_dMinutes, m_nPrecision) == 60.0) {
        ++m_nDegrees;
        m_dMinutes = 0.0;
    }
    // A stored position shows the minutes it was typed with.
    StoredDegMin(radians, m_nPrecision, m_nDegrees, m_dMinutes);
    Format();
}

void CLatLonText::SetLatitude(double radians)
{
    Set(radians, true);
}

void CLatLonText::SetLongitude(double radians)
{
    Set(radians, false);
}

bool CLatLonText::SetPrecision(int decimals)
{
    if (decimals < 2 || decimals > 4 || decimals == m_nPrecision)
        return false;
    m_nPrecision = decimals;
    // The text is rebuilt from the degrees and minutes of the last Set, not from the characters
    // now in the mask.
    Format();
    return true;
}

void CLatLonText::Format()
{
    // Minutes that the shown decimals would round to 60 carry into the
    // degrees, also when the precision changed after the value was set.
    int degrees = m_nDegrees;
    // The carry works on copies so that the stored value survives a coarser display: 59.996 set at
    // three decimals shows as 00.00 of the next degree at two, and as 59.996 again when three
    // return.
    double minutes = m_dMinutes;
    if (RoundToDecimals(minutes, m_nPrecision) >= 60.0) {
        ++degrees;
        minutes = 0.0;
    }
    char buf[40];
    // Two digits, the point and the decimals; the zero padding to this width keeps every later
    // position fixed (5.5 at two decimals gives 05.50).
    const int width = 3 + m_nPrecision;
    if (m_bLatitude)
        FormatBytes(buf, sizeof buf, "%c  %02d%c %0*.*f%c", m_cHemisphere, degrees, kDegreeCell, width,
                    m_nPrecision, minutes, '\'');
    else
        FormatBytes(buf, sizeof buf, "%c %03d%c %0*.*f%c", m_cHemisphere, degrees, kDegreeCell, width,
                    m_nPrecision, minutes, '\'');
    m_strText = buf;
}

std::string CLatLonText::GetText() const
{
    std::string text = m_strText;
    // The degree cell is swapped only in the returned copy, so positions in m_strText stay one
    // byte each whatever the length of the sign.
    const std::size_t cell = text.find(kDegreeCell);
    if (cell != std::string::npos)
        text.replace(cell, 1, kDegreeSign);
    return text;
}

bool CLatLonText::IsEditable(int p) const
{
    if (p < 0 || p > LastEditable())
        return false;
    switch (p) {
        case 0:
        case 3:
        case 4:
        case 7:
        case 8:
            return true;
        case 2:
            // The hundreds of degrees exist only in a longitude; a latitude has a fixed blank
            // here.
            return !m_bLatitude;
        case 1:
        case 5:
        case 6:
        case 9:
            return false;
        default:
            return true;  // decimals
    }
}

int CLatLonText::ForwardEditable(int p) const
{
    if (p < 0)
        return -1;
    for (; p <= LastEditable(); ++p)
        if (IsEditable(p))
            return p;
    return -1;
}

int CLatLonText::BackwardEditable(int p) const
{
    // Unlike ForwardEditable, which may start anywhere from 0 up, a start past the last decimal
    // gives -1, so KeyDown clamps the position before calling.
    if (p < 0 || p > LastEditable())
        return -1;
    for (; p >= 0; --p)
        if (IsEditable(p))
            return p;
    return -1;
}

char CLatLonText::At(int pos) const
{
    return pos >= 0 && pos < static_cast<int>(m_strText.size()) ? m_strText[pos] : ' ';
}

char CLatLonText::BlankOf(int pos) const
{
    if (pos == 0)
        return m_bLatitude ? 'N' : 'E';
    return '0';
}

void CLatLonText::KeyDown(Key key, int& selStart, int& selEnd)
{
    const bool selection = selStart != selEnd;
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    switch (key) {
        case Key::Backspace:
            // A caret steps back over fixed characters to the nearest editable one, resets it and
            // stays on it: from position 7 of a latitude it passes 6 and 5, and sets the units of
            // degrees at 4 to '0'.
            if (!selection) {
                if (selStart <= 0)
                    return;
                // From the end of the text the last decimal is the one before the caret.
                int q = BackwardEditable(std::min(selStart - 1, LastEditable()));
                if (q < 0)
                    q = 0;
                m_strText[q] = BlankOf(q);
                selStart = selEnd = q;
                return;
            }
            [[fallthrough]];
        case Key::Delete:
            if (!selection)
                return;
            // Only editable positions are reset, so the layout survives a selection across it; the
            // selection itself stays as it was.
            for (int p = selStart; p < selEnd && p < static_cast<int>(m_strText.size()); ++p)
                if (IsEditable(p))
                    m_strText[p] = BlankOf(p);
            return;
        case Key::Home:
            selStart = selEnd = 0;
            return;
        case Key::End:
            // The caret goes onto the last decimal, not behind it, so the next character typed
            // replaces that decimal.
            selStart = selEnd = LastEditable();
            return;
        case Key::Left: {
            if (selStart <= 0)
                return;
            const int q = BackwardEditable(std::min(selStart - 1, LastEditable()));
            if (q >= 0)
                selStart = selEnd = q;
            return;
        }
        case Key::Right: {
            if (selStart >= LastEditable())
                return;
            // The search starts one further on and jumps the fixed characters: from position 4 the
            // caret lands on 7.
            const int q = ForwardEditable(selStart + 1);
            if (q >= 0)
                selStart = selEnd = q;
            return;
        }
    }
}

bool CLatLonText::IsAllowed(int pos, char c) const
{
    // Any digit stands where one belongs: a value beyond the range stays as
    // typed and is refused by IsInRange, never turned into another one.
    const bool digit = c >= '0' && c <= '9';
    if (pos == 0)
        return m_bLatitude ? (c == 'N' || c == 'S') : (c == 'E' || c == 'W');
    if (pos == 2)
        return !m_bLatitude && (c == '0' || c == '1' || c == ' ');
    // The tens of minutes may be left blank, which Parse reads as 0.
    if (pos == 7)
        return digit || c == ' ';
    if (pos == 3 || pos == 4 || pos == 8 || (pos >= 10 && pos <= LastEditable()))
        return digit;
    return false;
}

CLatLonText::Typed CLatLonText::TypeChar(char c, int& selStart, int& selEnd)
{
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    const bool selection = selStart != selEnd;
    const int pos = ForwardEditable(selStart);
    // A selection that covers fixed characters only takes nothing, and neither does a caret behind
    // the last decimal.
    if (pos < 0 || (selection && pos >= selEnd) || pos >= static_cast<int>(m_strText.size()))
        return Typed::Ignored;
    // The cast matters because toupper is undefined for a negative char other than EOF; the
    // conversion lets 'n' stand for 'N'.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!IsAllowed(pos, c))
        return Typed::Refused;
    m_strText[pos] = c;
    // After the last decimal there is no editable position left, so the caret goes just behind it
    // and further typing is ignored.
    int next = ForwardEditable(pos + 1);
    if (next < 0)
        next = pos + 1;
    selStart = next;
    // A selection shrinks from the left as it is typed over: typing at 3 in the selection 3 to 9
    // leaves 4 to 9. It becomes a caret once the next position reaches or passes its end.
    if (!selection || selEnd < next)
        selEnd = next;
    return Typed::Accepted;
}

std::string CLatLonText::RangeText() const
{
    return m_bLatitude ? "Enter a latitude from 0\u00B0 to 90\u00B0 N or S, minutes below 60."
                       : "Enter a longitude from 0\u00B0 to 180\u00B0 E or W, minutes below 60.";
}

bool CLatLonText::IsInRange() const
{
    // The minutes are checked on their own because Parse would turn 45 degrees 75 minutes into a
    // valid 46.25 degrees.
    if (At(7) != ' ' && Digit(At(7)) >= 6)
        return false;
    const double limit = m_bLatitude ? 90.0 : 180.0;
    // Both sides use the same factor, so exactly 90 or 180 degrees compares equal and is accepted.
    return std::fabs(Parse()) <= limit * kRadiansPerDegree;
}

double CLatLonText::Parse() const
{
    const char hemisphere = At(0);
    if (m_bLatitude)
        MDN_ASSERT(kSrc, hemisphere == 'N' || hemisphere == 'S');
    else
        MDN_ASSERT(kSrc, hemisphere == 'E' || hemisphere == 'W');
    MDN_ASSERT(kSrc, At(1) == ' ');
    if (m_bLatitude)
        MDN_ASSERT(kSrc, At(2) == ' ');
    int degrees = Digit(At(4));
    if (At(2) != ' ')
        degrees += Digit(At(2)) * 100;
    if (At(3) != ' ')
        degrees += Digit(At(3)) * 10;
    // The mask allows at most 1, 9 and 9 in the three degree positions, hence 199.
    MDN_ASSERT(kSrc, degrees >= 0 && degrees <= 199);
    MDN_ASSERT(kSrc, At(5) == kDegreeCell && At(6) == ' ');
    double minutes = Digit(At(8));
    if (At(7) != ' ')
        minutes += Digit(At(7)) * 10;
    MDN_ASSERT(kSrc, At(9) == '.');
    // Decimals are gathered as ten-thousandths whatever the precision: "49" gives 4000 + 900 =
    // 4900, which adds 0.49 to the minutes. The third and fourth positions count only when the
    // precision shows them, since the minute mark follows the last decimal.
    int decimals = Digit(At(10)) * 1000 + Digit(At(11)) * 100;
    if (m_nPrecision >= 3)
        decimals += Digit(At(12)) * 10;
    if (m_nPrecision >= 4)
        decimals += Digit(At(13));
    minutes += decimals / 10000.0;
    const double radians = (minutes / 60.0 + degrees) * kRadiansPerDegree;
    return hemisphere == 'S' || hemisphere == 'W' ? -radians : radians;
}

double CLatLonText::GetLatitude() const
{
    return m_bLatitude ? Parse() : 0.0;
}

double CLatLonText::GetLongitude() const
{
    return m_bLatitude ? 0.0 : Parse();
}

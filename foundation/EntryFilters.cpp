/*
 * Decides whether a typed character or a whole would-be text may stand in an entry field. The
 * character tests let control characters through, while the whole-text tests refuse them. For
 * numbers, Accepts judges text still being typed, and IsComplete first turns away the unfinished
 * forms and then relies on Accepts for syntax and range.
 */
#include "foundation/EntryFilters.h"

#include <cfloat>
#include <cstdlib>

#include "foundation/GenStr.h"

namespace {
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}
}  // namespace

bool CCharFilter::Passes(char c) const
{
    if (IsControl(c))
        return true;
    if (m_bDigits && IsDigit(c))
        return true;
    if (m_bLetters && IsLetter(c))
        return true;
    return c != '\0' && m_strAllowed.find(c) != std::string::npos;
}

bool CCharFilter::PassesAll(const std::string& text) const
{
    for (char c : text)
        if (IsControl(c) || !Passes(c))
            return false;
    return true;
}

CDoubleFilter::CDoubleFilter() : m_dMin(-DBL_MAX), m_dMax(DBL_MAX) {}

bool CDoubleFilter::PassesChar(char c) const
{
    return IsDigit(c) || (c == '.' && !m_bIntegersOnly) || c == '-' || IsControl(c);
}

// A lone "-" or "." returns true without touching value, so the caller's number stays as it was.
bool CDoubleFilter::Accepts(const std::string& text, double& value) const
{
    if (text == "-" || (text == "." && !m_bIntegersOnly))
        return true;
    // Only the characters that can be typed: no exponents, blanks, hex or
    // "inf" from a paste.
    for (char c : text)
        if (!IsDigit(c) && c != '-' && !(c == '.' && !m_bIntegersOnly))
            return false;
    double x = 0.0;
    if (!text.empty()) {
        char* end = nullptr;
        x = StrToDouble(text.c_str(), &end);
        // The characters alone prove little: "1.2.3" gets through the loop, but parsing stops
        // after "1.2", short of the end, and the text is refused.
        if (end != text.c_str() + text.size())
            return false;
    }
    // Empty text arrives here as 0, so a range of 1 to 10 refuses it.
    if (!(x >= m_dMin && x <= m_dMax))
        return false;
    value = x;
    return true;
}

bool CDoubleFilter::IsComplete(const std::string& text, double& value) const
{
    if (text.empty() || text == "-" || text == ".")
        return false;
    return Accepts(text, value);
}

std::string CDoubleFilter::RangeText() const
{
    return FormatString("Enter a %s from %.15g to %.15g.", m_bIntegersOnly ? "whole number" : "number",
                        m_dMin, m_dMax);
}

#pragma once

#include <string>

// The character rules of the filtered entry fields: letters, digits and
// listed extra characters (identifier fields), or a decimal number inside a
// range that every edit must leave complete (number fields). No window: the
// controls in ui/controls ask these for each would-be text.
class CCharFilter {
public:
    // Control characters always pass.
    bool Passes(char c) const;
    // Every character of the text passes.
    bool PassesAll(const std::string& text) const;

    std::string m_strAllowed;  // extra characters besides letters and digits
    bool m_bLetters = false;
    bool m_bDigits = false;
};

class CDoubleFilter {
public:
    // Digits, the decimal point (unless integers only), the minus sign and
    // control characters.
    bool PassesChar(char c) const;
    // Whether a would-be text may stand: "." and "-" alone may; otherwise
    // the whole text must be a number in [minimum, maximum] (empty reads as
    // 0). The number goes to value when the text is accepted.
    bool Accepts(const std::string& text, double& value) const;
    // Whether the text is a finished number inside the range ("-", "." and
    // an empty text are not).
    bool IsComplete(const std::string& text, double& value) const;
    // What the field takes, for the message that refuses anything else:
    // "Enter a number from 0 to 360.".
    std::string RangeText() const;

    double m_dMin;
    double m_dMax;
    bool m_bIntegersOnly = false;

    CDoubleFilter();
};

#pragma once

#include <string>

#include "foundation/Pi.h"

// The fixed mask of a latitude or longitude typed in degrees and decimal
// minutes ("N  45° 30.000'", "W 114° 35.49'"): the value, its text,
// and the in-place editing rules of the entry control. The user overwrites
// characters and can never change the layout. No window: the control
// (ui/controls/LatLonEdit) shows the text and forwards keys and characters.
class CLatLonText {
public:
    // Radians a degree when read back.
    static constexpr double kRadiansPerDegree = kRadPerDeg;

    void SetLatitude(double radians);
    void SetLongitude(double radians);
    // 2, 3 or 4 decimals of the minutes; any other value is ignored.
    // True when the precision changed (the text is formatted again).
    bool SetPrecision(int decimals);
    int GetPrecision() const { return m_nPrecision; }
    bool IsLatitude() const { return m_bLatitude; }

    // 0 in the other mode; otherwise the text parsed (S and W negative).
    double GetLatitude() const;
    double GetLongitude() const;

    // The text shown (UTF-8); the positions below count its characters.
    std::string GetText() const;

    // Editable positions: the nearest at or after p, at or before p; -1 when none.
    int ForwardEditable(int p) const;
    int BackwardEditable(int p) const;
    int LastEditable() const { return 9 + m_nPrecision; }
    bool IsEditable(int p) const;

    enum class Key { Backspace, Delete, Home, End, Left, Right };
    // The control's own navigation and deletion; selStart == selEnd is a
    // caret. Updates the text and the selection.
    void KeyDown(Key key, int& selStart, int& selEnd);

    enum class Typed { Ignored, Refused, Accepted };
    // A typed character at the caret or over the selection.
    Typed TypeChar(char c, int& selStart, int& selEnd);
    // Whether the text is a latitude within 90 degrees (a longitude within
    // 180) with minutes below 60; the mask itself takes any digits.
    bool IsInRange() const;
    // What the field takes, for the message that refuses anything else.
    std::string RangeText() const;

private:
    void Set(double radians, bool latitude);
    void Format();
    bool IsAllowed(int pos, char c) const;
    char BlankOf(int pos) const;
    double Parse() const;
    char At(int pos) const;

    bool m_bLatitude = true;
    char m_cHemisphere = 'N';
    int m_nDegrees = 0;
    double m_dMinutes = 0.0;
    int m_nPrecision = 2;
    std::string m_strText;  // one byte a position, kDegreeCell for the degree sign
};

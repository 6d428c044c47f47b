/*
 * Keeps an angle as signed radians and derives the hemisphere letter from its sign whenever a text
 * or a degree split is asked for. The base class does the conversions; CLat and CLon supply the
 * pair of letters at construction and choose the two- or three-digit degree form. Values pass
 * between the two classes as radians only, so an object never takes over the letters of the other
 * axis.
 */
#pragma once

#include <string>

#include "platform/core/RuntimeClass.h"

class CArchive;

// A latitude or longitude in radians (north and east positive) that knows
// its hemisphere letters and text forms.
class CLatOrLon : public CObject {
public:
    CLatOrLon(char positive, char negative) : m_cPositive(positive), m_cNegative(negative) {}
    // Copy construction takes the letters as well, since a new object has none of its own yet.
    CLatOrLon(const CLatOrLon&) = default;
    // Copies the value only: the target keeps its letters.
    CLatOrLon& operator=(const CLatOrLon& other)
    {
        m_dValue = other.m_dValue;
        return *this;
    }

    double GetRadians() const { return m_dValue; }
    void SetRadians(double radians) { m_dValue = radians; }
    char GetPositiveLetter() const { return m_cPositive; }
    char GetNegativeLetter() const { return m_cNegative; }

    // Degrees and minutes are given without sign and the letter decides it: 'S', 33, 30.0 stores
    // minus 33.5 degrees in radians.
    void SetDegMin(char letter, int degrees, double minutes);
    // The minutes come back unrounded, so a caller that rounds them must handle a result of 60
    // itself.
    void GetDegMin(char& letter, int& degrees, double& minutes) const;

    virtual void Serialize(CArchive&) {}
    virtual std::string GetString() const = 0;

protected:
    // Zero takes the positive letter, so the equator shows as N and the prime meridian as E.
    char Letter() const { return m_dValue < 0 ? m_cNegative : m_cPositive; }
    // "%c  %02d° %05.3f'" (latitude) or "%c %03d° %05.3f'" (longitude).
    std::string DisplayString(bool longitude) const;
    // "%c%02d%02d%02d" or "%c%03d%02d%02d", truncated.
    std::string CompactString(bool longitude) const;

    double m_dValue = 0.0;

private:
    char m_cPositive;
    char m_cNegative;
};

class CLat : public CLatOrLon {
public:
    CLat() : CLatOrLon('N', 'S') {}
    explicit CLat(double radians) : CLat() { m_dValue = radians; }
    // Accepts any CLatOrLon, even a CLon, and reads its radians as a latitude with the letters N
    // and S.
    CLat(const CLatOrLon& other) : CLat() { m_dValue = other.GetRadians(); }
    CLat& operator=(const CLatOrLon& other)
    {
        m_dValue = other.GetRadians();
        return *this;
    }
    CLat(const CLat&) = default;
    CLat& operator=(const CLat& other) = default;
    std::string GetString() const override { return DisplayString(false); }
    std::string GetCompactString() const { return CompactString(false); }
};

class CLon : public CLatOrLon {
public:
    CLon() : CLatOrLon('E', 'W') {}
    explicit CLon(double radians) : CLon() { m_dValue = radians; }
    CLon(const CLatOrLon& other) : CLon() { m_dValue = other.GetRadians(); }
    CLon& operator=(const CLatOrLon& other)
    {
        m_dValue = other.GetRadians();
        return *this;
    }
    CLon(const CLon&) = default;
    CLon& operator=(const CLon& other) = default;
    std::string GetString() const override { return DisplayString(true); }
    std::string GetCompactString() const { return CompactString(true); }
};

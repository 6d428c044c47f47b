#pragma once

#include <cstdint>
#include <string>

#include "platform/core/RuntimeClass.h"
#include "settings/ByteArrayPlus.h"

// The GPS satellites excluded from every prediction: flag i (0-31) is
// non-zero when satellite i+1 is excluded. Kept in the settings as the
// value "GPS Exclude", the decimal text of the mask as a signed 32-bit
// number (satellite 32 makes it negative).
class CSatBlackball : public CObject {
public:
    static constexpr int kSatellites = 32;

    CSatBlackball() : m_Flags(kSatellites, 0) {}
    CSatBlackball(const CSatBlackball& other) : CObject(), m_Flags(other.m_Flags) {}
    CSatBlackball& operator=(const CSatBlackball& other);

    // Every flag := value (0 clears all).
    void SetAll(unsigned char value) { m_Flags.Fill(value); }
    // Flag of index 0-31; others log an assertion (reading 0, setting nothing).
    unsigned char GetFlag(int index) const;
    void SetFlag(int index, unsigned char value);
    // Bit i set when flag i is not 0.
    std::uint32_t GetMask() const;
    void SetMask(std::uint32_t mask);

    // Writes (bSave != 0) or reads "GPS Exclude" in the section. Reading
    // clears every flag first; a missing or non-numeric text excludes nothing.
    void LoadSave(int bSave, const std::string& section);

    // The mask a stored text stands for, read the way the C library's
    // 32-bit strtoul reads it in base 10 (so "-2147483647" is 0x80000001,
    // text that is not a number 0, and a number too large all ones).
    static std::uint32_t ParseMaskText(const std::string& text);

private:
    CByteArrayPlus m_Flags;
};

/*
 * Keeps one exclusion flag per satellite and converts the set to a 32-bit mask for storage.
 * LoadSave writes the mask as signed decimal text; reading sends the text through ParseMaskText
 * and SetMask back into the flags.
 */
#include "settings/SatBlackball.h"

#include "foundation/ErrLog.h"
#include "platform/core/SettingsStore.h"

namespace {
constexpr const char* kSrc = "GPS\\SATBLACKBALL";
constexpr const char* kValueName = "GPS Exclude";
}  // namespace

CSatBlackball& CSatBlackball::operator=(const CSatBlackball& other)
{
    if (this != &other)
        m_Flags = other.m_Flags;
    return *this;
}

unsigned char CSatBlackball::GetFlag(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < kSatellites);
    return index >= 0 && index < kSatellites ? m_Flags.GetAt(static_cast<std::size_t>(index)) : 0;
}

void CSatBlackball::SetFlag(int index, unsigned char value)
{
    MDN_ASSERT(kSrc, index >= 0 && index < kSatellites);
    if (index >= 0 && index < kSatellites)
        m_Flags.SetAt(static_cast<std::size_t>(index), value);
}

std::uint32_t CSatBlackball::GetMask() const
{
    std::uint32_t mask = 0;
    // The shifted one is unsigned and 32 bits wide, so index 31 is well defined. Flags 0 and 31
    // together give 0x80000001.
    for (int i = 0; i < kSatellites; ++i)
        if (m_Flags.GetAt(static_cast<std::size_t>(i)) != 0)
            mask |= std::uint32_t{1} << i;
    return mask;
}

void CSatBlackball::SetMask(std::uint32_t mask)
{
    for (int i = 0; i < kSatellites; ++i)
        m_Flags.SetAt(static_cast<std::size_t>(i), (mask >> i) & 1u ? 1 : 0);
}

void CSatBlackball::LoadSave(int bSave, const std::string& section)
{
    CSettingsStore& store = ProfileStore();
    if (bSave) {
        // The signed cast makes 0x80000001 come out as "-2147483647"; ParseMaskText negates
        // 2147483647 modulo 2^32 to get the same mask back.
        store.WriteProfileString(section, kValueName, std::to_string(static_cast<std::int32_t>(GetMask())));
        return;
    }
    SetAll(0);
    SetMask(ParseMaskText(store.GetProfileString(section, kValueName, "0")));
}

std::uint32_t CSatBlackball::ParseMaskText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    bool any = false;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        // Once the value has passed 32 bits, further digits are consumed but no longer added, so
        // the 64-bit accumulator cannot wrap, however long the text is.
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
            overflow = value > 0xFFFFFFFFull;
        }
    }
    if (!any)
        return 0;
    // Tested before the sign is applied, so a number too large gives all ones with a minus sign
    // too.
    if (overflow)
        return 0xFFFFFFFFu;
    const auto v = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

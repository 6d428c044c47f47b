/*
 * Packs the sixteen flags into one number and back; a flag of 5 packs as a set bit and returns as
 * 1.
 */
#include "settings/FlightPlanExtraInfo.h"

std::uint16_t CFlightPlanExtraInfo::GetFlagBits() const
{
    unsigned bits = 0;
    for (int i = 0; i < kFlagCount; ++i)
        if (m_anFlags[i] != 0)
            bits |= 1u << i;
    return static_cast<std::uint16_t>(bits);
}

void CFlightPlanExtraInfo::SetFlagBits(std::uint32_t bits)
{
    for (int i = 0; i < kFlagCount; ++i)
        m_anFlags[i] = (bits >> i) & 1u ? 1 : 0;
}

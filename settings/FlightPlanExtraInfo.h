#pragma once

#include <cstdint>
#include <string>

// The survival and emergency equipment of a flight plan (ICAO item 19):
// sixteen flags, each crossing one letter out on the printed form, and the
// dinghy number, capacity and colour. Flag i is bit i of the packed value.
class CFlightPlanExtraInfo {
public:
    enum Flag {
        kRadioUhf,        // U
        kRadioVhf,        // V
        kRadioElba,       // E
        kSurvival,        // S
        kPolar,           // P
        kDesert,          // D
        kMaritime,        // M
        kJungle,          // J
        kJackets,         // J
        kJacketsLight,    // L
        kJacketsFluores,  // F
        kJacketsUhf,      // U
        kJacketsVhf,      // V
        kDinghies,        // D
        kDinghyCover,     // C
        kRemarks,         // N
        kFlagCount
    };

    CFlightPlanExtraInfo() = default;
    CFlightPlanExtraInfo(const CFlightPlanExtraInfo&) = default;
    CFlightPlanExtraInfo& operator=(const CFlightPlanExtraInfo&) = default;

    // Bit i set when flag i is not 0.
    std::uint16_t GetFlagBits() const;
    // Flag i := 1 when bit i is set, else 0.
    void SetFlagBits(std::uint32_t bits);

    int m_anFlags[kFlagCount] = {};
    std::string m_strDinghyNum;
    std::string m_strDinghyCapacity;
    std::string m_strDinghyColour;
};

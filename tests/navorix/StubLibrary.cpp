// A library of the right name that lacks fnComputePos.
#include <cstdint>

extern "C" std::int32_t fnIniWAAS_10(const void*, std::int32_t, std::int32_t, const void*, std::int32_t,
                                     const void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return 1;
}

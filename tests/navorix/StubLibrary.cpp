// A library of the right name that lacks fnComputePos; its one export has
// the real one's type, as the program calls it.
#include <cstdint>

struct AlmanacRecord;

extern "C" std::int32_t fnIniWAAS_10(const AlmanacRecord*, std::int32_t, std::int32_t, const AlmanacRecord*,
                                     std::int32_t, const AlmanacRecord*, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t)
{
    return 1;
}

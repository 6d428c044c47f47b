/*
 * Keeps one process-wide pointer to the installed clock; while it is null, readers of the time get
 * the system clock instead.
 */
#include "platform/core/Clock.h"

#include <ctime>

namespace {
class CSystemClock : public IClock {
public:
    std::int64_t Now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

const CSystemClock s_systemClock;
const IClock* s_clock = nullptr;
}  // namespace

const IClock& GetClock()
{
    return s_clock ? *s_clock : s_systemClock;
}

const IClock* SetClock(const IClock* clock)
{
    const IClock* prev = s_clock;
    s_clock = clock;
    return prev;
}

// The system's monotonic clock, run TICK_SPEEDUP times as fast and started at TICK_START
// milliseconds when the program first reads it: test builds of the program count faster, or
// across the wrap of the 32-bit tick.
#include "toolkit/tick.h"

#include <chrono>

std::uint64_t GetTickCount64()
{
    using namespace std::chrono;
    static const steady_clock::time_point first = steady_clock::now();
    const auto micros
        = std::uint64_t(duration_cast<microseconds>(steady_clock::now() - first).count());
    return std::uint64_t(TICK_START) + (micros * std::uint64_t(TICK_SPEEDUP) / 1000u);
}

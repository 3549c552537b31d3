// The system's monotonic clock, offset so that its low 32 bits wrap three seconds after the
// program first reads it.
#include "toolkit/tick.h"

#include <ctime>

namespace {
std::uint64_t SystemMillis()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
}
} // namespace

std::uint64_t GetTickCount64()
{
    static const std::uint64_t first = SystemMillis();
    return SystemMillis() - first + (std::uint64_t(1) << 32) - 3000u;
}

// The system's monotonic clock running 50 times as fast: a whole counter run takes 0.2 s.
#include "toolkit/tick.h"

#include <ctime>

std::uint64_t GetTickCount64()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t micros
        = std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
    return micros / 20u;
}

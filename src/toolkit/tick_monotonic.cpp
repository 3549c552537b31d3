#include "tick.h"

#include <chrono>

// The system's monotonic clock, which never goes backwards, in milliseconds.
std::uint64_t GetTickCount64()
{
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

#pragma once

#include <cstdint>
#include <functional>

// The clock the tests link in place of the system's. Each read returns Now, then moves it on by
// Step; OnRead, when set, sees every value read before the reader gets it.
namespace FakeTick {
inline std::uint64_t Now = 0;
inline std::uint64_t Step = 1;
inline std::function<void(std::uint64_t Tick)> OnRead;

inline void Reset(std::uint64_t Start = 0, std::uint64_t StepPerRead = 1)
{
    Now = Start;
    Step = StepPerRead;
    OnRead = nullptr;
}
} // namespace FakeTick

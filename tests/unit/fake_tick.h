#pragma once

#include <cstdint>
#include <functional>

// The clock the headless tests link in place of the system's. Each read returns Now, then moves
// it on by Step; OnRead, when set, sees every value read before the reader gets it. A case that
// reads it more than ReadBudget times is stopped with a message: a wait that never ends would
// otherwise hang until the test's time limit.
namespace FakeTick {
inline std::uint64_t Now = 0;
inline std::uint64_t Step = 1;
inline std::function<void(std::uint64_t Tick)> OnRead;
inline std::uint64_t Reads = 0;
inline constexpr std::uint64_t ReadBudget = 2'000'000;

inline void Reset(std::uint64_t Start = 0, std::uint64_t StepPerRead = 1)
{
    Now = Start;
    Step = StepPerRead;
    OnRead = nullptr;
    Reads = 0;
}
} // namespace FakeTick

/*
 * Supplies test time, advancing Now before OnRead runs, so a hook's own change survives.
 */
#include "fake_tick.h"
#include "toolkit/tick.h"

std::uint64_t GetTickCount64()
{
    const std::uint64_t tick = FakeTick::Now;
    FakeTick::Now += FakeTick::Step;
    if (FakeTick::OnRead)
        FakeTick::OnRead(tick);
    return tick;
}

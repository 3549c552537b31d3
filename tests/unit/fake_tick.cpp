/*
 * Defines the tick function over the state in FakeTick, so that time passes by reads and not by
 * waiting.
 */
#include "fake_tick.h"
#include "toolkit/tick.h"

#include <QtGlobal>

std::uint64_t GetTickCount64()
{
    if (++FakeTick::Reads > FakeTick::ReadBudget) {
        qFatal("the tick was read %llu times in one case: a wait that never ends (does it "
               "dispatch events? does its deadline move on?)",
               static_cast<unsigned long long>(FakeTick::ReadBudget));
    }
    const std::uint64_t tick = FakeTick::Now;
    // Moved on before OnRead runs, so a callback that changes Now affects the next read, not this
    // one.
    FakeTick::Now += FakeTick::Step;
    if (FakeTick::OnRead)
        FakeTick::OnRead(tick);
    return tick;
}

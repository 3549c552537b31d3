#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock that never goes backwards. The program keeps its low 32 bits
// as a tick that wraps after about 49.7 days. The program links one implementation: the system
// clock in the shipped build, a scripted clock in tests.
std::uint64_t GetTickCount64();

#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock that never goes backwards. The program keeps its low 32 bits
// as a tick that wraps after about 49.7 days.
#ifdef _WIN32
// The system's own.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
// A program links one implementation: the system's monotonic clock in the shipped build
// (tick_monotonic.cpp), a scripted clock in the tests.
std::uint64_t GetTickCount64();
#endif

#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock that never goes backwards. The program keeps its low 32 bits
// as a tick that wraps after about 49.7 days.
#ifdef _WIN32
// The system's own, declared as the system's headers declare it. <windows.h> stays out: its
// macros would rename the program's own names (TextOut among them).
extern "C" __declspec(dllimport) unsigned long long __stdcall GetTickCount64(void);
#else
// A program links one implementation: the system's monotonic clock in the shipped build
// (tick_monotonic.cpp), a scripted or shifted clock in the tests.
std::uint64_t GetTickCount64();
#endif

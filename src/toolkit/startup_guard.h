#pragma once

// Watches Qt's messages while the widget set starts. When Qt finds no display it can open a window
// on, it would end the process with an abort; instead the program says in one line what failed and
// how to choose a display, and ends with exit status 1. Messages of a start that succeeds are
// passed on unchanged when the guard goes.
class StartupGuard
{
public:
    // Program: how the program was started (argv[0]); its name starts the line.
    explicit StartupGuard(const char *Program);
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;
};

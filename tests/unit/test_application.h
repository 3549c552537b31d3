#pragma once

#include "fake_tick.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QTest>
#include <memory>

// The program has one application object per process, and termination once requested is never
// taken back; so every test case gets an application object of its own, as Qt's own
// application tests do, and the scripted clock starts afresh with it.
class TestApplication
{
public:
    TestApplication() : Object(Argc, Argv)
    {
        FakeTick::Reset();
        Object.Initialize();
    }
    ~TestApplication()
    {
        FakeTick::Reset();
        fzirbolat = nullptr; // destroyed with the application object
    }
    TestApplication(const TestApplication &) = delete;
    TestApplication &operator=(const TestApplication &) = delete;

private:
    static inline int Argc = 1;
    static inline char Name[] = "zirbolat-test";
    static inline char *Argv[] = { Name, nullptr };
    TApplication Object;
};

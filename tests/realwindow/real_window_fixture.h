#pragma once

#include "own_temporary_folder.h"
#include "running_program.h"
#include "wine_prefix.h"
#include "x_session.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The program built beside the tests, and its test builds (each real-window test has their paths).
extern const char ZirbolatExecutable[], ZirbolatFast[], ZirbolatNearWrap[], ZirbolatFaulty[],
    ZirbolatSkipping[];

// The desktop and the program that a real-window test works with, as the test command chooses
// them through the environment:
//
//     ZIRBOLAT_DESKTOP=wayland      a headless Wayland compositor; else a private X server with a
//                                   window manager
//     ZIRBOLAT_PROGRAM=PATH         the program at PATH, such as one the Debian package installed
//     ZIRBOLAT_WINDOWS_ARCHIVE=ZIP  the Windows release unpacked from its zip, under Wine
//     ZIRBOLAT_WINDOWS_SETUP=MSI    the Windows release as its setup installed it, under Wine
//
// Without any of the last three, the program built beside the tests.
class RealWindowFixture
{
public:
    enum class Needs { AnyDesktop, XServer };
    explicit RealWindowFixture(Needs What = Needs::AnyDesktop);
    ~RealWindowFixture();
    RealWindowFixture(const RealWindowFixture &) = delete;
    RealWindowFixture &operator=(const RealWindowFixture &) = delete;

    // Empty when the desktop and the program are ready, else what went wrong.
    QString Error;

    Desktop &Session() const { return *Desk; }
    XSession *X = nullptr; // the session when it is an X server
    WinePrefix *Wine() const { return Prefix.get(); } // under Wine, the program's prefix

    // How the program under test starts, with Environment added.
    Command Program(const QProcessEnvironment &Environment = {}) const;
    // How another executable starts in the same way (under Wine when the program does).
    Command Other(const QString &Executable, const QStringList &Arguments = {}) const;

    // Starts the program and waits until its window is shown, painted and ready for input: Wine
    // loses keys while it activates a window, and Qt on Wayland takes the compositor's activation
    // a moment after the window shows. With KeysEverywhere it waits for the keys on every desktop.
    std::unique_ptr<RunningProgram> Launch(const Command &What, bool KeysEverywhere = false) const;
    std::unique_ptr<RunningProgram> Launch() const { return Launch(Program()); }

private:
    std::unique_ptr<Desktop> Desk;
    QTemporaryDir Unpacked;
    std::unique_ptr<WinePrefix> Prefix;
    Command Start;
};

// Fails the test with what the program did when it is not ready.
#define QVERIFY_READY(Program) QVERIFY2((Program).IsReady(), qPrintable((Program).Describe()))

// The test process itself only renders reference digits, offscreen; the programs it starts get
// the test's own desktop.
#define REAL_WINDOW_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const OwnTemporaryFolder temporary;                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QGuiApplication application(argc, argv);                                                   \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

/*
 * Chooses the desktop and the start command from environment variables, then launches programs
 * with them. The constructor brings up the desktop first, then the Wine prefix if a Windows
 * release is asked for, and keeps the resulting command in Start. A failure is not thrown but left
 * as text in Error, which callers must check before using the rest.
 */
#include "real_window_fixture.h"

#include "expected_window.h"
#ifdef ZIRBOLAT_WAYLAND_DESKTOP
#include "sway_session.h"
#endif

#include <QProcess>

RealWindowFixture::RealWindowFixture(Needs What)
    : Start { QString::fromUtf8(ZirbolatExecutable), {}, {} }
{
    const QString setup = qEnvironmentVariable("ZIRBOLAT_WINDOWS_SETUP");
    // The setup wins: with both variables set, the archive reads as empty and is ignored.
    const QString archive
        = setup.isEmpty() ? qEnvironmentVariable("ZIRBOLAT_WINDOWS_ARCHIVE") : QString();
    const bool windows = !setup.isEmpty() || !archive.isEmpty();
    if (What == Needs::AnyDesktop && !windows
        && qEnvironmentVariable("ZIRBOLAT_DESKTOP") == QLatin1String("wayland")) {
#ifdef ZIRBOLAT_WAYLAND_DESKTOP
        Desk = std::make_unique<SwaySession>();
#else
        // Desk is still null on this path, so Session and Launch must not be called.
        Error = QStringLiteral("this build has no Wayland desktop: it needs LibVNCClient "
                               "(libvncserver-dev)");
        return;
#endif
    } else {
        // Wine draws its windows on an X server.
        auto x = std::make_unique<XSession>();
        // Taken before the move, which empties x; Desk owns the session and X only points into it.
        X = x.get();
        Desk = std::move(x);
    }
    if (!Desk->Error.isEmpty()) {
        Error = Desk->Error;
        return;
    }

    const QString program = qEnvironmentVariable("ZIRBOLAT_PROGRAM");
    if (!program.isEmpty())
        Start = { program, {}, {} };
    if (!windows)
        return;
    // X is not null here, since a Windows release rules out the Wayland branch above.
    Prefix = std::make_unique<WinePrefix>(*X);
    if (!Prefix->Error.isEmpty()) {
        Error = Prefix->Error;
        return;
    }
    if (!setup.isEmpty()) {
        if (!Prefix->Install(setup))
            Error = QStringLiteral("the setup %1 failed").arg(setup);
        Start = Prefix->Run(QStringLiteral("C:\\Program Files\\Zirbolat\\zirbolat.exe"));
        return;
    }
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                { QStringLiteral("-q"), archive, QStringLiteral("-d"), Unpacked.path() });
    // A missing unzip also ends up here, because waitForFinished returns false for a process that
    // did not start.
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit
        || unzip.exitCode() != 0)
        Error = QStringLiteral("%1 did not unpack").arg(archive);
    // Replaces a command from ZIRBOLAT_PROGRAM; the executable lies in Unpacked, so it lasts only
    // as long as the fixture.
    Start = Prefix->Run(Unpacked.filePath(QStringLiteral("zirbolat.exe")));
}

RealWindowFixture::~RealWindowFixture()
{
    // The prefix was built on the X session that Desk owns, so it has to go first.
    Prefix.reset();
    Desk.reset();
}

Command RealWindowFixture::Program(const QProcessEnvironment &Environment) const
{
    Command start = Start;
    // Changes only the copy; a variable already set in Start takes the value given here.
    start.Environment.insert(Environment);
    return start;
}

Command RealWindowFixture::Other(const QString &Executable, const QStringList &Arguments) const
{
    return Prefix ? Prefix->Run(Executable, Arguments) : Command { Executable, Arguments, {} };
}

std::unique_ptr<RunningProgram> RealWindowFixture::Launch(const Command &What,
                                                          bool KeysEverywhere) const
{
    auto program = std::make_unique<RunningProgram>(*Desk, What);
    // Openbox does not give the focus to a new Wine window after a click into an earlier one: a
    // click on the background activates it. Text drawn by Windows' rasteriser is read by shape.
    if (Prefix && program->IsReady()) {
        program->ReadByShape();
        Desk->Click(program->ClientPoint(ExpectedWindow::Background));
    }
    // The window is ready once Tab moves the focus away and back.
    if (KeysEverywhere || Prefix || Desk->IsWayland())
        program->RequireKeys(20000);
    return program;
}

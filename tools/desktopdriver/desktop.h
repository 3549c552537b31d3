#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

// How to start a program: what to run, with which arguments, and what to add to the environment.
struct Command
{
    QString Program;
    QStringList Arguments;
    QProcessEnvironment Environment;
};

using WindowId = unsigned long;

// A desktop session of the tests' own, where they start programs, find their windows, read their
// pixels back and act as a user would: an X server with a window manager, or a Wayland
// compositor. Everything it starts is stopped when it goes, and dies with the test process.
class Desktop
{
public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Empty when the session is up, else what went wrong.
    QString Error;
    // On Wayland the compositor places windows and keeps their pixels, and there is no window
    // menu or close box.
    virtual bool IsWayland() const = 0;
    // The app id a window gave itself, by which a Wayland compositor and task bars know it;
    // empty elsewhere.
    virtual QString AppId(WindowId /*Window*/) const { return {}; }

    // Starts a program on this desktop. Its stderr goes to ErrorFile, or to ours when none is
    // given.
    virtual std::unique_ptr<QProcess> Launch(const Command &What,
                                             const QString &ErrorFile = {}) const = 0;
    std::unique_ptr<QProcess> Launch(const QString &Program, const QStringList &Arguments = {},
                                     const QString &ErrorFile = {}) const
    {
        return Launch(Command { Program, Arguments, {} }, ErrorFile);
    }

    // The top-level window titled Title of the process Pid (or of a process it started), once the
    // desktop shows it, or 0 after TimeoutMs or once Pid has ended; looked for every PollMs. A
    // window of another program with the same title, such as one still closing, is never taken for
    // it.
    virtual WindowId FindWindow(qint64 Pid, const QString &Title, int TimeoutMs = 30000,
                                int PollMs = 20) const = 0;
    virtual bool IsMapped(WindowId Window) const = 0;
    // The client area in screen coordinates; empty while the desktop is still placing the window.
    virtual QRect ClientRect(WindowId Window) const = 0;
    // The frame the desktop put around the client, title bar included, in screen coordinates.
    virtual QRect FrameRect(WindowId Window) const = 0;
    // Pixels of a part of a window's client area, as the screen shows them.
    virtual QImage Grab(WindowId Window, const QRect &Area) const = 0;

    // Synthetic input: a click of the first button, a key with a modifier held (X key names).
    virtual void Click(QPoint ScreenPoint) const = 0;
    virtual void Key(const char *KeySym, const char *Modifier = nullptr) const = 0;
    // Asks the desktop to close the window, as a taskbar or the window's close box does.
    virtual void RequestClose(WindowId Window) const = 0;
    // Asks the desktop to resize the client area.
    virtual void Resize(WindowId Window, QSize Size) const = 0;
};

// Ends the calling process with its parent; for the processes tests start.
void KillOnParentDeath();
// Starts a program that dies with the test process, in Environment with the command's own added;
// its stderr goes to ErrorFile, or to ours when none is given.
std::unique_ptr<QProcess> StartProgram(const Command &What, QProcessEnvironment Environment,
                                       const QString &ErrorFile);
// Asks a process that still runs to end, and kills it if it has not after three seconds.
void Stop(QProcess *Process);

// Checks Condition every PollMs until it holds (true) or TimeoutMs have passed (false).
bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs, int PollMs = 5);
// True once the process Pid has ended: gone, or a zombie that its parent has not reaped yet.
bool HasEnded(qint64 Pid);
// Waits as WaitUntil does on something that the running process Pid is to do, and gives up as
// soon as that process has ended (false; HasEnded tells). Every wait on a program under test
// goes through here, so that no wait outlives the program it waits on.
bool WaitWhileRunning(qint64 Pid, const std::function<bool()> &Condition, int TimeoutMs,
                      int PollMs = 5);

// True when Pid is Ancestor or a process that Ancestor started, directly or further down.
bool IsSameOrDescendant(qint64 Pid, qint64 Ancestor);

// Processor time (user + system) a process has used so far, in clock ticks.
long long CpuTicks(qint64 Pid);
// Waits until the process has used no more than two clock ticks of processor time in half a
// second; false after TimeoutMs.
bool WaitUntilIdle(qint64 Pid, int TimeoutMs);
// A size in KiB from a process's status, such as "VmRSS", "VmHWM" or "VmStk"; -1 if unknown.
long long StatusKiB(qint64 Pid, const char *Field);

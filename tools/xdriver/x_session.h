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

using XDisplay = struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name
using XWindow = unsigned long;

// A private X server (Xvfb, on a display number it picks itself) with a real window manager
// (openbox). Everything it starts is stopped when it goes, and dies with the test process.
class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Empty when the session is up, else what went wrong.
    QString Error;
    QString DisplayName() const { return Name; }
    XDisplay *Display() const { return Dpy; }
    XWindow Root() const;

    // Starts Program on this display. It dies with the process that started it. Its stderr goes
    // to ErrorFile, or to ours when none is given.
    std::unique_ptr<QProcess> Launch(const Command &What, const QString &ErrorFile = {}) const;
    std::unique_ptr<QProcess> Launch(const QString &Program, const QStringList &Arguments = {},
                                     const QString &ErrorFile = {}) const
    {
        return Launch(Command { Program, Arguments, {} }, ErrorFile);
    }

    // The top-level client window titled Title that the window manager manages, or 0 after
    // TimeoutMs; looked for every PollMs.
    XWindow FindWindow(const QString &Title, int TimeoutMs = 30000, int PollMs = 20) const;
    bool IsMapped(XWindow Window) const;
    // True while a menu of the window manager's, or any other window that frames no client, is
    // on screen.
    bool MenuShown() const;
    // The client area in screen coordinates.
    QRect ClientRect(XWindow Window) const;
    // The frame the window manager put around the client, in screen coordinates.
    QRect FrameRect(XWindow Window) const;

    // Pixels of a part of a window's client area, as the X server holds them.
    QImage Grab(XWindow Window, const QRect &Area) const;

    // Synthetic input through XTest.
    void Click(QPoint ScreenPoint) const;
    void Key(const char *KeySym, const char *Modifier = nullptr) const;
    // Asks the window manager to close the window, as its close box does.
    void RequestClose(XWindow Window) const;
    // Asks the window manager to minimise the window, and to bring it back.
    void Minimise(XWindow Window) const;
    void Restore(XWindow Window) const;
    // Puts a plain window of our own over an area of the screen, above everything, and takes it
    // away again: what lay under it is exposed.
    XWindow Cover(const QRect &ScreenArea) const;
    void Uncover(XWindow Cover) const;
    // Asks the window manager to resize the client area.
    void Resize(XWindow Window, QSize Size) const;

    // Ends the calling process with its parent; for the processes tests start.
    static void KillOnParentDeath();

private:
    QString Name;
    XDisplay *Dpy = nullptr;
    std::unique_ptr<QProcess> Server;
    std::unique_ptr<QProcess> WindowManager;
};

// Starts an X server (Xvfb) with Arguments added, on a free display whose name (":N") goes to
// Name; Name stays empty if it did not start. It dies with the process that started it.
std::unique_ptr<QProcess> StartXServer(const QStringList &Arguments, QString &Name);

// Checks Condition every PollMs until it holds (true) or TimeoutMs have passed (false).
bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs, int PollMs = 5);

// Processor time (user + system) a process has used so far, in clock ticks.
long long CpuTicks(qint64 Pid);
// Waits until the process has used no more than two clock ticks of processor time in half a
// second; false after TimeoutMs.
bool WaitUntilIdle(qint64 Pid, int TimeoutMs);
// A size in KiB from a process's status, such as "VmRSS", "VmHWM" or "VmStk"; -1 if unknown.
long long StatusKiB(qint64 Pid, const char *Field);

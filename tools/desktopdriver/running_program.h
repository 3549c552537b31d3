#pragma once

#include "counter_watch.h"
#include "desktop.h"
#include "digit_images.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QTemporaryFile>
#include <functional>
#include <memory>

// The built program running on one of our desktops: its window, what it shows and what a user does
// to it. A program still running when this goes is killed.
class RunningProgram
{
public:
    // Starts the program and waits until its window is managed and its heading painted.
    RunningProgram(const Desktop &Session, const Command &Start);
    RunningProgram(const Desktop &Session, const QString &Executable)
        : RunningProgram(Session, Command { Executable, {}, {} })
    { }
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // True once its window is shown (and, when asked to, takes keys).
    bool IsReady() const { return Window != 0 && Digits && Problem.isEmpty(); }
    QProcess &Process() const { return *Proc; }
    WindowId Id() const { return Window; }
    // What the program did: still running, or how it ended, and what it wrote on stderr.
    QString Describe() const;
    QString StandardError() const;

    QPoint ClientPoint(QPoint Point) const;
    void ClickStart() const;
    void ClickCloseButton() const;
    // The close box at the right end of the title bar that the window manager draws.
    QPoint CloseBox() const;
    // True once the window shows its light background with the heading's dark text on it.
    bool HeadingPainted() const;
    // The Start button's pixels: they change when it takes or loses the focus.
    QImage StartButton() const;
    // Presses Tab, again every two seconds, until Start's pixels differ from Before (the focus
    // has moved onto or off it); false when none did within TimeoutMs.
    bool TabUntilStartChanges(const QImage &Before, int TimeoutMs) const;
    // Waits until keys reach the program: Tab moves the focus from the Close button to Start and
    // back to Close. One that does not within TimeoutMs is not ready.
    void RequireKeys(int TimeoutMs);

    // The two digit cells as the server holds them: "35", "  " for background, '?' for anything
    // else (a window that is gone, or a state caught between its two digits).
    QString Shown() const;
    // Reads the digits by their shape from now on: for a program whose text another rasteriser
    // draws (Windows under Wine).
    void ReadByShape() { ByShape = true; }
    // Polls until the cells show State; false after TimeoutMs.
    bool WaitUntilShown(const QString &State, int TimeoutMs) const;
    // Polls until the cells show State or a later state of the run, read twice in a row (a read
    // between the drawing of the two digits never is), and returns the state read; empty after
    // TimeoutMs. A state shows for 100 ms: a watcher kept from reading that long on a loaded
    // machine misses it, never every later one. Keeps the earliest the state returned can have
    // come: the read before its first one (or the wait's start).
    QString WaitUntilReached(const QString &State, int TimeoutMs) const;
    // Watches the cells until they show 9 9, the program ends or TimeoutMs pass, and judges what
    // it read (JudgeCounterWatch), with whether the program had ended by then. From, when given, is
    // the first state the run may show from now on: 0 0, or the state the last WaitUntilReached
    // returned, which came no earlier than it kept.
    CounterWatch WatchUntilNineNine(int TimeoutMs, const QString &From = {}) const;

    // True once the program has ended by itself, with status 0, within TimeoutMs.
    bool EndedWithZero(int TimeoutMs);
    // True once the program has ended, however.
    bool HasEnded() const;
    // Waits as WaitUntil does for something the program is to do, and gives up (false) as soon
    // as it has ended: every wait on it goes through here.
    bool WhileRunning(const std::function<bool()> &Condition, int TimeoutMs, int PollMs = 5) const;

private:
    const Desktop &Session;
    QTemporaryFile ErrorOutput;
    std::unique_ptr<QProcess> Proc;
    qint64 Pid = 0;
    WindowId Window = 0;
    std::unique_ptr<DigitImages> Digits;
    bool ByShape = false;
    QString Problem;
    // What the last WaitUntilReached returned, and the earliest it can have come (the monotonic
    // clock's ms, QDeadlineTimer::current).
    mutable QString Reached;
    mutable qint64 ReachedEarliestMs = 0;
};

// True once Window shows a light background with dark text where the heading belongs.
bool HeadingPainted(const Desktop &Session, WindowId Window);

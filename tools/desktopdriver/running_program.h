#pragma once

#include "desktop.h"
#include "digit_images.h"

#include <QPoint>
#include <QProcess>
#include <QTemporaryFile>
#include <memory>

// What a watch of the counter saw.
struct CounterWatch
{
    // The states it confirmed (read twice in a row), each once, in order.
    QStringList Seen;
    // States it did not see although it read often enough to: the counter skipped them, or
    // showed them for too short a time.
    QStringList Missed;
    // For each run of states missed, the reads between the states seen around it.
    QStringList MissedReads;
    int Reads = 0;
    qint64 Ms = 0;
    // The longest time in which the watcher could not read a state twice.
    qint64 LongestBlindMs = 0;

    // The states seen and missed, and how fast the watcher read.
    QString Trace() const;
};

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
    // Waits until keys reach the program: Tab moves the focus from the Close button to Start and
    // back to Close. False after TimeoutMs.
    bool WaitUntilTakingKeys(int TimeoutMs) const;
    // Waits until the program takes keys; one that does not within TimeoutMs is not ready.
    void RequireKeys(int TimeoutMs);

    // The two digit cells as the server holds them: "35", "  " for background, '?' for anything
    // else (a window that is gone, or a state caught between its two digits).
    QString Shown() const;
    // Reads the digits by their shape from now on: for a program whose text another rasteriser
    // draws (Windows under Wine).
    void ReadByShape() { ByShape = true; }
    // Polls until the cells show State; false after TimeoutMs.
    bool WaitUntilShown(const QString &State, int TimeoutMs) const;
    // Watches the cells until they show 9 9, the program ends or TimeoutMs pass. Each state of a
    // run shows for more than 100 ms. A state not seen is missed unless the watcher could not read
    // twice in 75 ms around it, or the desktop stalled: the state before it then stayed on screen
    // for its time too. From, when given, is the first state the run may show from now on; the
    // states before the first one seen are judged from it, else not at all. A program that ends
    // may take its 9 9 away at once.
    CounterWatch WatchUntilNineNine(int TimeoutMs, const QString &From = {});

    // True once the program has ended by itself, with status 0, within TimeoutMs.
    bool EndedWithZero(int TimeoutMs);

private:
    const Desktop &Session;
    QTemporaryFile ErrorOutput;
    std::unique_ptr<QProcess> Proc;
    WindowId Window = 0;
    std::unique_ptr<DigitImages> Digits;
    bool ByShape = false;
    QString Problem;
};

// True once Window shows a light background with dark text where the heading belongs.
bool HeadingPainted(const Desktop &Session, WindowId Window);

// True when every state is larger than the one before.
bool Ascending(const QStringList &States);

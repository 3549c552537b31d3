#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One look at the counter's two cells: when (ms since the watch began) and what they showed:
// "35", "  " for background, '?' for anything else (a window that is gone, or a state caught
// between the drawing of its two digits).
struct CounterRead
{
    qint64 At = 0;
    QString Shown;
};

// What a watch of the counter saw, and what it judged the program to have missed.
struct CounterWatch
{
    // The states it confirmed (read twice in a row), each once, in order.
    QStringList Seen;
    // States it did not see although it read often enough to: the counter skipped them, or
    // showed them for too short a time.
    QStringList Missed;
    // For each run of states missed, the reads between the states seen around it.
    QStringList MissedReads;
    // States it did not see because it could not read often enough there: whether they were
    // shown is not known. A watch that began with no first state given counts its own start here
    // ("start") when it read no state within the first MaxUnwatchedRun states' time.
    QStringList Unwatched;
    // The most states in a row that it could not watch.
    int LongestUnwatchedRun = 0;
    int Reads = 0;
    qint64 Ms = 0;
    // The longest time in which the watcher could not read a state twice.
    qint64 LongestBlindMs = 0;
    // The longest time one state was read on screen, from its first read to its last: a state's
    // own time, or more where the desktop stalled.
    qint64 LongestShownMs = 0;
    // Whether the program ended before the watch did, and the last state seen before it ended
    // ("50"; empty when none was).
    bool Ended = false;
    QString EndedAt;

    // The states seen and missed, and how fast the watcher read; first of all, whether the
    // program ended.
    QString Trace() const;
    // Whether the watch saw enough to judge: at most MaxUnwatched states it could not watch, no
    // more than MaxUnwatchedRun of them in a row. A watcher that reads too slowly to see states
    // sees nothing, and judges nothing.
    static constexpr int MaxUnwatched = 10;
    static constexpr int MaxUnwatchedRun = 3;
    bool Watched() const;
    // True when the run was watched (Watched) and seen in order from its first state to 9 9
    // without a state missed, with the program still running. A program that ends once its run
    // is over (asked to close during it) may take 9 9 away at once: with EndingAfterRun, a run
    // seen to 9 8, or to a state after which the watcher could not read, or the desktop showed
    // nothing new, until the end, will do.
    bool CountedToNineNine(bool EndingAfterRun = false) const;
};

// Judges the reads of a watch that began at 0 and ended at EndMs, Ended when the program had
// ended by then. Each state of a run shows for more than 100 ms. A state not seen is missed unless
// the watcher could not read twice in 75 ms around it, and no more states went unseen there than
// fit into the times it could not (then it is unwatched), or the desktop
// stalled for at most MaxStallMs: the state before it then stayed on screen for its time too, or
// reached the screen that much late, the few before it on time. From, when given, is the first
// state the run could show once the watch began; the states before the first one seen are judged
// from it, else not at all. A watch from 0 0 begins as the run does, with the background shown for
// its first wait; another state was seen before the watch, and came no earlier than FromSinceMs
// (from the watch's start, so negative; a state's time before it when not given). A program that
// ends may take its 9 9 away at once.
CounterWatch JudgeCounterWatch(const std::vector<CounterRead> &Reads, qint64 EndMs, bool Ended,
                               const QString &From = {},
                               std::optional<qint64> FromSinceMs = std::nullopt);

// True when Shown is a state of the counter: two digits.
bool IsShownState(const QString &Shown);

// True when every state is larger than the one before.
bool Ascending(const QStringList &States);

#include "counter_watch.h"

#include "expected_window.h"

#include <algorithm>
#include <utility>

CounterWatch JudgeCounterWatch(const std::vector<CounterRead> &Reads, qint64 EndMs, bool Ended,
                               const QString &From, std::optional<qint64> FromSinceMs)
{
    // Each state stays for more than a step; a quarter of that is left for the screen showing one
    // state late and the next on time.
    constexpr qint64 StateMs = ExpectedWindow::StepMs;
    constexpr qint64 SlackMs = 25;
    // The longest time a desktop is excused for keeping one state on screen while the program
    // drew the next ones, unseen: a stall longer than this is the program's, which skipped them.
    // Beside a Qt build on both cores (load 4), Xvfb and sway kept a state on screen 163 ms at
    // most in six runs, 63 ms past its time; the bound allows eight times that.
    constexpr qint64 MaxStallMs = 500;

    // The watch's start stands for a read of the state before From, its end for a read of what
    // comes after the last state.
    std::vector<CounterRead> reads;
    reads.reserve(Reads.size() + 2);
    reads.push_back({ 0, QString() });
    reads.insert(reads.end(), Reads.begin(), Reads.end());
    reads.push_back({ EndMs, QString() });

    CounterWatch watch;
    watch.Reads = int(Reads.size());
    watch.Ms = EndMs;
    watch.Ended = Ended;
    // Where each state seen was first and last read. A state counts once read twice in a row: a
    // read between the drawing of the tens and of the units digit catches a moment that lasts
    // microseconds, never twice.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 2; i + 1 < reads.size(); ++i) {
        const QString &shown = reads[i].Shown;
        const bool confirmed = shown == reads[i - 1].Shown && IsShownState(shown);
        if (confirmed && (watch.Seen.isEmpty() || watch.Seen.last() != shown)) {
            watch.Seen << shown;
            spans.emplace_back(i - 1, i);
        } else if (!watch.Seen.isEmpty() && shown == watch.Seen.last()) {
            spans.back().second = i;
        }
    }
    for (const auto &[first, last] : spans)
        watch.LongestShownMs = std::max(watch.LongestShownMs, reads[last].At - reads[first].At);
    for (std::size_t j = 0; j + 1 < reads.size(); ++j) {
        watch.LongestBlindMs = std::max(watch.LongestBlindMs,
                                        reads[std::min(j + 2, reads.size() - 1)].At - reads[j].At);
    }

    // The states First to Last, between two seen ones (or before the first, or after the last of
    // a program that ended): Since is the earliest the state before them can have come, the read
    // before its first one (after a moment the watcher was blind, it may have come early in that
    // moment and stayed for the time of those states too), Until the latest it can have been
    // seen on screen, After and Before the reads around them. After the last state of a program
    // that ended, the state before them stayed until its last read at most: the window went with
    // the program, and a desktop that stalled there kept it on screen, or nothing at all.
    const auto judge = [&](int First, int Last, qint64 Since, qint64 Until, std::size_t After,
                           std::size_t Before) {
        if (First > Last)
            return;
        // A state shown between two reads lies between them; unseen, it had at most one read.
        // Where the watcher could not read twice in a state's time, states may have come and
        // gone unseen: as many as fit there, counted generously (the windows overlap). More
        // states than that were skipped, however blind the watcher was for a moment among them.
        qint64 blind = 0;
        qint64 fit = 0;
        for (std::size_t j = After; j < Before; ++j) {
            const qint64 window = reads[std::min(j + 2, Before)].At - reads[j].At;
            blind = std::max(blind, window);
            fit += window / (StateMs - SlackMs);
        }
        // A desktop that stalls shows the states drawn meanwhile late, or not at all: the
        // state before them then stays on screen for the time of those too.
        const qint64 needed = ((Last - First + 2) * StateMs) - SlackMs;
        const auto name = [](int State) {
            return QStringLiteral("%1").arg(State, 2, 10, QLatin1Char('0'));
        };
        if (blind >= StateMs - SlackMs && Last - First + 1 <= fit) {
            for (int state = First; state <= Last; ++state)
                watch.Unwatched << name(state);
            watch.LongestUnwatchedRun = std::max(watch.LongestUnwatchedRun, Last - First + 1);
            return;
        }
        if (Until - Since >= needed && (Last - First + 1) * StateMs <= MaxStallMs)
            return;
        for (int state = First; state <= Last; ++state)
            watch.Missed << name(state);
        QStringList around;
        for (std::size_t j = After; j <= Before; ++j)
            around << QStringLiteral("%1 at %2").arg(reads[j].Shown).arg(reads[j].At);
        watch.MissedReads << around.join(QLatin1String(", "));
    };
    if (!watch.Seen.isEmpty()) {
        // A watch from 0 0 begins with the run, whose first wait shows the background from then
        // on. Any other From was seen before the watch began, and may have been on screen for
        // most of its time by then: the states after it are judged.
        if (From == QLatin1String("00")) {
            judge(0, watch.Seen.first().toInt() - 1, 0, reads[spans.front().first].At, 0,
                  spans.front().first);
        } else if (!From.isEmpty()) {
            judge(From.toInt() + 1, watch.Seen.first().toInt() - 1, FromSinceMs.value_or(-StateMs),
                  reads[spans.front().first].At, 0, spans.front().first);
        } else if (reads[spans.front().first + 1].At
                   > (CounterWatch::MaxUnwatchedRun + 1) * StateMs + SlackMs) {
            // Without a first state, what came before the first one seen is not judged; but a
            // watch that took longer than a few states to see one did not watch its start.
            watch.Unwatched << QStringLiteral("start");
            watch.LongestUnwatchedRun
                = std::max(watch.LongestUnwatchedRun, CounterWatch::MaxUnwatchedRun + 1);
        }
        // The earliest the state seen K-th can have come: the read before its first one, or
        // sooner where the few states before it kept the run's rhythm and it reached the screen
        // late. A desktop late with a state or two that then catches up, showing one of them
        // for a moment, is excused so; a program that cut a state's time short is not, as the
        // states before it show where the run should be.
        const auto since = [&](std::size_t K) {
            qint64 earliest = reads[spans[K].first - 1].At;
            for (std::size_t j = K; j-- > 0;) {
                const qint64 between
                    = watch.Seen[qsizetype(K)].toInt() - watch.Seen[qsizetype(j)].toInt();
                if (between * StateMs > MaxStallMs)
                    break;
                earliest = std::min(earliest, reads[spans[j].first - 1].At + (between * StateMs));
            }
            return earliest;
        };
        for (std::size_t k = 1; k < spans.size(); ++k) {
            judge(watch.Seen[qsizetype(k) - 1].toInt() + 1, watch.Seen[qsizetype(k)].toInt() - 1,
                  since(k - 1), reads[spans[k].first].At, spans[k - 1].second, spans[k].first);
        }
        if (Ended) {
            judge(watch.Seen.last().toInt() + 1, 98, since(spans.size() - 1),
                  reads[spans.back().second].At, spans.back().second, reads.size() - 1);
        }
    }
    if (Ended && !watch.Seen.isEmpty())
        watch.EndedAt = watch.Seen.last();
    return watch;
}

namespace {

// "50" as the window shows it: "5 0".
QString Spaced(const QString &State)
{
    return State.size() == 2 ? State.left(1) + QLatin1Char(' ') + State.right(1) : State;
}

} // namespace

QString CounterWatch::Trace() const
{
    QString ending;
    if (Ended) {
        ending = EndedAt.isEmpty()
            ? QStringLiteral("the program ended before any state; ")
            : QStringLiteral("the program ended at %1; ").arg(Spaced(EndedAt));
    }
    return ending
        + (Watched() ? QString()
                     : QStringLiteral("NOT WATCHED: the watcher read too seldom to judge; "))
        + QStringLiteral("seen %1; missed %2; unwatched %3; %4 reads in %5 ms (%6 a second), "
                         "longest blind %7 ms, longest shown %8 ms")
              .arg(Seen.join(QLatin1Char(' ')),
                   Missed.isEmpty() ? QStringLiteral("none") : Missed.join(QLatin1Char(' ')),
                   Unwatched.isEmpty() ? QStringLiteral("none") : Unwatched.join(QLatin1Char(' ')))
              .arg(Reads)
              .arg(Ms)
              .arg(Ms > 0 ? qint64(Reads) * 1000 / Ms : 0)
              .arg(LongestBlindMs)
              .arg(LongestShownMs)
        + (MissedReads.isEmpty() ? QString()
                                 : QStringLiteral("; the reads around what was missed: ")
                   + MissedReads.join(QLatin1String("; ")));
}

bool CounterWatch::Watched() const
{
    return !Seen.isEmpty() && Unwatched.size() <= MaxUnwatched
        && LongestUnwatchedRun <= MaxUnwatchedRun;
}

bool CounterWatch::CountedToNineNine(bool EndingAfterRun) const
{
    if (!Watched() || !Missed.isEmpty() || !Ascending(Seen))
        return false;
    if (!Ended)
        return Seen.last() == QLatin1String("99");
    // The states after the last one seen, up to 9 8, were judged: none missed, so the watcher
    // could not read there, or the desktop stalled, as anywhere else in the run.
    return EndingAfterRun;
}

bool IsShownState(const QString &Shown)
{
    return Shown.size() == 2 && Shown[0].isDigit() && Shown[1].isDigit();
}

bool Ascending(const QStringList &States)
{
    for (qsizetype i = 1; i < States.size(); ++i) {
        if (States[i].toInt() <= States[i - 1].toInt())
            return false;
    }
    return true;
}

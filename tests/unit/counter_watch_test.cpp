// How a watch of the counter is judged from what it read and when: the verdict that decides every
// counting check on a real desktop, here on made-up screens and read schedules.

#include "counter_watch.h"
#include "expected_window.h"

#include <QTest>

namespace {

// What the screen shows: each state for its time in ms, one after the other from the watch's
// start.
using Screen = std::vector<std::pair<QString, qint64>>;

// A run from First to Last, each state for StateMs.
Screen Run(int First, int Last, qint64 StateMs = ExpectedWindow::ShortestStepMs)
{
    Screen screen;
    for (int state = First; state <= Last; ++state)
        screen.emplace_back(QStringLiteral("%1").arg(state, 2, 10, QLatin1Char('0')), StateMs);
    return screen;
}

Screen Changed(Screen S, const QString &State, qint64 Ms)
{
    for (auto &[shown, ms] : S) {
        if (shown == State)
            ms = Ms;
    }
    return S;
}

QString At(const Screen &S, qint64 Ms)
{
    for (const auto &[shown, ms] : S) {
        if (Ms < ms)
            return shown;
        Ms -= ms;
    }
    return S.empty() ? QStringLiteral("  ") : S.back().first;
}

qint64 Length(const Screen &S)
{
    qint64 total = 0;
    for (const auto &[shown, ms] : S)
        total += ms;
    return total;
}

// A run from 0 0 to Last, and then the window gone with the program.
Screen EndedAt(int Last)
{
    Screen screen = Run(0, Last);
    screen.emplace_back(QStringLiteral("??"), 1000);
    return screen;
}
// Reads the screen every PeriodMs from 5 ms on until Until, except from BlindFrom to BlindTo.
std::vector<CounterRead> Watch(const Screen &S, qint64 Until, qint64 PeriodMs = 20,
                               qint64 BlindFrom = -1, qint64 BlindTo = -1)
{
    std::vector<CounterRead> reads;
    for (qint64 t = 5; t < Until; t += PeriodMs) {
        if (t < BlindFrom || t >= BlindTo)
            reads.push_back({ t, At(S, t) });
    }
    return reads;
}

QStringList States(const char *Text)
{
    return QString::fromLatin1(Text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList States(int First, int Last)
{
    QStringList states;
    for (const auto &[shown, ms] : Run(First, Last))
        states << shown;
    return states;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<CounterRead>)

class CounterWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void aWatchIsJudged_data()
    {
        QTest::addColumn<std::vector<CounterRead>>("reads");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("firstSeen");
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QStringList>("missed");
        QTest::addColumn<bool>("counted"); // from the first state to 9 9, none missed
        QTest::addColumn<bool>("watched"); // read often enough to judge

        const Screen clean = Run(0, 99);
        const qint64 end = Length(clean) + 200;
        QTest::newRow("a clean run") << Watch(clean, end) << false << "00"
                                     << "00"
                                     << "99" << QStringList() << true << true;
        QTest::newRow("a clean run read slowly: a read every 45 ms")
            << Watch(clean, end, 45) << false << "00"
            << "00"
            << "99" << QStringList() << true << true;

        Screen skipped = Run(0, 99);
        skipped.erase(skipped.begin() + 37);
        QTest::newRow("a state skipped") << Watch(skipped, end) << false << "00"
                                         << "00"
                                         << "99" << States("37") << false << true;
        QTest::newRow("a state shown for 15 ms")
            << Watch(Changed(clean, QStringLiteral("37"), 15), end) << false << "00"
            << "00"
            << "99" << States("37") << false << true;
        QTest::newRow("three states shown for 15 ms each") << Watch(
            Changed(Changed(Changed(clean, QStringLiteral("50"), 15), QStringLiteral("51"), 15),
                    QStringLiteral("52"), 15),
            end) << false << "00"
                                                           << "00"
                                                           << "99" << States("50 51 52") << false
                                                           << true;

        // The watcher itself could not read for 250 ms (a loaded machine): what it did not see
        // is not the program's fault.
        QTest::newRow("a watcher blind for 250 ms")
            << Watch(clean, end, 20, 3600, 3850) << false << "00"
            << "00"
            << "99" << QStringList() << true << true;
        // A watcher too slow to see the states sees nothing and judges nothing: the run is not
        // counted, whatever it showed.
        QTest::newRow("a watcher that reads once in 80 ms")
            << Watch(skipped, end, 80) << false << "00"
            << "00"
            << "99" << QStringList() << false << false;
        Screen thirtyToSeventyGone = Run(0, 99);
        thirtyToSeventyGone.erase(thirtyToSeventyGone.begin() + 30,
                                  thirtyToSeventyGone.begin() + 71);
        QTest::newRow("a watcher that reads every 120 ms, of a run that skipped 3 0 to 7 0")
            << Watch(thirtyToSeventyGone, end, 120) << false << "00"
            << "99"
            << "99" << QStringList() << false << false;
        QTest::newRow("the same watch, with no first state given")
            << Watch(thirtyToSeventyGone, end, 120) << false << ""
            << "99"
            << "99" << QStringList() << false << false;

        // The desktop showed 3 6 for the time of 3 6 to 4 0; 3 7 to 4 0 were drawn meanwhile
        // and never reached the screen.
        Screen stalled = Changed(clean, QStringLiteral("36"), 505);
        stalled.erase(stalled.begin() + 37, stalled.begin() + 41);
        QTest::newRow("a desktop that stalled for four states")
            << Watch(stalled, end) << false << "00"
            << "00"
            << "99" << QStringList() << true << true;
        // The watcher could not read while 1 8, 1 9 and the start of 2 0 were shown, and the
        // desktop caught up meanwhile by showing 2 1 for a moment: 2 0 may have been there since
        // early in that time, for 2 1's too.
        const Screen caughtUp
            = Changed(Changed(clean, QStringLiteral("20"), 130), QStringLiteral("21"), 3);
        QTest::newRow("a desktop that caught up while the watcher was blind")
            << Watch(caughtUp, end, 7, 1800, 2080) << false << "00"
            << "00"
            << "99" << QStringList() << true << true;
        // The desktop showed 6 1 50 ms late and 6 2 95 ms late, then 6 3 on time: 6 2 was there
        // for a moment, read once, while 6 0 kept the run's rhythm.
        const Screen lateThenCaughtUp
            = Changed(Changed(Changed(clean, QStringLiteral("60"), 151), QStringLiteral("61"), 145),
                      QStringLiteral("62"), 6);
        QTest::newRow("a desktop late with two states that then caught up")
            << Watch(lateThenCaughtUp, end, 7) << false << "00"
            << "00"
            << "99" << QStringList() << true << true;
        // 6 1 as late, but 6 2 cut to a moment by the program: 6 3 came a state's time early.
        const Screen lateAndCut
            = Changed(Changed(Changed(clean, QStringLiteral("60"), 151), QStringLiteral("61"), 51),
                      QStringLiteral("62"), 6);
        QTest::newRow("a state shown for a moment after one shown late")
            << Watch(lateAndCut, end, 7) << false << "00"
            << "00"
            << "99" << States("62") << false << true;
        // A stall is excused for as long as a desktop stalls, no longer: a run that froze on 2 9
        // for the time of 2 9 to 7 0 (over 4 s) and went on at 7 1 skipped 3 0 to 7 0.
        Screen frozen
            = Changed(clean, QStringLiteral("29"), qint64(42) * ExpectedWindow::ShortestStepMs);
        frozen.erase(frozen.begin() + 30, frozen.begin() + 71);
        QTest::newRow("a run that froze for 4 s, read every 5 ms")
            << Watch(frozen, end, 5) << false << "00"
            << "00"
            << "99" << States(30, 70) << false << true;
        // The watcher blind for 180 ms as the run went on at 7 1 (a desktop busy with what the
        // program drew at once): a state or two may hide there, not forty-one.
        QTest::newRow("the same run, the watcher blind for 180 ms as it went on")
            << Watch(frozen, end, 5, 7080, 7260) << false << "00"
            << "00"
            << "99" << States(30, 70) << false << true;
        // The same states gone, but 3 6 shown for no longer than its own time: skipped.
        Screen gone = Run(0, 99);
        gone.erase(gone.begin() + 37, gone.begin() + 41);
        QTest::newRow("four states skipped") << Watch(gone, end) << false << "00"
                                             << "00"
                                             << "99" << States("37 38 39 40") << false << true;

        // A read between the tens and the units digit: one read of a state never drawn whole.
        std::vector<CounterRead> torn = Watch(clean, end);
        torn[200] = { torn[200].At, QStringLiteral("2?") };
        QTest::newRow("a read caught between the digits") << torn << false << "00"
                                                          << "00"
                                                          << "99" << QStringList() << true << true;

        // A program that ends takes its last state away at once: 9 9 need not be seen, but
        // everything before it must.
        const Screen ninetyEight = EndedAt(98);
        QTest::newRow("a program that ended at 9 8")
            << Watch(ninetyEight, Length(Run(0, 98)) + 2) << true << "00"
            << "00"
            << "98" << QStringList() << true << true;
        const Screen ninetyFive = EndedAt(95);
        QTest::newRow("a program that ended at 9 5")
            << Watch(ninetyFive, Length(Run(0, 95)) + 2) << true << "00"
            << "00"
            << "95" << States("96 97 98") << false << true;
        // A program that quits when asked to close during a run, instead of counting on.
        const Screen fifty = EndedAt(50);
        QTest::newRow("a program that ended at 5 0")
            << Watch(fifty, Length(Run(0, 50)) + 2) << true << "00"
            << "00"
            << "50" << States(51, 98) << false << true;
        // The window goes with the program: the states after the last one seen are missed
        // however long the watch looked at where the window was.
        const Screen ninetySeven = EndedAt(97);
        QTest::newRow("a program that ended at 9 7, watched long after")
            << Watch(ninetySeven, Length(Run(0, 97)) + 800) << true << "00"
            << "00"
            << "97" << States("98") << false << true;
        // A desktop that stalled on 9 7 until the window went: 9 8 was drawn and waited for, as
        // 9 7's time on screen shows, but never reached it.
        const Screen stalledToTheEnd = Changed(EndedAt(97), QStringLiteral("97"), 202);
        QTest::newRow("a program that ended after 9 9, the desktop stalled on 9 7")
            << Watch(stalledToTheEnd, Length(Run(0, 97)) + 200) << true << "00"
            << "00"
            << "97" << QStringList() << true << true;
        // Blind from 9 7 to the end (a loaded machine), the watcher cannot tell: as anywhere in
        // the run, what it could not watch is not the program's fault.
        const Screen ninetyNine = EndedAt(99);
        QTest::newRow("a program that ended after 9 9, the watcher blind from 9 7 on")
            << Watch(ninetyNine, Length(Run(0, 99)) + 500, 20,
                     (97 * ExpectedWindow::ShortestStepMs) + 60, Length(Run(0, 99)) + 50)
            << true << "00"
            << "00"
            << "97" << QStringList() << true << true;
        QTest::newRow("a program still running at 9 5 when the watch timed out")
            << Watch(ninetyFive, Length(Run(0, 95)) + 2) << false << "00"
            << "00"
            << "95" << QStringList() << false << true;

        // The watch begins as the run starts: the states before the first seen are judged from
        // the first the run could show.
        const Screen late
            = Changed(Changed(clean, QStringLiteral("00"), 10), QStringLiteral("01"), 10);
        QTest::newRow("the first two states never shown")
            << Watch(late, end) << false << "00"
            << "02"
            << "99" << States("00 01") << false << true;
        // The run's first wait shows the background; a run that begins with 0 1 skipped 0 0.
        Screen fromOne = Run(1, 99);
        fromOne.insert(fromOne.begin(), { QStringLiteral("  "), ExpectedWindow::ShortestStepMs });
        QTest::newRow("a run that skipped its first state")
            << Watch(fromOne, end) << false << "00"
            << "01"
            << "99" << States("00") << false << true;
        QTest::newRow("the first two states, with no first state given")
            << Watch(late, end) << false << ""
            << "02"
            << "99" << QStringList() << true << true;
        const Screen midway = Run(20, 99);
        QTest::newRow("a watch that begins at 2 0") << Watch(midway, end) << false << "20"
                                                    << "20"
                                                    << "99" << QStringList() << true << true;
        // 2 0, seen before the watch began, goes before the watch reads it twice; and then a
        // state after it skipped.
        const Screen midwayLate = Changed(midway, QStringLiteral("20"), 10);
        QTest::newRow("a watch that begins as 2 0 goes")
            << Watch(midwayLate, end, 14) << false << "20"
            << "21"
            << "99" << QStringList() << true << true;
        Screen midwaySkipped = midwayLate;
        midwaySkipped.erase(midwaySkipped.begin() + 1);
        QTest::newRow("a watch that begins as 2 0 goes, 2 1 skipped")
            << Watch(midwaySkipped, end, 14) << false << "20"
            << "22"
            << "99" << States("21") << false << true;
    }

    void aWatchIsJudged()
    {
        QFETCH(std::vector<CounterRead>, reads);
        QFETCH(bool, ended);
        QFETCH(QString, from);
        QFETCH(QString, firstSeen);
        QFETCH(QString, lastSeen);
        QFETCH(QStringList, missed);
        QFETCH(bool, counted);
        QFETCH(bool, watched);

        const qint64 end = reads.back().At + 1;
        const CounterWatch watch = JudgeCounterWatch(reads, end, ended, from);
        const QString trace = watch.Trace();
        QVERIFY2(!watch.Seen.isEmpty(), qPrintable(trace));
        QCOMPARE(watch.Seen.first(), firstSeen);
        QCOMPARE(watch.Seen.last(), lastSeen);
        QVERIFY2(Ascending(watch.Seen), qPrintable(trace));
        QCOMPARE(watch.Missed, missed);
        QCOMPARE(watch.Reads, int(reads.size()));
        QCOMPARE(watch.Watched(), watched);
        QCOMPARE(watch.CountedToNineNine(ended), counted);
        // A watch that the program's end cut short says so first, with the last state seen.
        QCOMPARE(watch.Ended, ended);
        QCOMPARE(watch.EndedAt, ended ? lastSeen : QString());
        QCOMPARE(trace.startsWith(QStringLiteral("the program ended at %1 %2;")
                                      .arg(lastSeen.front())
                                      .arg(lastSeen.back())),
                 ended);
    }

    // A watch from 2 0, which the wait before it saw come at FromSinceMs: the click that began the
    // watch repainted the window (no digits until 2 2), so 2 1 was on screen only before the
    // watch, in the time that 2 0's coming leaves it.
    void aWatchFromAStateSeenBeforeIsJudgedFromWhenItCame_data()
    {
        QTest::addColumn<qint64>("fromSinceMs");
        QTest::addColumn<QStringList>("missed");
        QTest::newRow("2 0 came 150 ms before: 2 1 had its time") << qint64(-150) << QStringList();
        QTest::newRow("2 0 came 60 ms before: no time for 2 1") << qint64(-60) << States("21");
    }

    void aWatchFromAStateSeenBeforeIsJudgedFromWhenItCame()
    {
        QFETCH(qint64, fromSinceMs);
        QFETCH(QStringList, missed);
        Screen screen = Run(22, 99);
        screen.insert(screen.begin(), { QStringLiteral("  "), 50 });
        const auto reads = Watch(screen, Length(screen) + 200);
        const CounterWatch watch = JudgeCounterWatch(reads, reads.back().At + 1, false,
                                                     QStringLiteral("20"), fromSinceMs);
        QCOMPARE(watch.Missed, missed);
        QCOMPARE(watch.Seen.first(), QStringLiteral("22"));
    }

    void aWatchThatReadNothingSeesNothing()
    {
        const CounterWatch watch = JudgeCounterWatch({}, 30000, false, QStringLiteral("00"));
        QVERIFY(watch.Seen.isEmpty());
        QVERIFY(watch.Missed.isEmpty());
        QCOMPARE(watch.LongestBlindMs, 30000);
    }

    void theLongestBlindTimeIsTheLongestWithoutTwoReads()
    {
        const std::vector<CounterRead> reads {
            { 10, "00" }, { 20, "00" }, { 300, "03" }, { 310, "03" }, { 320, "03" }
        };
        const CounterWatch watch = JudgeCounterWatch(reads, 330, false);
        // From the read at 20 ms, the second read after it comes at 310 ms.
        QCOMPARE(watch.LongestBlindMs, 290);
        QCOMPARE(watch.Seen, States("00 03"));
        QVERIFY(watch.Missed.isEmpty()); // one read in 280 ms could not confirm a state
    }
};

QTEST_GUILESS_MAIN(CounterWatchTest)
#include "counter_watch_test.moc"

// Faults a user can provoke in the real window: a storm of Start clicks, closing at random moments
// of nested runs, an error in a handler, and a run across the wrap of the 32-bit tick. Test builds
// of the program replace its tick source (faster, or just below the wrap) or add a failing
// handler; everything else is the shipped program.

#include "real_window_main.h"
#include "running_program.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

class StressTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XSession> Session;

private slots:
    void initTestCase()
    {
        Session = std::make_unique<XSession>();
        QVERIFY2(Session->Error.isEmpty(), qPrintable(Session->Error));
    }

    void cleanupTestCase() { Session.reset(); }

    void aStormOfStartClicksIsHarmless()
    {
        RunningProgram program(*Session, QStringLiteral(ZIRBOLAT_FAST));
        QVERIFY2(program.IsReady(), qPrintable(program.Describe()));
        const qint64 pid = program.Process().processId();
        program.ClickStart();
        QVERIFY(program.WaitUntilShown(QStringLiteral("99"), 10000));
        QVERIFY(WaitUntilIdle(pid, 10000));
        const long long residentBefore = StatusKiB(pid, "VmRSS");
        const long long stackBefore = StatusKiB(pid, "VmStk");

        program.ClickStart();
        for (int i = 0; i < 500; ++i)
            program.ClickStart();
        // Nested runs beyond the bound are refused, so the storm ends within a bounded number
        // of runs of 0.2 s each: then the display rests at 9 9 and the program idles.
        QVERIFY(WaitUntil(
            [&] { return program.Shown() == QLatin1String("99") && WaitUntilIdle(pid, 1000); },
            60000));

        const long long residentAfter = StatusKiB(pid, "VmRSS");
        const long long stackAfter = StatusKiB(pid, "VmStk");
        qInfo("resident %lld -> %lld KiB, stack %lld -> %lld KiB", residentBefore, residentAfter,
              stackBefore, stackAfter);
        QVERIFY2(
            residentAfter - residentBefore <= 1024,
            qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(residentBefore).arg(residentAfter)));
        // The deepest nesting stays within a quarter of the 1 MiB that Windows gives a stack.
        QVERIFY2(
            stackAfter - stackBefore < 256,
            qPrintable(QStringLiteral("stack %1 KiB -> %2 KiB").arg(stackBefore).arg(stackAfter)));

        // The window still repaints and its buttons still answer.
        Session->Resize(program.Id(), { 440, 330 });
        QTRY_COMPARE_WITH_TIMEOUT(program.Shown(), QStringLiteral("  "), 10000);
        program.ClickStart();
        QVERIFY(program.WaitUntilShown(QStringLiteral("99"), 10000));
        program.ClickCloseButton();
        QVERIFY2(program.EndedWithZero(10000), qPrintable(program.Describe()));
    }

    void closingAtRandomMomentsOfNestedRunsEndsTheProgramAfterThem()
    {
        const quint32 seed = qEnvironmentVariableIsSet("ZIRBOLAT_SEED")
            ? quint32(qEnvironmentVariableIntValue("ZIRBOLAT_SEED"))
            : QRandomGenerator::global()->generate();
        qInfo("seed %u (set ZIRBOLAT_SEED to repeat)", seed);
        QRandomGenerator random(seed);
        for (int trial = 0; trial < 3; ++trial) {
            RunningProgram program(*Session, QStringLiteral(ZIRBOLAT_FAST));
            QVERIFY2(program.IsReady(), qPrintable(program.Describe()));
            QElapsedTimer clock;
            clock.start();
            program.ClickStart();
            const int extraClicks = random.bounded(3);
            for (int i = 0; i < extraClicks; ++i) {
                QThread::msleep(random.bounded(100));
                program.ClickStart();
            }
            QThread::msleep(random.bounded(150));
            Session->Click(program.CloseBox());
            QVERIFY2(program.EndedWithZero(30000), qPrintable(program.Describe()));
            // Not before the first run (100 waits of 2 ms each on this clock) has ended.
            QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
        }
    }

    void anErrorInAHandlerShowsTheErrorBox_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("end the program") << false;
    }

    void anErrorInAHandlerShowsTheErrorBox()
    {
        QFETCH(bool, goOn);
        RunningProgram program(*Session, QStringLiteral(ZIRBOLAT_FAULTY));
        QVERIFY2(program.IsReady(), qPrintable(program.Describe()));
        program.ClickStart();
        QVERIFY(program.WaitUntilShown(QStringLiteral("10"), 10000));
        Session->Key("F9");
        QVERIFY(Session->FindWindow(program.Process().processId(),
                                    QStringLiteral("Zirbolat – Error"), 10000));

        // The open box holds the run: the program waits for input, idle, where a running wait
        // would keep a processor busy.
        QVERIFY(WaitUntilIdle(program.Process().processId(), 10000));

        if (goOn) {
            Session->Key("Return");
            QVERIFY(program.WaitUntilShown(QStringLiteral("99"), 30000));
            Session->RequestClose(program.Id());
        } else {
            Session->Key("a", "Alt_L");
        }
        QVERIFY2(program.EndedWithZero(10000), qPrintable(program.Describe()));
    }

    void aRunAcrossTheWrapOfTheTickKeepsItsPace()
    {
        RunningProgram program(*Session, QStringLiteral(ZIRBOLAT_NEAR_WRAP));
        QVERIFY2(program.IsReady(), qPrintable(program.Describe()));
        program.ClickStart();
        QElapsedTimer clock;
        clock.start();
        const CounterWatch watch = program.WatchUntilNineNine(30000, QStringLiteral("00"));
        const QString trace = watch.Trace();
        QVERIFY2(!watch.Seen.isEmpty() && watch.Seen.last() == QLatin1String("99")
                     && Ascending(watch.Seen) && watch.Missed.isEmpty(),
                 qPrintable(trace));
        // The tick wraps 3 s into the run; every wait still lasts over 100 ms.
        QVERIFY2(clock.elapsed() >= 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

REAL_WINDOW_TEST_MAIN(StressTest)
#include "stress_test.moc"

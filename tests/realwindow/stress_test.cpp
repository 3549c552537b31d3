// Faults a user can provoke in the real window: a storm of Start clicks, closing at random moments
// of nested runs, an error in a handler, and a run across the wrap of the 32-bit tick. Test builds
// of the program replace its tick source (faster, or just below the wrap) or add a failing
// handler; everything else is the shipped program.

#include "expected_window.h"
#include "real_window_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

class StressTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealWindowFixture> Fixture;
    XSession *Session = nullptr;

    // A test build of the program: the same sources with another tick source or handler.
    std::unique_ptr<RunningProgram> Launch(const char *TestBuild) const
    {
        return Fixture->Launch(Command { QString::fromLocal8Bit(TestBuild), {}, {} });
    }

private slots:
    void initTestCase()
    {
        // The close box and the error box are the window manager's and the X server's.
        Fixture = std::make_unique<RealWindowFixture>(RealWindowFixture::Needs::XServer);
        QVERIFY2(Fixture->Error.isEmpty(), qPrintable(Fixture->Error));
        Session = Fixture->X;
    }

    void cleanupTestCase() { Fixture.reset(); }

    void aStormOfStartClicksIsHarmless()
    {
        const auto launched = Launch(ZirbolatFast);
        RunningProgram &program = *launched;
        QVERIFY_READY(program);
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
        QVERIFY2(
            program.WhileRunning(
                [&] { return program.Shown() == QLatin1String("99") && WaitUntilIdle(pid, 1000); },
                60000),
            qPrintable(program.Describe()));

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
            const auto launched = Launch(ZirbolatFast);
            RunningProgram &program = *launched;
            QVERIFY_READY(program);
            QElapsedTimer clock;
            clock.start();
            program.ClickStart();
            // All within the first half of the first run (100 waits of 2 ms each on this clock),
            // so that only a program that waits for its runs can end 200 ms after the click.
            const int extraClicks = random.bounded(3);
            for (int i = 0; i < extraClicks; ++i) {
                QThread::msleep(random.bounded(30));
                program.ClickStart();
            }
            QThread::msleep(random.bounded(40));
            Session->Click(program.CloseBox());
            QVERIFY2(program.EndedWithZero(30000), qPrintable(program.Describe()));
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
        const auto launched = Launch(ZirbolatFaulty);
        RunningProgram &program = *launched;
        QVERIFY_READY(program);
        program.ClickStart();
        QVERIFY(!program.WaitUntilReached(QStringLiteral("10"), 10000).isEmpty());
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
        const auto launched = Launch(ZirbolatNearWrap);
        RunningProgram &program = *launched;
        QVERIFY_READY(program);
        program.ClickStart();
        QElapsedTimer clock;
        clock.start();
        const CounterWatch watch = program.WatchUntilNineNine(30000, QStringLiteral("00"));
        QVERIFY2(watch.CountedToNineNine(), qPrintable(watch.Trace()));
        // The tick wraps 3 s into the run; every wait still lasts over a step.
        QVERIFY2(clock.elapsed() >= ExpectedWindow::ShortestRunMs,
                 qPrintable(QString::number(clock.elapsed())));
    }
};

REAL_WINDOW_TEST_MAIN(StressTest)
#include "stress_test.moc"

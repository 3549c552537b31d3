// The built program in a real window: a private X server with a window manager, synthetic input
// through XTest, pixels read back from the server.

#include "expected_window.h"
#include "real_window_main.h"
#include "running_program.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <functional>

class RealWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XSession> Session;

    std::unique_ptr<RunningProgram> Launch()
    {
        return std::make_unique<RunningProgram>(*Session, QStringLiteral(ZIRBOLAT_EXECUTABLE));
    }

private slots:
    void initTestCase()
    {
        Session = std::make_unique<XSession>();
        QVERIFY2(Session->Error.isEmpty(), qPrintable(Session->Error));
    }

    void cleanupTestCase() { Session.reset(); }

    void theWindowIsPlacedAndSizedAsDesigned()
    {
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        QCOMPARE(Session->FrameRect(program->Id()).topLeft(), ExpectedWindow::Position);
        QCOMPARE(Session->ClientRect(program->Id()).size(), ExpectedWindow::ClientSize);
        QCOMPARE(program->Shown(), QStringLiteral("  "));
    }

    void startCountsToNineNineAndARepaintClearsTheDigits()
    {
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        program->ClickStart();
        QElapsedTimer clock;
        clock.start();
        const QStringList seen = program->WatchUntilNineNine(30000);
        const qint64 runLength = clock.elapsed();
        // Red digits in order, ending at 9 9, after at least 100 waits of over 100 ms.
        const QString trace = seen.join(QLatin1Char(' '));
        QVERIFY2(seen.size() > 50 && seen.last() == QLatin1String("99"), qPrintable(trace));
        QVERIFY2(Ascending(seen), qPrintable(trace));
        QVERIFY2(runLength >= 10000, qPrintable(QString::number(runLength)));

        // The digits stay until the window is repainted; then only the background is there.
        QVERIFY(WaitUntilIdle(program->Process().processId(), 10000));
        QCOMPARE(program->Shown(), QStringLiteral("99"));
        Session->Resize(program->Id(), { 500, 360 });
        QTRY_COMPARE_WITH_TIMEOUT(Session->ClientRect(program->Id()).size(), QSize(500, 360),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(program->Shown(), QStringLiteral("  "), 10000);
    }

    void aMinimisedWindowKeepsCountingAndShowsTheNextState()
    {
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        program->ClickStart();
        QVERIFY(program->WaitUntilShown(QStringLiteral("20"), 10000));
        Session->Minimise(program->Id());
        QTRY_VERIFY_WITH_TIMEOUT(!Session->IsMapped(program->Id()), 10000);
        // Minimised, the run goes on: its wait keeps the processor busy for over a second.
        const qint64 pid = program->Process().processId();
        const long long busyFrom = CpuTicks(pid);
        QTRY_VERIFY_WITH_TIMEOUT(CpuTicks(pid) - busyFrom >= 100, 20000);
        Session->Restore(program->Id());
        QTRY_VERIFY_WITH_TIMEOUT(Session->IsMapped(program->Id()), 10000);
        // Restored, the window shows the next state the run draws, moved on by the time spent
        // minimised.
        QString shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = program->Shown())[0].isDigit() && shown[1].isDigit(),
                                 10000);
        QVERIFY2(shown.toInt() >= 30, qPrintable(shown));
        QVERIFY(program->WaitUntilShown(QStringLiteral("99"), 20000));
    }

    void anIdleCloseEndsTheProgramAtOnce_data()
    {
        using Close = std::function<void(const XSession &, const RunningProgram &)>;
        QTest::addColumn<Close>("close");
        QTest::newRow("the close box")
            << Close([](const XSession &s, const RunningProgram &p) { s.Click(p.CloseBox()); });
        QTest::newRow("Close in the window menu")
            << Close([](const XSession &s, const RunningProgram &) {
                   s.Key("space", "Alt_L");
                   QTRY_VERIFY_WITH_TIMEOUT(s.MenuShown(), 10000);
                   s.Key("c");
               });
        QTest::newRow("the Close button")
            << Close([](const XSession &, const RunningProgram &p) { p.ClickCloseButton(); });
        QTest::newRow("Space right after start")
            << Close([](const XSession &s, const RunningProgram &) { s.Key("space"); });
        QTest::newRow("Alt+C") << Close(
            [](const XSession &s, const RunningProgram &) { s.Key("c", "Alt_L"); });
        QTest::newRow("a close request from a taskbar")
            << Close([](const XSession &s, const RunningProgram &p) { s.RequestClose(p.Id()); });
    }

    void anIdleCloseEndsTheProgramAtOnce()
    {
        using Close = std::function<void(const XSession &, const RunningProgram &)>;
        QFETCH(Close, close);
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        close(*Session, *program);
        QVERIFY2(program->EndedWithZero(10000), qPrintable(program->Describe()));
    }

    void aCloseDuringARunLeavesTheWindowCountingUntilNineNine()
    {
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        program->ClickStart();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(program->WaitUntilShown(QStringLiteral("20"), 10000));
        Session->Click(program->CloseBox());

        // The window stays and keeps counting until 9 9; then the program ends with 0.
        const QStringList seen = program->WatchUntilNineNine(30000);
        QVERIFY2(program->EndedWithZero(10000), qPrintable(program->Describe()));
        const qint64 endedAfter = clock.elapsed();
        QVERIFY2(endedAfter >= 10000, qPrintable(QString::number(endedAfter)));
        const QString trace = seen.join(QLatin1Char(' '));
        // The last states may go by while the program ends.
        QVERIFY2(seen.size() > 40 && seen.last() >= QLatin1String("97") && Ascending(seen),
                 qPrintable(trace));
    }

    void anIdleProgramUsesNoProcessorTime()
    {
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        // Settled after start-up, it must stay idle for three seconds of measuring: a busy loop
        // would use some 300 ticks of 10 ms there; allow a little for the system.
        const qint64 pid = program->Process().processId();
        QVERIFY(WaitUntilIdle(pid, 10000));
        const long long before = CpuTicks(pid);
        QTest::qSleep(3000);
        const long long used = CpuTicks(pid) - before;
        QVERIFY2(before >= 0 && used <= 2, qPrintable(QStringLiteral("%1 ticks in 3 s").arg(used)));
    }

    void withoutADisplayItSaysSoAndEndsWithOne()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZIRBOLAT_EXECUTABLE));
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(message.count(QLatin1Char('\n')), 1);
        QVERIFY2(message.contains(QLatin1String("no display"))
                     && message.contains(QLatin1String("DISPLAY")),
                 qPrintable(message));
    }
};

REAL_WINDOW_TEST_MAIN(RealWindowTest)
#include "real_window_test.moc"

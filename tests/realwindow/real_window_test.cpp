// The built program in a real window: a private X server with a window manager, synthetic input
// through XTest, pixels read back from the server. With ZIRBOLAT_WINDOWS_ARCHIVE set, the same
// checks run against the Windows release, unpacked into an empty folder and started under Wine.

#include "expected_window.h"
#include "real_window_main.h"
#include "running_program.h"
#include "wine_prefix.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

class RealWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XSession> Session;
    Command Start { QStringLiteral(ZIRBOLAT_EXECUTABLE), {}, {} };
    QTemporaryDir Unpacked;
    std::unique_ptr<WinePrefix> Wine;

    std::unique_ptr<RunningProgram> Launch()
    {
        auto program = std::make_unique<RunningProgram>(*Session, Start);
        if (Wine && program->HasWindow()) {
            // Under Wine openbox does not activate a new window by itself: a click on the
            // window's background does, as the system would.
            program->ReadByShape();
            Session->Click(program->ClientPoint(ExpectedWindow::Background));
        }
        return program;
    }

private slots:
    void initTestCase()
    {
        Session = std::make_unique<XSession>();
        QVERIFY2(Session->Error.isEmpty(), qPrintable(Session->Error));
        const QString archive = qEnvironmentVariable("ZIRBOLAT_WINDOWS_ARCHIVE");
        if (archive.isEmpty())
            return;
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    { QStringLiteral("-q"), archive, QStringLiteral("-d"), Unpacked.path() });
        QVERIFY(unzip.waitForFinished(60000) && unzip.exitCode() == 0);
        Wine = std::make_unique<WinePrefix>(*Session);
        QVERIFY2(Wine->Error.isEmpty(), qPrintable(Wine->Error));
        Start = Wine->Run(Unpacked.filePath(QStringLiteral("zirbolat.exe")));
    }

    void cleanupTestCase()
    {
        Wine.reset();
        Session.reset();
    }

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

    // Covering the digits with another window and taking it away, or minimising and restoring
    // the window: the uncovered part shows the background, and during a run the next state
    // draws both digits again.
    void anExposeShowsTheBackgroundUntilTheNextState_data()
    {
        using Hide = std::function<void(const XSession &, const RunningProgram &, bool)>;
        QTest::addColumn<Hide>("hide");
        QTest::addColumn<bool>("duringRun");
        const Hide cover = [](const XSession &s, const RunningProgram &p, bool) {
            const XWindow over = s.Cover(
                QRect(p.ClientPoint(ExpectedWindow::Tens - QPoint(10, 10)), QSize(100, 70)));
            s.Uncover(over);
        };
        const Hide minimise = [](const XSession &s, const RunningProgram &p, bool duringRun) {
            s.Minimise(p.Id());
            QTRY_VERIFY_WITH_TIMEOUT(!s.IsMapped(p.Id()), 10000);
            if (duringRun) {
                // Minimised, the run goes on: its wait keeps the processor busy for over a second.
                const qint64 pid = p.Process().processId();
                const long long busyFrom = CpuTicks(pid);
                QTRY_VERIFY_WITH_TIMEOUT(CpuTicks(pid) - busyFrom >= 100, 20000);
            }
            s.Restore(p.Id());
            QTRY_VERIFY_WITH_TIMEOUT(s.IsMapped(p.Id()), 10000);
        };
        QTest::newRow("covered and uncovered after a run") << cover << false;
        QTest::newRow("minimised and restored after a run") << minimise << false;
        QTest::newRow("covered and uncovered during a run") << cover << true;
        QTest::newRow("minimised and restored during a run") << minimise << true;
    }

    void anExposeShowsTheBackgroundUntilTheNextState()
    {
        using Hide = std::function<void(const XSession &, const RunningProgram &, bool)>;
        QFETCH(Hide, hide);
        QFETCH(bool, duringRun);
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        const qint64 pid = program->Process().processId();
        program->ClickStart();
        const QString before = duringRun ? QStringLiteral("20") : QStringLiteral("99");
        QVERIFY(program->WaitUntilShown(before, 20000));
        if (!duringRun)
            QVERIFY(WaitUntilIdle(pid, 10000));
        const QImage window
            = Session->Grab(program->Id(), QRect(QPoint(), ExpectedWindow::ClientSize));

        hide(*Session, *program, duringRun);
        if (!QTest::currentTestFailed() && duringRun) {
            // The states after the expose show both digits, later than before it, up to 9 9.
            const QStringList seen = program->WatchUntilNineNine(30000);
            const QString trace = seen.join(QLatin1Char(' '));
            QVERIFY2(!seen.isEmpty() && seen.first().toInt() > before.toInt(), qPrintable(trace));
            QVERIFY2(seen.last() == QLatin1String("99") && Ascending(seen), qPrintable(trace));
        } else if (!QTest::currentTestFailed()) {
            // After a run the digits are gone for good; the rest of the window is as it was.
            QTRY_COMPARE_WITH_TIMEOUT(program->Shown(), QStringLiteral("  "), 10000);
            QVERIFY(WaitUntilIdle(pid, 10000));
            QCOMPARE(program->Shown(), QStringLiteral("  "));
            const auto withoutDigits = [&](QImage Image) {
                QPainter painter(&Image);
                for (const QPoint at : { ExpectedWindow::Tens, ExpectedWindow::Units })
                    painter.fillRect(QRect(at, QSize(30, 50)), Qt::black);
                return Image;
            };
            QCOMPARE(withoutDigits(
                         Session->Grab(program->Id(), QRect(QPoint(), ExpectedWindow::ClientSize))),
                     withoutDigits(window));
        }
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

    // Enter on the focused button clicks it, on the main keys and on the keypad alike: Close has
    // the focus at start, Tab moves it to Start.
    void enterClicksTheFocusedButton_data()
    {
        QTest::addColumn<bool>("onStart");
        QTest::addColumn<QByteArray>("key");
        for (const char *key : { "Return", "KP_Enter" }) {
            QTest::addRow("Close, %s", key) << false << QByteArray(key);
            QTest::addRow("Start, %s", key) << true << QByteArray(key);
        }
    }

    void enterClicksTheFocusedButton()
    {
        QFETCH(bool, onStart);
        QFETCH(QByteArray, key);
        const auto program = Launch();
        QVERIFY2(program->HasWindow(), qPrintable(program->Describe()));
        if (!onStart) {
            Session->Key(key.constData());
            QVERIFY2(program->EndedWithZero(10000), qPrintable(program->Describe()));
            return;
        }
        Session->Key("Tab");
        Session->Key(key.constData());
        QVERIFY(program->WaitUntilShown(QStringLiteral("05"), 10000));
        QCOMPARE(program->Process().state(), QProcess::Running);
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
};

REAL_WINDOW_TEST_MAIN(RealWindowTest)
#include "real_window_test.moc"

// The built program in a real window: a private X server with a window manager, synthetic input
// through XTest, pixels read back from the server. With ZIRBOLAT_DESKTOP=wayland the same checks
// run in a headless Wayland compositor instead; with ZIRBOLAT_WINDOWS_ARCHIVE set, against the
// Windows release, unpacked into an empty folder and started under Wine; with
// ZIRBOLAT_WINDOWS_SETUP set, against what the Windows setup installed under Wine; with
// ZIRBOLAT_PROGRAM set, against that program, such as the one the Debian package installed (its
// autopkgtests). The fixture (real_window_fixture.h) makes these choices.

#include "expected_window.h"
#include "real_window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>

class RealWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealWindowFixture> Fixture;
    Desktop *Session = nullptr;
    XSession *X = nullptr; // the same session when it is an X server
    WinePrefix *Wine = nullptr; // when the program runs under Wine

    std::unique_ptr<RunningProgram> Launch() const { return Fixture->Launch(); }

private slots:
    void initTestCase()
    {
        Fixture = std::make_unique<RealWindowFixture>();
        QVERIFY2(Fixture->Error.isEmpty(), qPrintable(Fixture->Error));
        Session = &Fixture->Session();
        X = Fixture->X;
        Wine = Fixture->Wine();
    }

    void cleanupTestCase() { Fixture.reset(); }

    void theWindowIsPlacedAndSizedAsDesigned()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        const QPoint frame = Session->FrameRect(program->Id()).topLeft();
        if (Session->IsWayland()) {
            // The compositor chooses where a window opens.
        } else if (Wine) {
            // Wine puts the client area where Windows puts it: at the designed position, under
            // Wine's own title bar, around which the window manager draws its frame.
            const QPoint client = Session->ClientRect(program->Id()).topLeft();
            const QPoint off = client - ExpectedWindow::Position;
            QVERIFY2(qAbs(off.x()) <= 4 && off.y() >= 0 && off.y() <= 40,
                     qPrintable(QStringLiteral("client at %1,%2").arg(client.x()).arg(client.y())));
        } else {
            QCOMPARE(frame, ExpectedWindow::Position);
        }
        QCOMPARE(Session->ClientRect(program->Id()).size(), ExpectedWindow::ClientSize);
        QCOMPARE(program->Shown(), QStringLiteral("  "));
    }

    // Task bars find the program's name and icon through its app id, which must be its desktop
    // entry's name however the executable is called (Wayland has no icons on windows).
    void theAppIdIsTheDesktopEntrysName()
    {
        if (!Session->IsWayland())
            QSKIP("App ids are Wayland's");
        QTemporaryDir folder;
        const QString renamed = folder.filePath(QStringLiteral("counter"));
        QVERIFY(QFile::copy(Fixture->Program().Program, renamed));
        const RunningProgram program(*Session, Command { renamed, {}, {} });
        QVERIFY_READY(program);
        QCOMPARE(Session->AppId(program.Id()), QStringLiteral(ZIRBOLAT_APP_ID));
    }

    // On Windows 11 the buttons are the system's push buttons, as on Windows 10, and not Qt's own
    // Windows 11 look; a user can still ask for another style with QT_STYLE_OVERRIDE.
    void theButtonsAreTheSystemsOnWindows10And11()
    {
        if (!Wine)
            QSKIP("The style is chosen on Windows");
        const auto buttons = [&](const QString &Style = {}) {
            QProcessEnvironment style;
            if (!Style.isEmpty())
                style.insert(QStringLiteral("WINEQT_STYLE_OVERRIDE"), Style); // Wine's name
            const Command start = Fixture->Program(style);
            const RunningProgram program(*Session, start);
            if (!program.IsReady())
                return QImage();
            // The focus frame on Close settles after the window shows.
            QImage picture;
            program.WhileRunning(
                [&] {
                    const QImage left = Session->Grab(program.Id(), ExpectedWindow::StartButton);
                    const QImage right = Session->Grab(program.Id(), ExpectedWindow::CloseButton);
                    QImage both(left.width() + right.width(), qMax(left.height(), right.height()),
                                QImage::Format_RGB32);
                    both.fill(Qt::black); // below the lower button
                    QPainter painter(&both);
                    painter.drawImage(0, 0, left);
                    painter.drawImage(left.width(), 0, right);
                    painter.end();
                    const bool settled = both == picture;
                    picture = both;
                    return settled;
                },
                10000, 300);
            return picture;
        };
        const QImage windows10 = buttons();
        QVERIFY(!windows10.isNull());
        QVERIFY(Wine->SetWindowsVersion(QStringLiteral("win11")));
        const auto restore = qScopeGuard([&] { Wine->SetWindowsVersion(QStringLiteral("win10")); });
        const auto version = Session->Launch(
            Fixture->Other(QStringLiteral("cmd"), { QStringLiteral("/c"), QStringLiteral("ver") }));
        QVERIFY(version->waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(version->readAllStandardOutput()).trimmed();
        QVERIFY2(said.contains(QLatin1String("10.0.22")), qPrintable(said)); // Windows 11's builds
        const QImage windows11 = buttons();
        QVERIFY(windows11 == windows10);
        const QImage asked = buttons(QStringLiteral("windows"));
        QVERIFY(!asked.isNull() && asked != windows11);
    }

    void startCountsToNineNineAndARepaintClearsTheDigits()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        program->ClickStart();
        QElapsedTimer clock;
        clock.start();
        const CounterWatch watch = program->WatchUntilNineNine(30000, QStringLiteral("00"));
        const qint64 runLength = clock.elapsed();
        // Red digits in order, every state from 0 0 to 9 9, after a wait of over a step each.
        const QString trace = watch.Trace();
        qInfo("%s", qPrintable(trace));
        QVERIFY2(watch.CountedToNineNine(), qPrintable(trace));
        QVERIFY2(runLength >= ExpectedWindow::ShortestRunMs,
                 qPrintable(QString::number(runLength)));

        // The digits stay until the window is repainted; then only the background is there.
        QVERIFY(WaitUntilIdle(program->Process().processId(), 10000));
        QCOMPARE(program->Shown(), QStringLiteral("99"));
        Session->Resize(program->Id(), { 500, 360 });
        QTRY_COMPARE_WITH_TIMEOUT(Session->ClientRect(program->Id()).size(), QSize(500, 360),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(program->Shown(), QStringLiteral("  "), 10000);
    }

    // The watch on this desktop can see a skip: a test build whose run shows 3 0 to 7 0 for about a
    // millisecond each is judged to have missed them, and its run is not counted.
    void aRunThatSkipsStatesIsNotCounted()
    {
        if (Fixture->Wine())
            QSKIP("There is no test build of the Windows release; the Linux one shows the skip "
                  "caught");
        const auto program
            = Fixture->Launch(Command { QString::fromUtf8(ZirbolatSkipping), {}, {} });
        QVERIFY_READY(*program);
        program->ClickStart();
        const CounterWatch watch = program->WatchUntilNineNine(30000, QStringLiteral("00"));
        const QString trace = watch.Trace();
        qInfo("%s", qPrintable(trace));
        QVERIFY2(watch.Watched(), qPrintable(trace));
        for (int state = 31; state <= 69; ++state)
            QVERIFY2(watch.Missed.contains(QStringLiteral("%1").arg(state)), qPrintable(trace));
        QVERIFY2(!watch.CountedToNineNine(), qPrintable(trace));
    }

    // Covering the digits with another window and taking it away, or minimising and restoring
    // the window: the uncovered part shows the background, and during a run the next state
    // draws both digits again. Windows keeps a covered window's pixels and puts them back itself:
    // there the digits stay when uncovered. Wine 10 on X, as X itself, has the program repaint.
    void anExposeShowsTheBackgroundUntilTheNextState_data()
    {
        if (!X)
            QSKIP("A Wayland compositor keeps every window's pixels: nothing is ever exposed");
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
                // Minimised, the run goes on: its wait keeps using the processor, where an idle
                // program uses none. (Under Wine much of the wait's time goes to Wine's server,
                // and on a loaded machine the program gets a small share: 7 ticks in the rest of
                // a run were seen beside two busy processes.)
                const qint64 pid = p.Process().processId();
                const long long busyFrom = CpuTicks(pid);
                QTRY_VERIFY2_WITH_TIMEOUT(
                    CpuTicks(pid) - busyFrom >= 5,
                    qPrintable(
                        QStringLiteral("%1 ticks while minimised").arg(CpuTicks(pid) - busyFrom)),
                    20000);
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
        QVERIFY_READY(*program);
        const qint64 pid = program->Process().processId();
        program->ClickStart();
        // Early in a run, so that hiding and showing the window again fits into it on a loaded
        // machine too.
        const QString before = program->WaitUntilReached(
            duringRun ? QStringLiteral("05") : QStringLiteral("99"), 20000);
        QVERIFY2(!before.isEmpty(), qPrintable(program->Describe()));
        if (!duringRun)
            QVERIFY(WaitUntilIdle(pid, 10000));
        const QImage window
            = Session->Grab(program->Id(), QRect(QPoint(), ExpectedWindow::ClientSize));

        hide(*X, *program, duringRun);
        if (!QTest::currentTestFailed() && duringRun) {
            // The states after the expose show both digits, later than before it, up to 9 9.
            const CounterWatch watch = program->WatchUntilNineNine(30000);
            const QStringList &seen = watch.Seen;
            const QString trace = watch.Trace();
            QVERIFY2(!seen.isEmpty() && seen.first().toInt() > before.toInt(), qPrintable(trace));
            QVERIFY2(watch.CountedToNineNine(), qPrintable(trace));
        } else if (!QTest::currentTestFailed()) {
            // After a run the digits are gone for good; the rest of the window is as it was once
            // it has settled. Under Wine a busy window manager may leave the restored window
            // inactive, which draws the focused button differently: the buttons are left out
            // there.
            QTRY_COMPARE_WITH_TIMEOUT(program->Shown(), QStringLiteral("  "), 10000);
            QVERIFY(WaitUntilIdle(pid, 10000));
            QCOMPARE(program->Shown(), QStringLiteral("  "));
            const auto withoutDigits = [&](QImage Image) {
                QPainter painter(&Image);
                for (const QPoint at : { ExpectedWindow::Tens, ExpectedWindow::Units })
                    painter.fillRect(QRect(at, QSize(30, 50)), Qt::black);
                if (Wine) {
                    for (const QRect &button :
                         { ExpectedWindow::StartButton, ExpectedWindow::CloseButton })
                        painter.fillRect(button, Qt::black);
                }
                return Image;
            };
            QTRY_COMPARE_WITH_TIMEOUT(
                withoutDigits(
                    Session->Grab(program->Id(), QRect(QPoint(), ExpectedWindow::ClientSize))),
                withoutDigits(window), 10000);
        }
    }

    void anIdleCloseEndsTheProgramAtOnce_data()
    {
        using Close = std::function<void(const Desktop &, const RunningProgram &)>;
        QTest::addColumn<Close>("close");
        if (X) {
            // Sway draws no close box and has no window menu.
            QTest::newRow("the close box")
                << Close([](const Desktop &s, const RunningProgram &p) { s.Click(p.CloseBox()); });
            QTest::newRow("Close in the window menu")
                << Close([x = X](const Desktop &, const RunningProgram &) {
                       x->Key("space", "Alt_L");
                       QTRY_VERIFY_WITH_TIMEOUT(x->MenuShown(), 10000);
                       x->Key("c");
                   });
        }
        QTest::newRow("the Close button")
            << Close([](const Desktop &, const RunningProgram &p) { p.ClickCloseButton(); });
        QTest::newRow("Space right after start")
            << Close([](const Desktop &s, const RunningProgram &) { s.Key("space"); });
        QTest::newRow("Alt+C") << Close(
            [](const Desktop &s, const RunningProgram &) { s.Key("c", "Alt_L"); });
        QTest::newRow("a close request from a taskbar or the compositor")
            << Close([](const Desktop &s, const RunningProgram &p) { s.RequestClose(p.Id()); });
    }

    void anIdleCloseEndsTheProgramAtOnce()
    {
        using Close = std::function<void(const Desktop &, const RunningProgram &)>;
        QFETCH(Close, close);
        const auto program = Launch();
        QVERIFY_READY(*program);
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
        QVERIFY_READY(*program);
        if (!onStart) {
            Session->Key(key.constData());
            QVERIFY2(program->EndedWithZero(10000), qPrintable(program->Describe()));
            return;
        }
        Session->Key("Tab");
        Session->Key(key.constData());
        QVERIFY2(!program->WaitUntilReached(QStringLiteral("05"), 10000).isEmpty(),
                 qPrintable(program->Describe()));
        QVERIFY2(!program->HasEnded(), qPrintable(program->Describe()));
    }

    void aCloseDuringARunLeavesTheWindowCountingUntilNineNine()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        program->ClickStart();
        QElapsedTimer clock;
        clock.start();
        const QString reached = program->WaitUntilReached(QStringLiteral("20"), 10000);
        QVERIFY2(!reached.isEmpty(), qPrintable(program->Describe()));
        if (X)
            Session->Click(program->CloseBox());
        else
            Session->RequestClose(program->Id());

        // The window stays and keeps counting until 9 9; then the program ends with 0. Every
        // state up to 9 8 is seen; 9 9 may go at once as the program ends.
        const CounterWatch watch = program->WatchUntilNineNine(30000, reached);
        QVERIFY2(watch.CountedToNineNine(true), qPrintable(watch.Trace()));
        QVERIFY2(program->EndedWithZero(10000), qPrintable(program->Describe()));
        const qint64 endedAfter = clock.elapsed();
        QVERIFY2(endedAfter >= ExpectedWindow::ShortestRunMs,
                 qPrintable(QString::number(endedAfter)));
    }

    void anIdleProgramUsesNoProcessorTime()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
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

// Closing the main window ends the event loop: at once when idle, after the counter run (and every
// run nested in it) has reached 9 9 when one is going. Each case runs in a process of its own,
// since termination, once requested, is never taken back.

#include "fake_tick.h"
#include "run_recorder.h"
#include "test_main.h"
#include "uzirbolat.h"

#include <QTimer>

class ClosingTest : public QObject
{
    Q_OBJECT

    bool TimedOut = false;

    // Runs the event loop with Action queued as its first event; gives up after 20 s.
    void Run(const std::function<void()> &Action)
    {
        QTimer::singleShot(0, fzirbolat, Action);
        QTimer::singleShot(20000, fzirbolat, [this] {
            TimedOut = true;
            Application->Terminate();
        });
        Application->Run();
    }

    static void ClickStartOnceShown()
    {
        QVERIFY(QTest::qWaitForWindowExposed(fzirbolat));
        QTest::mouseClick(fzirbolat->bstart, Qt::LeftButton);
    }

    void PostCloseRequest()
    {
        QMetaObject::invokeMethod(fzirbolat, &QWidget::close, Qt::QueuedConnection);
    }

private slots:
    void init()
    {
        QVERIFY2(!Application->Terminated(), "run each case in a process of its own");
        Application->CreateForm(fzirbolat);
    }

    void anIdleCloseEndsTheLoop_data()
    {
        QTest::addColumn<std::function<void()>>("close");
        QTest::newRow("close request") << std::function<void()>([] { fzirbolat->close(); });
        QTest::newRow("Close button clicked")
            << std::function<void()>([] { QTest::mouseClick(fzirbolat->BitBtn1, Qt::LeftButton); });
        QTest::newRow("Space on the focused Close button") << std::function<void()>(
            [] { QTest::keyClick(fzirbolat->windowHandle(), Qt::Key_Space); });
        QTest::newRow("Alt+C") << std::function<void()>(
            [] { QTest::keyClick(fzirbolat->windowHandle(), Qt::Key_C, Qt::AltModifier); });
    }

    void anIdleCloseEndsTheLoop()
    {
        QFETCH(std::function<void()>, close);
        Run([&] {
            QVERIFY(QTest::qWaitForWindowActive(fzirbolat));
            close();
        });
        QVERIFY(!TimedOut);
        QVERIFY(Application->Terminated());
        // The request ends the program; it neither hides nor destroys the window.
        QVERIFY(fzirbolat->isVisible());
    }

    void aCloseDuringARunWaitsForTheRun()
    {
        RunRecorder recorder(*fzirbolat);
        QString closedAt;
        recorder.OnSample = [&](const QString &shown) {
            if (shown == QLatin1String("20")) {
                PostCloseRequest();
                closedAt = shown;
            }
        };
        Run([] { ClickStartOnceShown(); });
        recorder.Display << recorder.Shown();

        QVERIFY(!TimedOut);
        QCOMPARE(closedAt, QStringLiteral("20"));
        QVERIFY(Application->Terminated());
        QCOMPARE(recorder.Display, QStringList(QStringLiteral("  ")) + AllStates());
    }

    void aStartClickAfterTheCloseRequestStillNests()
    {
        RunRecorder recorder(*fzirbolat);
        bool clicked = false;
        recorder.OnSample = [&](const QString &shown) {
            if (shown == QLatin1String("20"))
                PostCloseRequest();
            if (shown == QLatin1String("30") && Application->Terminated() && !clicked) {
                clicked = true;
                QMetaObject::invokeMethod(fzirbolat->bstart, &QAbstractButton::click,
                                          Qt::QueuedConnection);
            }
        };
        Run([] { ClickStartOnceShown(); });
        recorder.Display << recorder.Shown();

        QVERIFY(!TimedOut);
        QCOMPARE(recorder.Display,
                 QStringList(QStringLiteral("  ")) + AllStates().mid(0, 31) + AllStates()
                     + AllStates(31));
    }
};

ZIRBOLAT_TEST_MAIN(ClosingTest)
#include "closing_test.moc"

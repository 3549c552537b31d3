// Closing the main window ends the event loop: at once when idle, after the counter run (and every
// run nested in it) has reached 9 9 when one is going.

#include "fake_tick.h"
#include "run_recorder.h"
#include "test_application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QRandomGenerator>
#include <QTimer>

class ClosingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApplication> App;

    // Runs the event loop with Action queued as its first event. On the scripted clock every case
    // ends its loop within a tenth of a second here; one that has not after BoundMs never will,
    // and ends the test at once, naming the case (ending the loop from here would take the very
    // wake-up that failed).
    static void Run(const std::function<void()> &Action)
    {
        constexpr int BoundMs = 5000;
        QTimer::singleShot(0, fzirbolat, Action);
        QTimer::singleShot(BoundMs, fzirbolat, [] {
            qFatal("the event loop did not end within %d ms of the case's start", BoundMs);
        });
        Application->Run();
    }

    static void ClickStartOnceShown()
    {
        // A failed QVERIFY returns from this function only: no click follows, and the loop goes on
        // until the time limit ends it.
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
        App = std::make_unique<TestApplication>();
        Application->CreateForm(fzirbolat);
    }

    void cleanup() { App.reset(); }

    void anIdleCloseEndsTheLoop_data()
    {
        QTest::addColumn<std::function<void()>>("close");
        QTest::newRow("close request") << std::function<void()>([] { fzirbolat->close(); });
        QTest::newRow("Close button clicked")
            << std::function<void()>([] { QTest::mouseClick(fzirbolat->BitBtn1, Qt::LeftButton); });
        // This row and the next two send the key to the window, not to the button, so they pass
        // only if the Close button has the focus once the form is active.
        QTest::newRow("Space on the focused Close button") << std::function<void()>(
            [] { QTest::keyClick(fzirbolat->windowHandle(), Qt::Key_Space); });
        QTest::newRow("Enter on the focused Close button") << std::function<void()>(
            [] { QTest::keyClick(fzirbolat->windowHandle(), Qt::Key_Return); });
        QTest::newRow("keypad Enter on the focused Close button") << std::function<void()>(
            [] { QTest::keyClick(fzirbolat->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier); });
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

        QCOMPARE(recorder.Display,
                 QStringList(QStringLiteral("  ")) + AllStates().mid(0, 31) + AllStates()
                     + AllStates(31));
    }

    // Seeded trials, one row each, from a base seed that is printed; ZIRBOLAT_SEED repeats them.
    void aCloseAtARandomMomentWaitsForEveryRun_data()
    {
        QTest::addColumn<quint32>("seed");
        // With ZIRBOLAT_SEED=500 the rows are 500 to 539, so a failing seed given as the base
        // comes first. A value that is not a number counts as 0.
        const quint32 base = qEnvironmentVariableIsSet("ZIRBOLAT_SEED")
            ? quint32(qEnvironmentVariableIntValue("ZIRBOLAT_SEED"))
            : QRandomGenerator::global()->bounded(1000000u);
        const quint32 trials = 40;
        qInfo("seeds %u to %u (ZIRBOLAT_SEED=%u repeats them)", base, base + trials - 1, base);
        for (quint32 seed = base; seed < base + trials; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    // Start clicks and a close request at random states of nested runs. The loop must end, and
    // only after every run has drawn all of its states.
    void aCloseAtARandomMomentWaitsForEveryRun()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const int clicks = random.bounded(5);
        QList<int> clickAt; // sample numbers
        for (int i = 0; i < clicks; ++i)
            clickAt << 1 + random.bounded(100 * (i + 1));
        const int closeAt = 1 + random.bounded(100 * (clicks + 1));

        RunRecorder recorder(*fzirbolat);
        int sample = 0;
        int clicked = 0;
        bool closed = false;
        recorder.OnSample = [&](const QString &) {
            ++sample;
            if (sample == closeAt) {
                PostCloseRequest();
                closed = true;
            }
            for (int at : clickAt) {
                if (sample == at) {
                    ++clicked;
                    QMetaObject::invokeMethod(fzirbolat->bstart, &QAbstractButton::click,
                                              Qt::QueuedConnection);
                }
            }
        };
        Run([] { ClickStartOnceShown(); });
        recorder.Display << recorder.Shown();

        QVERIFY(closed);
        QVERIFY(Application->Terminated());
        // Paints from the first tick read on: the window's own first paint comes before it.
        const auto firstRead = std::ranges::find_if(recorder.Timeline, [](const auto &step) {
            return step.What == RunRecorder::Step::Read;
        });
        const int paints
            = int(std::count_if(firstRead, recorder.Timeline.end(), [](const auto &step) {
                  return step.What == RunRecorder::Step::Paint;
              }));
        QCOMPARE(paints, 200 * (1 + clicked));
        QCOMPARE(recorder.Display.last(), QStringLiteral("99"));
    }
};

QTEST_APPLESS_MAIN(ClosingTest)
#include "closing_test.moc"

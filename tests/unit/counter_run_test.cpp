// The counter run on the scripted clock: what reaches the window, in which order, how each wait
// ends, nesting and its bound, and errors during a run.

#include "digit_images.h"
#include "expected_window.h"
#include "fake_tick.h"
#include "run_recorder.h"
#include "test_application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QFontInfo>
#include <QPainter>
#include <QScreen>
#include <memory>
#include <stdexcept>

namespace {

// One wait of a run: the tick reads and dispatches between two drawn states, in order.
struct Wait
{
    std::vector<std::uint64_t> Reads;
    QString Pattern; // 'R' for a read, 'D' for a dispatch
};

// Splits a run's timeline into its waits; a wait ends where the next state's two paints begin.
std::vector<Wait> WaitsOf(const std::vector<RunRecorder::Step> &Timeline)
{
    std::vector<Wait> waits(1);
    for (const auto &step : Timeline) {
        if (step.What == RunRecorder::Step::Paint) {
            if (!waits.back().Pattern.isEmpty())
                waits.emplace_back();
            continue;
        }
        if (step.What == RunRecorder::Step::Read)
            waits.back().Reads.push_back(step.Tick);
        waits.back().Pattern += step.What == RunRecorder::Step::Read ? 'R' : 'D';
    }
    if (waits.back().Pattern.isEmpty())
        waits.pop_back();
    return waits;
}

int Paints(const std::vector<RunRecorder::Step> &Timeline)
{
    return int(std::count_if(Timeline.begin(), Timeline.end(),
                             [](const auto &s) { return s.What == RunRecorder::Step::Paint; }));
}

std::int32_t Since(std::uint64_t Later, std::uint64_t Earlier)
{
    return std::int32_t(std::uint32_t(Later) - std::uint32_t(Earlier));
}

} // namespace

class CounterRunTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApplication> App;
    std::unique_ptr<Tfzirbolat> Form;

    void ClickStart() { QTest::mouseClick(Form->bstart, Qt::LeftButton); }

    void PostStartClick()
    {
        QMetaObject::invokeMethod(Form->bstart, &QAbstractButton::click, Qt::QueuedConnection);
    }

    QImage OnScreen(const QRect &Area) const
    {
        return Form->screen()
            ->grabWindow(Form->winId(), Area.x(), Area.y(), Area.width(), Area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void init()
    {
        App = std::make_unique<TestApplication>();
        const QString family = QFontInfo(QFont(QStringLiteral("ARIAL"))).family();
        QVERIFY2(ExpectedWindow::IsArialMetric(family),
                 qPrintable(QStringLiteral("no Arial-metric font: ARIAL resolves to ") + family));
        Form = std::make_unique<Tfzirbolat>();
        Form->LoadDesign();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    void cleanup()
    {
        Form.reset();
        App.reset();
    }

    void aRunShowsTheHundredStatesInOrder()
    {
        RunRecorder recorder(*Form);
        ClickStart();
        recorder.Display << recorder.Shown();

        // Blank until the first wait is over, then every state once, ending at 9 9.
        QCOMPARE(recorder.Display, QStringList(QStringLiteral("  ")) + AllStates());

        // Both digits at every state, tens first, each on its own cell.
        const QSize cell = DigitImages(Form->palette().color(QPalette::Window)).CellSize();
        QCOMPARE(Paints(recorder.Timeline), 200);
        int paint = 0;
        for (const auto &step : recorder.Timeline) {
            if (step.What == RunRecorder::Step::Paint)
                QCOMPARE(step.Rect,
                         QRect(paint++ % 2 ? ExpectedWindow::Units : ExpectedWindow::Tens, cell));
        }

        // Each state follows a wait of more than a step's ticks.
        const auto waits = WaitsOf(recorder.Timeline);
        QCOMPARE(waits.size(), std::size_t(ExpectedWindow::States));
        for (const auto &wait : waits)
            QVERIFY(Since(wait.Reads.back(), wait.Reads.front()) > ExpectedWindow::StepMs);
    }

    void theDigitsAreNotKept()
    {
        RunRecorder recorder(*Form);
        ClickStart();
        QCOMPARE(recorder.Shown(), QStringLiteral("99"));

        // Re-rendering the window shows only the background where the digits are.
        const DigitImages digits(Form->palette().color(QPalette::Window));
        const QImage rendered = Form->grab().toImage();
        for (const QPoint at : { ExpectedWindow::Tens, ExpectedWindow::Units })
            QCOMPARE(digits.Read(rendered.copy(QRect(at, digits.CellSize()))), ' ');

        // And so does the screen, once the window has been repainted.
        Form->update();
        QCoreApplication::processEvents();
        QCOMPARE(recorder.Shown(), QStringLiteral("  "));
    }

    void textOutFillsItsCellAndClips_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QString>("under");
        QTest::addColumn<QString>("over");
        QTest::newRow("1 over 8") << ExpectedWindow::Tens << "8"
                                  << "1";
        QTest::newRow("8 over 1") << ExpectedWindow::Tens << "1"
                                  << "8";
        QTest::newRow("past the right edge") << QPoint(420, 100) << "8"
                                             << "3";
        QTest::newRow("past the bottom edge") << QPoint(100, 300) << "8"
                                              << "7";
        QTest::newRow("above and left of the client area") << QPoint(-10, -20) << "0"
                                                           << "4";
        QTest::newRow("wholly outside") << QPoint(600, 500) << "8"
                                        << "1";
    }

    void textOutFillsItsCellAndClips()
    {
        QFETCH(QPoint, origin);
        QFETCH(QString, under);
        QFETCH(QString, over);
        const QImage before = OnScreen(Form->rect());
        Form->SetDigitFont();
        Form->Canvas.TextOut(origin.x(), origin.y(), under);
        Form->Canvas.TextOut(origin.x(), origin.y(), over);

        // The visible part of the cell shows the later digit alone on the background.
        const DigitImages digits(Form->palette().color(QPalette::Window));
        const QRect cell(origin, digits.CellSize());
        const QRect visible = cell.intersected(Form->rect());
        if (!visible.isEmpty()) {
            const QImage expected = digits.Digit(over.toInt())
                                        .copy(visible.translated(-origin))
                                        .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(OnScreen(visible), expected);
        }
        // Nothing outside the cell has changed.
        QImage after = OnScreen(Form->rect());
        QPainter blank(&after);
        blank.drawImage(visible.topLeft(), before.copy(visible));
        blank.end();
        QCOMPARE(after, before);
    }

    // What a reader takes in is what the window shows: both digits of each state, also where the
    // digits' cells overlap (as at 144 dpi, where the design's 30 pt digits are wider than the 30
    // pixels between them); nothing once a repaint has covered them.
    void theShownTextIsTheStateDrawn_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("the design's size at 96 dpi") << 30;
        QTest::newRow("as wide as at 144 dpi") << 45;
    }

    void theShownTextIsTheStateDrawn()
    {
        QFETCH(int, size);
        Form->SetDigitFont();
        Form->Canvas.Font.Size = size;
        const auto draw = [&](const char *Tens, const char *Units) {
            Form->Canvas.TextOut(ExpectedWindow::Tens.x(), ExpectedWindow::Tens.y(),
                                 QString::fromLatin1(Tens));
            Form->Canvas.TextOut(ExpectedWindow::Units.x(), ExpectedWindow::Units.y(),
                                 QString::fromLatin1(Units));
        };
        draw("3", "4");
        QCOMPARE(Form->Canvas.ShownText(), QStringLiteral("3 4"));
        draw("3", "5");
        QCOMPARE(Form->Canvas.ShownText(), QStringLiteral("3 5"));
        draw("4", "0");
        QCOMPARE(Form->Canvas.ShownText(), QStringLiteral("4 0"));
        Form->repaint();
        QCOMPARE(Form->Canvas.ShownText(), QString());
    }

    // Where the window paints nothing, a reader still takes in no more than the state drawn last:
    // while the window is hidden, that state; of a cell outside the client area, nothing.
    void theShownTextIsTheLatestStateWhereNothingIsPainted_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<QStringList>("shown"); // after 3 4, 3 5 and 4 0
        const QStringList states { "3 4", "3 5", "4 0" };
        QTest::newRow("hidden") << true << ExpectedWindow::ClientSize << states;
        QTest::newRow("the units digit outside the client area")
            << false << QSize(ExpectedWindow::Units.x(), ExpectedWindow::ClientSize.height())
            << QStringList { "3", "3", "4" };
        QTest::newRow("both digits outside the client area")
            << false << QSize(ExpectedWindow::Tens.x(), ExpectedWindow::Tens.y())
            << QStringList { "", "", "" };
    }

    void theShownTextIsTheLatestStateWhereNothingIsPainted()
    {
        QFETCH(bool, hidden);
        QFETCH(QSize, clientSize);
        QFETCH(QStringList, shown);
        Form->resize(clientSize);
        QTRY_COMPARE(Form->size(), clientSize);
        if (hidden) {
            Form->hide();
            QTRY_VERIFY(!Form->isVisible());
        }
        Form->SetDigitFont();
        QStringList read;
        for (const char *state : { "34", "35", "40" }) {
            Form->Canvas.TextOut(ExpectedWindow::Tens.x(), ExpectedWindow::Tens.y(),
                                 QString(QLatin1Char(state[0])));
            Form->Canvas.TextOut(ExpectedWindow::Units.x(), ExpectedWindow::Units.y(),
                                 QString(QLatin1Char(state[1])));
            read << Form->Canvas.ShownText();
        }
        QCOMPARE(read, shown);
    }

    void textOutFillsItsCellWithTheBrushColour()
    {
        Form->SetDigitFont();
        const QColor brush(0, 0x80, 0xFF);
        Form->Canvas.Brush.Color = 0x00FF8000; // 0x00BBGGRR
        Form->Canvas.TextOut(ExpectedWindow::Tens.x(), ExpectedWindow::Tens.y(),
                             QStringLiteral("1"));
        const DigitImages onBrush(brush);
        QCOMPARE(OnScreen(QRect(ExpectedWindow::Tens, onBrush.CellSize())), onBrush.Digit(1));
    }

    // A wait reads the tick for its deadline, then reads it again and dispatches events in each
    // turn, the turn whose read has passed the deadline included: on a 1 ms tick, a step's
    // turns and one more.
    void aWaitReadsTheTickThenDispatchesInEachTurn()
    {
        RunRecorder recorder(*Form);
        ClickStart();

        const auto waits = WaitsOf(recorder.Timeline);
        QCOMPARE(waits.size(), std::size_t(ExpectedWindow::States));
        for (const auto &wait : waits) {
            QCOMPARE(wait.Pattern,
                     QStringLiteral("R")
                         + QStringLiteral("RD").repeated(ExpectedWindow::ShortestStepMs));
        }
    }

    void aWaitEndsOnlyAfterTheTickHasPassedItsDeadline_data()
    {
        QTest::addColumn<quint64>("start");
        QTest::addColumn<quint64>("step"); // per tick read
        QTest::addColumn<quint64>("jump"); // per dispatch
        QTest::newRow("1 ms tick from 0") << Q_UINT64_C(0) << Q_UINT64_C(1) << Q_UINT64_C(0);
        QTest::newRow("1 ms tick across the 32-bit wrap")
            << Q_UINT64_C(0xFFFFFFFF) - 49 << Q_UINT64_C(1) << Q_UINT64_C(0);
        QTest::newRow("deadline right at the wrap")
            << Q_UINT64_C(0x100000000) - ExpectedWindow::StepMs << Q_UINT64_C(1) << Q_UINT64_C(0);
        QTest::newRow("only the low 32 bits count")
            << Q_UINT64_C(0x7FFFFFFC0) << Q_UINT64_C(1) << Q_UINT64_C(0);
        QTest::newRow("coarse 16 ms tick") << Q_UINT64_C(1000) << Q_UINT64_C(16) << Q_UINT64_C(0);
        QTest::newRow("clock jumps during the dispatch")
            << Q_UINT64_C(5) << Q_UINT64_C(0) << Q_UINT64_C(1000);
        QTest::newRow("reaching the deadline is not passing it")
            << Q_UINT64_C(0) << Q_UINT64_C(0) << quint64(ExpectedWindow::StepMs);
        QTest::newRow("jumps across the wrap")
            << Q_UINT64_C(0xFFFFFFFF) - 9 << Q_UINT64_C(0) << quint64(ExpectedWindow::StepMs);
    }

    void aWaitEndsOnlyAfterTheTickHasPassedItsDeadline()
    {
        QFETCH(quint64, start);
        QFETCH(quint64, step);
        QFETCH(quint64, jump);
        FakeTick::Reset(start, step);
        RunRecorder recorder(*Form, jump);
        ClickStart();

        const auto waits = WaitsOf(recorder.Timeline);
        QCOMPARE(waits.size(), std::size_t(ExpectedWindow::States));
        for (const auto &wait : waits) {
            // Every wait dispatches events.
            QVERIFY(wait.Pattern.contains(QLatin1Char('D')));
            // Its deadline is the tick read first plus the step; the wait ends on the first read
            // past it, never earlier.
            const std::uint64_t deadline = wait.Reads.front() + ExpectedWindow::StepMs;
            QVERIFY(Since(wait.Reads.back(), deadline) > 0);
            for (std::size_t i = 1; i + 1 < wait.Reads.size(); ++i)
                QVERIFY(Since(wait.Reads[i], deadline) <= 0);
        }
    }

    void aClickDuringAWaitRunsAWholeNestedRun()
    {
        RunRecorder recorder(*Form);
        bool clicked = false;
        recorder.OnSample = [&](const QString &shown) {
            if (shown == QLatin1String("35") && !clicked) {
                clicked = true;
                PostStartClick();
            }
        };
        ClickStart();
        recorder.Display << recorder.Shown();

        QCOMPARE(recorder.Display,
                 QStringList(QStringLiteral("  ")) + AllStates().mid(0, 36) + AllStates()
                     + AllStates(36));
    }

    void nestingStopsAtItsBound_data()
    {
        QTest::addColumn<int>("clicks"); // besides the first one
        QTest::addColumn<int>("runs");
        const int max = Tfzirbolat::MaxNestedRuns;
        QTest::newRow("one short of the bound") << max - 2 << max - 1;
        QTest::newRow("up to the bound") << max - 1 << max;
        QTest::newRow("one past the bound") << max << max;
        QTest::newRow("well past the bound") << max + 5 << max;
    }

    void nestingStopsAtItsBound()
    {
        QFETCH(int, clicks);
        QFETCH(int, runs);
        FakeTick::Reset(0, 50);
        RunRecorder recorder(*Form);
        // One click at each tick read: the wait that reads it dispatches it, so every click
        // nests in the innermost run.
        int posted = 0;
        recorder.OnTickRead = [&] {
            if (posted < clicks) {
                ++posted;
                PostStartClick();
            }
        };
        ClickStart();
        QCOMPARE(Paints(recorder.Timeline), 200 * runs);

        // With every run ended, Start works again.
        recorder.OnTickRead = nullptr;
        recorder.Timeline.clear();
        ClickStart();
        QCOMPARE(Paints(recorder.Timeline), 200);
    }

    void anErrorInAHandlerDuringAWaitIsReportedAndTheRunGoesOn()
    {
        QStringList reported;
        Application->OnException = [&](const QString &message) {
            reported << message;
        };
        QObject thrower;
        RunRecorder recorder(*Form);
        recorder.OnSample = [&](const QString &shown) {
            if (shown == QLatin1String("50")) {
                QMetaObject::invokeMethod(
                    &thrower, [] { throw std::runtime_error("Fehler im Handler"); },
                    Qt::QueuedConnection);
            }
        };
        ClickStart();
        recorder.Display << recorder.Shown();

        QCOMPARE(reported, QStringList(QStringLiteral("Fehler im Handler")));
        QCOMPARE(recorder.Display, QStringList(QStringLiteral("  ")) + AllStates());
    }

    void anErrorInAClickHandlerIsReportedWhereTheClickWasDelivered()
    {
        QStringList reported;
        Application->OnException = [&](const QString &message) {
            reported << message;
        };
        TButton button;
        connect(&button, &TButton::OnClick, [](QObject *) { throw std::logic_error("kaputt"); });
        button.click();
        button.click();
        QCOMPARE(reported, QStringList({ QStringLiteral("kaputt"), QStringLiteral("kaputt") }));
    }
};

QTEST_APPLESS_MAIN(CounterRunTest)
#include "counter_run_test.moc"

/*
 * Records clock reads, window repaints and event dispatches in one timeline, in the order they
 * happen, and reads the shown digits off the screen. Each clock read arrives through
 * FakeTick::OnRead and posts a probe event unless one is waiting; the probe's delivery proves that
 * events were dispatched and moves the clock on. The event filter notes repaints, and the next
 * clock read then samples the display.
 */
#include "run_recorder.h"

#include "expected_window.h"
#include "fake_tick.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

namespace {
const QEvent::Type ProbeEvent = QEvent::Type(QEvent::registerEventType());
}

RunRecorder::RunRecorder(QWidget &Window, std::uint64_t JumpPerDispatch)
    : Window(Window),
      Digits(Window.palette().color(QPalette::Window)),
      JumpPerDispatch(JumpPerDispatch)
{
    Window.installEventFilter(this);
    FakeTick::OnRead = [this](std::uint64_t Tick) {
        TickRead(Tick);
    };
}

RunRecorder::~RunRecorder()
{
    // The callback holds this object, so it must not outlive it.
    FakeTick::OnRead = nullptr;
    Window.removeEventFilter(this);
    QCoreApplication::removePostedEvents(this);
}

QString RunRecorder::Shown() const
{
    QScreen *screen = Window.screen();
    const QSize cell = Digits.CellSize();
    const auto read = [&](QPoint Cell) {
        const QPoint at = Window.mapTo(Window.window(), Cell);
        return QLatin1Char(Digits.Read(
            screen->grabWindow(Window.winId(), at.x(), at.y(), cell.width(), cell.height())
                .toImage()));
    };
    return QString(read(ExpectedWindow::Tens)) + read(ExpectedWindow::Units);
}

void RunRecorder::TickRead(std::uint64_t Tick)
{
    Timeline.push_back({ Step::Read, Tick, {} });
    // One probe at a time: ten reads without a dispatch between them post one probe and give one
    // Dispatch step.
    if (!ProbePending) {
        ProbePending = true;
        QCoreApplication::postEvent(this, new QEvent(ProbeEvent));
    }
    // Sampled here and not in the filter, which sees the paint event before the window has drawn
    // anything.
    if (PaintedSinceSample) {
        PaintedSinceSample = false;
        Display << Shown();
        if (OnSample)
            OnSample(Display.last());
    }
    if (OnTickRead)
        OnTickRead();
}

bool RunRecorder::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != &Window || Event->type() != QEvent::Paint)
        return false;
    // A control that repaints has the window paint its background first: not the window's own.
    QRegion own = static_cast<QPaintEvent *>(Event)->region();
    for (const QWidget *control : Window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        own -= control->geometry();
    // Nothing is left when the repaint lay wholly under the direct children.
    if (own.isEmpty())
        return false;
    Timeline.push_back({ Step::Paint, 0, static_cast<QPaintEvent *>(Event)->rect() });
    PaintedSinceSample = true;
    // The event is only observed; returning true would keep the window from painting.
    return false;
}

bool RunRecorder::event(QEvent *Event)
{
    if (Event->type() != ProbeEvent)
        return QObject::event(Event);
    ProbePending = false;
    Timeline.push_back({ Step::Dispatch, 0, {} });
    FakeTick::Now += JumpPerDispatch;
    return true;
}

QStringList AllStates(int From)
{
    QStringList states;
    // Pads to two digits: 7 gives "07". A From of 100 or more gives an empty list.
    for (int n = From; n < 100; ++n)
        states << QStringLiteral("%1%2").arg(n / 10).arg(n % 10);
    return states;
}

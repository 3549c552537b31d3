#include "running_program.h"

#include "expected_window.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <optional>

RunningProgram::RunningProgram(const Desktop &Session, const Command &Start) : Session(Session)
{
    ErrorOutput.open();
    Proc = Session.Launch(Start, ErrorOutput.fileName());
    Pid = Proc->processId();
    Window = Session.FindWindow(Pid, QLatin1String(ExpectedWindow::Title));
    // The digits' background is the window's own, read once the first frame is there.
    if (Window && WhileRunning([this] { return HeadingPainted(); }, 10000)) {
        Digits = std::make_unique<DigitImages>(
            Session.Grab(Window, QRect(ExpectedWindow::Background, QSize(1, 1))).pixelColor(0, 0));
    }
}

RunningProgram::~RunningProgram()
{
    if (Proc->state() != QProcess::NotRunning) {
        Proc->kill();
        Proc->waitForFinished(3000);
    }
}

bool RunningProgram::WhileRunning(const std::function<bool()> &Condition, int TimeoutMs,
                                  int PollMs) const
{
    return WaitWhileRunning(Pid, Condition, TimeoutMs, PollMs);
}

bool RunningProgram::HasEnded() const
{
    return ::HasEnded(Pid);
}

QString RunningProgram::StandardError() const
{
    QFile file(ErrorOutput.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString RunningProgram::Describe() const
{
    QString what;
    if (Proc->state() != QProcess::NotRunning && !Proc->waitForFinished(0)) {
        what = QStringLiteral("still running (pid %1), ").arg(Proc->processId());
        if (!Window)
            what += QStringLiteral("no window titled \"%1\"")
                        .arg(QLatin1String(ExpectedWindow::Title));
        else if (!Digits)
            what += QStringLiteral("window found, heading not painted");
        else
            what += QStringLiteral("window shown");
        if (!Problem.isEmpty())
            what += QStringLiteral(", ") + Problem;
    } else if (Proc->error() == QProcess::FailedToStart) {
        what = QStringLiteral("did not start: ") + Proc->errorString();
    } else if (Proc->exitStatus() == QProcess::CrashExit) {
        what = QStringLiteral("crashed");
    } else {
        what = QStringLiteral("ended with exit status %1").arg(Proc->exitCode());
    }
    const QString errors = StandardError().trimmed();
    return what
        + (errors.isEmpty() ? QStringLiteral("; nothing on stderr")
                            : QStringLiteral("; stderr:\n") + errors);
}

QPoint RunningProgram::ClientPoint(QPoint Point) const
{
    return Session.ClientRect(Window).topLeft() + Point;
}

void RunningProgram::ClickStart() const
{
    Session.Click(ClientPoint(ExpectedWindow::StartButton.center()));
}

void RunningProgram::ClickCloseButton() const
{
    Session.Click(ClientPoint(ExpectedWindow::CloseButton.center()));
}

QPoint RunningProgram::CloseBox() const
{
    const QRect frame = Session.FrameRect(Window);
    const QRect client = Session.ClientRect(Window);
    return { frame.right() - 10, frame.top() + ((client.top() - frame.top()) / 2) };
}

bool RunningProgram::HeadingPainted() const
{
    return ::HeadingPainted(Session, Window);
}

QImage RunningProgram::StartButton() const
{
    return Session.Grab(Window, ExpectedWindow::StartButton);
}

bool RunningProgram::TabUntilStartChanges(const QImage &Before, int TimeoutMs) const
{
    const QDeadlineTimer deadline(TimeoutMs);
    // A Tab may be lost while the window is still being activated, or on a loaded machine: press
    // it again when the focus has not moved after two seconds.
    do {
        Session.Key("Tab");
        if (WhileRunning([&] { return StartButton() != Before; }, 2000))
            return true;
    } while (!deadline.hasExpired() && !HasEnded());
    return false;
}

void RunningProgram::RequireKeys(int TimeoutMs)
{
    if (!IsReady())
        return;
    const QDeadlineTimer deadline(TimeoutMs);
    // Start shows the focus only when Tab has moved it there: the Close button has it at start,
    // and a window not yet active shows it nowhere.
    const QImage unfocused = StartButton();
    if (!TabUntilStartChanges(unfocused, TimeoutMs)) {
        Problem = QStringLiteral("takes no keys after %1 ms: no Tab changed Start").arg(TimeoutMs);
        return;
    }
    // Once one Tab arrived, the next one does too.
    Session.Key("Tab");
    if (!WhileRunning([&] { return StartButton() == unfocused; },
                      int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        Problem = QStringLiteral("takes no keys after %1 ms: Start changed after a Tab, and the "
                                 "next Tab did not change it back")
                      .arg(TimeoutMs);
    }
}

bool HeadingPainted(const Desktop &Session, WindowId Window)
{
    // A window not painted yet is black: the background must be light and the heading dark on it.
    const QImage background = Session.Grab(Window, QRect(ExpectedWindow::Background, QSize(1, 1)));
    if (background.isNull() || qGray(background.pixel(0, 0)) < 150)
        return false;
    const QImage heading = Session.Grab(Window, ExpectedWindow::Heading);
    for (int y = 0; y < heading.height(); ++y) {
        for (int x = 0; x < heading.width(); ++x) {
            if (qGray(heading.pixel(x, y)) < 100)
                return true;
        }
    }
    return false;
}

QString RunningProgram::Shown() const
{
    if (!Digits)
        return QStringLiteral("??");
    // Both cells in one grab: one moment on the screen, and one round trip.
    const QSize cell = Digits->CellSize();
    const QRect cells = QRect(ExpectedWindow::Tens, cell) | QRect(ExpectedWindow::Units, cell);
    const QImage both = Session.Grab(Window, cells);
    const auto read = [&](QPoint At) {
        if (both.size() != cells.size())
            return QLatin1Char('?');
        const QImage pixels = both.copy(QRect(At - cells.topLeft(), cell));
        return QLatin1Char(ByShape ? Digits->ReadShape(pixels) : Digits->Read(pixels, 8));
    };
    return QString(read(ExpectedWindow::Tens)) + read(ExpectedWindow::Units);
}

bool RunningProgram::WaitUntilShown(const QString &State, int TimeoutMs) const
{
    return WhileRunning([&] { return Shown() == State; }, TimeoutMs);
}

QString RunningProgram::WaitUntilReached(const QString &State, int TimeoutMs) const
{
    QString reached;
    QString last;
    // When the last read began, and the earliest the state it read can have come: as the read
    // before its first one began.
    qint64 lastReadMs = QDeadlineTimer::current().deadline();
    qint64 lastEarliestMs = lastReadMs;
    WhileRunning(
        [&] {
            const qint64 readMs = QDeadlineTimer::current().deadline();
            const QString shown = Shown();
            if (shown != last)
                lastEarliestMs = lastReadMs;
            if (shown == last && IsShownState(shown) && shown.toInt() >= State.toInt())
                reached = shown;
            last = shown;
            lastReadMs = readMs;
            return !reached.isEmpty();
        },
        TimeoutMs);
    Reached = reached;
    ReachedEarliestMs = lastEarliestMs;
    return reached;
}

CounterWatch RunningProgram::WatchUntilNineNine(int TimeoutMs, const QString &From) const
{
    QElapsedTimer clock;
    clock.start();
    const qint64 startMs = QDeadlineTimer::current().deadline();
    std::vector<CounterRead> reads;
    WhileRunning(
        [&] {
            const QString shown = Shown();
            reads.push_back({ clock.elapsed(), shown });
            return shown == QLatin1String("99") && reads.size() >= 2
                && reads[reads.size() - 2].Shown == shown;
        },
        TimeoutMs);
    // From, when the last wait returned it, came no earlier than that wait kept.
    std::optional<qint64> fromSinceMs;
    if (!From.isEmpty() && From == Reached)
        fromSinceMs = ReachedEarliestMs - startMs;
    return JudgeCounterWatch(reads, clock.elapsed(), HasEnded(), From, fromSinceMs);
}

bool RunningProgram::EndedWithZero(int TimeoutMs)
{
    return Proc->waitForFinished(TimeoutMs) && Proc->exitStatus() == QProcess::NormalExit
        && Proc->exitCode() == 0;
}

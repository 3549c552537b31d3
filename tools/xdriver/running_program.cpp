/*
 * Starts the program on a private X display, finds its window and drives it with synthetic clicks,
 * while its counter is read back from the window's pixels. The background colour sampled at start
 * builds the digit pictures that every later read is compared with. Clicks are worked out inside
 * the client area and then moved to screen coordinates.
 */
#include "running_program.h"

#include <QDeadlineTimer>
#include <QThread>

RunningProgram::RunningProgram(const XSession &Session, const QString &Executable)
    : Session(Session),
      Proc(Session.Launch(Executable)),
      Window(Session.FindWindow(QStringLiteral("Zirbolat")))
{
    if (!Window)
        return;
    // Let the first frame reach the server; the digits' background is the window's own.
    QThread::msleep(300);
    Digits = std::make_unique<DigitImages>(
        Session.Grab(Window, QRect(10, 200, 1, 1)).pixelColor(0, 0));
}

RunningProgram::~RunningProgram()
{
    if (Proc->state() != QProcess::NotRunning) {
        Proc->kill();
        Proc->waitForFinished(3000);
    }
}

QPoint RunningProgram::ClientPoint(QPoint Point) const
{
    return Session.ClientRect(Window).topLeft() + Point;
}

void RunningProgram::ClickStart() const
{
    // Half the button's 113 by 30 size is added to its corner, to hit the middle.
    Session.Click(ClientPoint({ 38 + 56, 53 + 15 }));
}

void RunningProgram::ClickCloseButton() const
{
    Session.Click(ClientPoint({ 276 + 65, 265 + 16 }));
}

QPoint RunningProgram::CloseBox() const
{
    const QRect frame = Session.FrameRect(Window);
    const QRect client = Session.ClientRect(Window);
    // Halfway down the title bar: a frame top of 100 and a client top of 120 give 110.
    return { frame.right() - 10, frame.top() + (client.top() - frame.top()) / 2 };
}

QString RunningProgram::Shown() const
{
    if (!Digits)
        return QStringLiteral("??");
    const QSize cell = Digits->CellSize();
    const auto read = [&](int X) {
        return QLatin1Char(Digits->Read(Session.Grab(Window, QRect(QPoint(X, 100), cell)), 8));
    };
    // The cells are grabbed separately, so a change from 39 to 40 between them can read as 30 or
    // 49.
    return QString(read(100)) + read(130);
}

bool RunningProgram::WaitUntilShown(const QString &State, int TimeoutMs) const
{
    const QDeadlineTimer deadline(TimeoutMs);
    // One matching read is enough, and even a timeout of 0 gets one look.
    while (Shown() != State) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QStringList RunningProgram::WatchUntilNineNine(int TimeoutMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    QStringList seen;
    QString previous;
    // The list may end before 99, on timeout or when the program exits.
    while (!deadline.hasExpired() && Proc->state() != QProcess::NotRunning) {
        // A state counts once read twice in a row: a read between the drawing of the tens and
        // of the units digit catches a moment that lasts microseconds, never twice.
        const QString shown = Shown();
        const bool confirmed = shown == previous && shown[0].isDigit() && shown[1].isDigit();
        previous = shown;
        if (confirmed && (seen.isEmpty() || seen.last() != shown))
            seen << shown;
        if (confirmed && shown == QLatin1String("99"))
            break;
        QThread::msleep(5);
    }
    return seen;
}

bool RunningProgram::EndedWithZero(int TimeoutMs)
{
    // After a crash the exit code means nothing, so the status is checked first.
    return Proc->waitForFinished(TimeoutMs) && Proc->exitStatus() == QProcess::NormalExit
        && Proc->exitCode() == 0;
}

bool Ascending(const QStringList &States)
{
    // Equal neighbours fail; an empty list or a single state passes.
    for (qsizetype i = 1; i < States.size(); ++i) {
        if (States[i].toInt() <= States[i - 1].toInt())
            return false;
    }
    return true;
}

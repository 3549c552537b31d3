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
    return QString(read(100)) + read(130);
}

bool RunningProgram::WaitUntilShown(const QString &State, int TimeoutMs) const
{
    const QDeadlineTimer deadline(TimeoutMs);
    while (Shown() != State) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool RunningProgram::EndedWithZero(int TimeoutMs)
{
    return Proc->waitForFinished(TimeoutMs) && Proc->exitStatus() == QProcess::NormalExit
        && Proc->exitCode() == 0;
}

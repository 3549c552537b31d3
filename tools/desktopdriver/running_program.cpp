#include "running_program.h"

#include "expected_window.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

RunningProgram::RunningProgram(const Desktop &Session, const Command &Start) : Session(Session)
{
    ErrorOutput.open();
    Proc = Session.Launch(Start, ErrorOutput.fileName());
    Window = Session.FindWindow(Proc->processId(), QLatin1String(ExpectedWindow::Title));
    // The digits' background is the window's own, read once the first frame is there.
    if (Window && WaitUntil([this] { return HeadingPainted(); }, 10000)) {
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
        what += Window
            ? (Digits ? QStringLiteral("window shown")
                      : QStringLiteral("window found, heading not painted"))
            : QStringLiteral("no window titled \"%1\"").arg(QLatin1String(ExpectedWindow::Title));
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
    return { frame.right() - 10, frame.top() + (client.top() - frame.top()) / 2 };
}

bool RunningProgram::HeadingPainted() const
{
    return ::HeadingPainted(Session, Window);
}

bool RunningProgram::WaitUntilTakingKeys(int TimeoutMs) const
{
    const QDeadlineTimer deadline(TimeoutMs);
    // Start shows the focus only when Tab has moved it there: the Close button has it at start,
    // and a window not yet active shows it nowhere.
    const auto startButton = [this] {
        return Session.Grab(Window, ExpectedWindow::StartButton);
    };
    const QImage unfocused = startButton();
    // A Tab may be lost while the window is still being activated: press it again when the
    // focus has not moved after two seconds. Once one arrived, the next one does too.
    bool moved = false;
    while (!moved && !deadline.hasExpired()) {
        Session.Key("Tab");
        moved = WaitUntil([&] { return startButton() != unfocused; }, 2000);
    }
    if (!moved)
        return false;
    Session.Key("Tab");
    return WaitUntil([&] { return startButton() == unfocused; },
                     int(std::max<qint64>(deadline.remainingTime(), 0)));
}

void RunningProgram::RequireKeys(int TimeoutMs)
{
    if (IsReady() && !WaitUntilTakingKeys(TimeoutMs))
        Problem = QStringLiteral("takes no keys after %1 ms").arg(TimeoutMs);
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
    return WaitUntil([&] { return Shown() == State; }, TimeoutMs);
}

CounterWatch RunningProgram::WatchUntilNineNine(int TimeoutMs, const QString &From)
{
    // Each state stays for more than 100 ms; a quarter of that is left for the screen showing one
    // state late and the next on time.
    constexpr qint64 StateMs = 100;
    constexpr qint64 SlackMs = 25;
    struct Read
    {
        qint64 At;
        QString Shown;
    };
    QElapsedTimer clock;
    clock.start();
    // The watch's start stands for a read of the state before From.
    std::vector<Read> reads { { 0, QString() } };
    WaitUntil(
        [&] {
            if (Proc->state() == QProcess::NotRunning)
                return true;
            const QString shown = Shown();
            reads.push_back({ clock.elapsed(), shown });
            // A state counts once read twice in a row: a read between the drawing of the tens
            // and of the units digit catches a moment that lasts microseconds, never twice.
            return shown == QLatin1String("99") && reads[reads.size() - 2].Shown == shown;
        },
        TimeoutMs);
    const bool ended = Proc->state() == QProcess::NotRunning;
    // The end stands for a read of what comes after the last state.
    reads.push_back({ clock.elapsed(), QString() });

    CounterWatch watch;
    watch.Reads = int(reads.size()) - 2;
    watch.Ms = reads.back().At;
    // Where each state seen was first and last read.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 2; i + 1 < reads.size(); ++i) {
        const QString &shown = reads[i].Shown;
        const bool confirmed
            = shown == reads[i - 1].Shown && shown[0].isDigit() && shown[1].isDigit();
        if (confirmed && (watch.Seen.isEmpty() || watch.Seen.last() != shown)) {
            watch.Seen << shown;
            spans.emplace_back(i - 1, i);
        } else if (!watch.Seen.isEmpty() && shown == watch.Seen.last()) {
            spans.back().second = i;
        }
    }
    for (std::size_t j = 0; j + 1 < reads.size(); ++j) {
        watch.LongestBlindMs = std::max(watch.LongestBlindMs,
                                        reads[std::min(j + 2, reads.size() - 1)].At - reads[j].At);
    }

    // The states between two seen ones (or before the first, or after the last of a program that
    // ended): Since is when the state before them was first read, After and Before the reads
    // around them.
    const auto judge
        = [&](int First, int Last, qint64 Since, std::size_t After, std::size_t Before) {
              if (First > Last)
                  return;
              // A state shown between two reads lies between them; unseen, it had at most one read.
              qint64 blind = 0;
              for (std::size_t j = After; j < Before; ++j)
                  blind = std::max(blind, reads[std::min(j + 2, Before)].At - reads[j].At);
              // A desktop that stalls shows the states drawn meanwhile late, or not at all: the
              // state before them then stays on screen for the time of those too.
              const qint64 needed = (Last - First + 2) * StateMs - SlackMs;
              if (blind >= StateMs - SlackMs || reads[Before].At - Since >= needed)
                  return;
              for (int state = First; state <= Last; ++state)
                  watch.Missed << QStringLiteral("%1").arg(state, 2, 10, QLatin1Char('0'));
              QStringList around;
              for (std::size_t j = After; j <= Before; ++j)
                  around << QStringLiteral("%1 at %2").arg(reads[j].Shown).arg(reads[j].At);
              watch.MissedReads << around.join(QLatin1String(", "));
          };
    if (!watch.Seen.isEmpty()) {
        // From may have been on screen for most of its time before the watch began.
        if (!From.isEmpty())
            judge(From.toInt(), watch.Seen.first().toInt() - 1, -StateMs, 0, spans.front().first);
        for (std::size_t k = 1; k < spans.size(); ++k) {
            judge(watch.Seen[qsizetype(k) - 1].toInt() + 1, watch.Seen[qsizetype(k)].toInt() - 1,
                  reads[spans[k - 1].first].At, spans[k - 1].second, spans[k].first);
        }
        if (ended)
            judge(watch.Seen.last().toInt() + 1, 98, reads[spans.back().first].At,
                  spans.back().second, reads.size() - 1);
    }
    return watch;
}

QString CounterWatch::Trace() const
{
    return QStringLiteral(
               "seen %1; missed %2; %3 reads in %4 ms (%5 a second), longest blind %6 ms")
               .arg(Seen.join(QLatin1Char(' ')),
                    Missed.isEmpty() ? QStringLiteral("none") : Missed.join(QLatin1Char(' ')))
               .arg(Reads)
               .arg(Ms)
               .arg(Ms > 0 ? qint64(Reads) * 1000 / Ms : 0)
               .arg(LongestBlindMs)
        + (MissedReads.isEmpty() ? QString()
                                 : QStringLiteral("; the reads around what was missed: ")
                   + MissedReads.join(QLatin1String("; ")));
}

bool RunningProgram::EndedWithZero(int TimeoutMs)
{
    return Proc->waitForFinished(TimeoutMs) && Proc->exitStatus() == QProcess::NormalExit
        && Proc->exitCode() == 0;
}

bool Ascending(const QStringList &States)
{
    for (qsizetype i = 1; i < States.size(); ++i) {
        if (States[i].toInt() <= States[i - 1].toInt())
            return false;
    }
    return true;
}

// Measures Zirbolat against the floor the toolkit sets and prints one table. Each figure is a
// median over repeated runs after a warm-up; comparisons are paired run by run.
#include "expected_window.h"
#include "running_program.h"
#include "wine_prefix.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

// The programs measured, in this build.
extern const char ZirbolatExecutable[], MinimalLabelExecutable[], TextoutBenchExecutable[],
    IdleTurnBenchExecutable[];

namespace {

const QString Zirbolat = QString::fromUtf8(ZirbolatExecutable);
const QString Floor = QString::fromUtf8(MinimalLabelExecutable);

// Takes its list by value: the sort leaves the caller's run order alone, and callers pass the same
// list twice. The element at index size / 2 is the true middle of an odd count (index 10 of 21)
// and the upper of the two middle ones of an even count. An empty list gives 0.
double Median(std::vector<double> Values)
{
    std::ranges::sort(Values);
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

// One line of the printed table, with its figures already turned into text. Met is decided from
// the numbers before they are rounded for the table, so a ratio of 1.0504 prints as 1.050 and
// still misses a goal of 1.05.
struct Row
{
    QString Measure, Ours, Floor, Ratio, Goal;
    bool Met;
};

struct StartupSample
{
    double Ms = 0;
    double PeakMiB = 0;
};

// From process start to the heading painted on the X server; and the peak resident memory.
StartupSample MeasureStartup(const XSession &Session, const Command &Start, const QString &Title)
{
    // The clock starts before the launch, so that creating the process counts as part of the
    // start-up.
    QElapsedTimer clock;
    clock.start();
    const auto process = Session.Launch(Start);
    const XWindow window = Session.FindWindow(process->processId(), Title, 10000, 1);
    StartupSample sample;
    // The 10 s limit counts from the launch and so includes the search for the window; without a
    // window the loop is skipped. Sleeping half a millisecond between looks bounds how late the
    // painted heading is noticed without keeping a processor busy.
    while (window && !HeadingPainted(Session, window) && clock.elapsed() < 10000)
        QThread::usleep(500);
    // Read before the pause below, whose 300 ms must not enter the figure.
    sample.Ms = double(clock.nsecsElapsed()) / 1e6;
    QThread::msleep(300);
    // VmHWM is the kernel's high-water mark of resident memory. It has to be read while the
    // process still lives, and after the pause, so that memory taken just after the first paint is
    // included.
    sample.PeakMiB = double(StatusKiB(process->processId(), "VmHWM")) / 1024.0;
    process->kill();
    // Waiting for the end keeps this process from running into the next measurement.
    process->waitForFinished(3000);
    return sample;
}

// Runs a helper program to its end and returns what it printed.
QByteArray Output(const XSession &Session, const QString &Executable, const QStringList &Arguments)
{
    const auto process = Session.Launch(Executable, Arguments);
    process->waitForFinished(120000);
    return process->readAllStandardOutput();
}

QString Fixed(double Value, int Decimals)
{
    return QString::number(Value, 'f', Decimals);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const XSession session;
    if (!session.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.Error));
        return 1;
    }
    // Arguments choose measures (startup, run, textout, idle, cpu); none means all.
    const QStringList chosen = QCoreApplication::arguments().mid(1);
    const auto wanted = [&](const char *Measure) {
        return chosen.isEmpty() || chosen.contains(QLatin1String(Measure));
    };
    std::vector<Row> rows;
    const auto progress = [](const char *What) {
        std::fprintf(stderr, "measuring %s...\n", What);
    };

    if (wanted("startup")) {
        progress("start-up and memory (2 warm-up + 21 paired runs)");
        std::vector<double> ours;
        std::vector<double> floor;
        std::vector<double> ratios;
        std::vector<double> oursMiB;
        std::vector<double> floorMiB;
        std::vector<double> extraMiB;
        for (int run = 0; run < 23; ++run) {
            const StartupSample z
                = MeasureStartup(session, { Zirbolat, {}, {} }, QStringLiteral("Zirbolat"));
            const StartupSample f
                = MeasureStartup(session, { Floor, {}, {} }, QStringLiteral("Zirbolat floor"));
            if (run < 2)
                continue;
            ours.push_back(z.Ms);
            floor.push_back(f.Ms);
            ratios.push_back(z.Ms / f.Ms);
            oursMiB.push_back(z.PeakMiB);
            floorMiB.push_back(f.PeakMiB);
            extraMiB.push_back(z.PeakMiB - f.PeakMiB);
        }
        rows.push_back({ "start-up to first painted frame, ms", Fixed(Median(ours), 1),
                         Fixed(Median(floor), 1), Fixed(Median(ratios), 3), "ratio <= 1.05",
                         Median(ratios) <= 1.05 });
        rows.push_back({ "peak resident memory, MiB", Fixed(Median(oursMiB), 1),
                         Fixed(Median(floorMiB), 1), "+" + Fixed(Median(extraMiB), 2) + " MiB",
                         "<= +3 MiB", Median(extraMiB) <= 3 });
    }

    if (wanted("run")) {
        progress("run length (3 runs of about 10 s)");
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            const RunningProgram program(session, Zirbolat);
            QElapsedTimer clock;
            clock.start();
            program.ClickStart();
            while (program.Shown() != QLatin1String("99") && clock.elapsed() < 20000)
                QThread::usleep(500);
            runs.push_back(double(clock.nsecsElapsed()) / 1e9);
        }
        // A wait ends on the first tick read more than a step's ticks after the one it began
        // with, and the next wait begins with that tick: on a 1 ms tick, the chained waits of a
        // run span its states times the shortest step.
        const double runFloor = ExpectedWindow::States * ExpectedWindow::ShortestStepMs / 1000.0;
        rows.push_back({ "run length, Start click to 9 9, s", Fixed(Median(runs), 3),
                         Fixed(runFloor, 3), Fixed(Median(runs) / runFloor, 4), "<= 10.10 s",
                         Median(runs) <= 10.10 });
    }

    if (wanted("textout")) {
        progress("TextOut");
        for (const bool onX : { true, false }) {
            const QStringList arguments
                = onX ? QStringList() : QStringList { "-platform", "offscreen" };
            const QList<QByteArray> figures
                = Output(session, QString::fromUtf8(TextoutBenchExecutable), arguments)
                      .trimmed()
                      .split(' ');
            const double median = figures.value(0).toDouble();
            const double p99 = figures.value(1).toDouble();
            rows.push_back({ onX ? "one TextOut on Xvfb, us (median / p99)"
                                 : "one TextOut offscreen, us (median / p99)",
                             Fixed(median, 1) + " / " + Fixed(p99, 1), "-", "-",
                             onX ? "<= 250 us" : "-", !onX || median <= 250 });
        }
    }

    if (wanted("idle")) {
        progress("idle turn of the wait");
        for (const bool onX : { true, false }) {
            QStringList arguments { "--benchmark_format=json", "--benchmark_repetitions=9",
                                    "--benchmark_report_aggregates_only=true" };
            if (!onX)
                arguments << "-platform"
                          << "offscreen";
            const QJsonArray results
                = QJsonDocument::fromJson(
                      Output(session, QString::fromUtf8(IdleTurnBenchExecutable), arguments))
                      .object()
                      .value("benchmarks")
                      .toArray();
            double ns = 0;
            for (const auto &result : results) {
                if (result.toObject().value("aggregate_name") == QLatin1String("median"))
                    ns = result.toObject().value("real_time").toDouble();
            }
            rows.push_back(
                { onX ? "idle turn of the wait on Xvfb, us" : "idle turn of the wait offscreen, us",
                  Fixed(ns / 1000, 2), "-", "-", "<= 2 us", ns > 0 && ns <= 2000 });
        }
    }

    if (wanted("cpu")) {
        progress("processor time in 10 s of idling (both at once)");
        RunningProgram program(session, Zirbolat);
        const auto floorProcess = session.Launch(Floor);
        session.FindWindow(floorProcess->processId(), QStringLiteral("Zirbolat floor"));
        QThread::msleep(1000);
        const qint64 z = program.Process().processId();
        const qint64 f = floorProcess->processId();
        const long long zBefore = CpuTicks(z);
        const long long fBefore = CpuTicks(f);
        QThread::msleep(10000);
        const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
        const double zMs = double(CpuTicks(z) - zBefore) * msPerTick;
        const double fMs = double(CpuTicks(f) - fBefore) * msPerTick;
        rows.push_back({ "processor time in 10 s idle, ms", Fixed(zMs, 0), Fixed(fMs, 0), "-",
                         "none beyond noise", zMs <= fMs + 10 });
        floorProcess->kill();
        floorProcess->waitForFinished(3000);
    }

    // The Windows release under Wine against the floor deployed the same way: the same archive
    // with the minimal program in place of Zirbolat.
    const QString archive = qEnvironmentVariable("ZIRBOLAT_WINDOWS_ARCHIVE");
    const QString floorExe = qEnvironmentVariable("ZIRBOLAT_WINDOWS_FLOOR");
    if (wanted("windows") && !archive.isEmpty() && !floorExe.isEmpty()) {
        progress("the Windows release under Wine (twice 1 warm-up + 41 paired runs)");
        QTemporaryDir ours;
        QTemporaryDir floor;
        const auto run
            = [](const QString &Program, const QStringList &Arguments, const QString &Folder) {
                  QProcess process;
                  process.setWorkingDirectory(Folder);
                  process.start(Program, Arguments);
                  process.waitForFinished(120000);
              };
        for (const QTemporaryDir *folder : { &ours, &floor })
            run(QStringLiteral("unzip"), { QStringLiteral("-q"), archive }, folder->path());
        QFile::remove(floor.filePath(QStringLiteral("zirbolat.exe")));
        QFile::copy(floorExe, floor.filePath(QStringLiteral("minimal_label.exe")));
        // Both packed alike, so that only their contents differ.
        for (const QTemporaryDir *folder : { &ours, &floor })
            run(QStringLiteral("zip"),
                { QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-9"),
                  QStringLiteral("packed.zip"), QStringLiteral(".") },
                folder->path());
        const double oursKiB
            = double(QFileInfo(ours.filePath(QStringLiteral("packed.zip"))).size()) / 1024;
        const double floorKiB
            = double(QFileInfo(floor.filePath(QStringLiteral("packed.zip"))).size()) / 1024;
        rows.push_back({ "Windows archive, KiB", Fixed(oursKiB, 0), Fixed(floorKiB, 0),
                         Fixed(oursKiB / floorKiB, 3), "ratio <= 1.05",
                         oursKiB / floorKiB <= 1.05 });

        // Wine's message font, which the buttons are drawn in, names no installed font; Qt then
        // searches a fallback at the first button it draws. The second measure gives the prefix
        // an installed one, as Windows has.
        const auto measureUnderWine = [&](const char *Measure, const QString &MessageFont) {
            WinePrefix wine(session);
            if (!MessageFont.isEmpty() && !wine.SetMessageFont(MessageFont))
                wine.Error = QStringLiteral("the message font could not be set");
            std::vector<double> oursMs;
            std::vector<double> floorMs;
            std::vector<double> ratios;
            for (int i = 0; i < 42 && wine.Error.isEmpty(); ++i) {
                const StartupSample z = MeasureStartup(
                    session, wine.Run(ours.filePath(QStringLiteral("zirbolat.exe"))),
                    QStringLiteral("Zirbolat"));
                const StartupSample f = MeasureStartup(
                    session, wine.Run(floor.filePath(QStringLiteral("minimal_label.exe"))),
                    QStringLiteral("Zirbolat floor"));
                if (i == 0)
                    continue;
                oursMs.push_back(z.Ms);
                floorMs.push_back(f.Ms);
                ratios.push_back(z.Ms / f.Ms);
            }
            rows.push_back({ Measure, Fixed(Median(oursMs), 1), Fixed(Median(floorMs), 1),
                             Fixed(Median(ratios), 3), "ratio <= 1.05",
                             !ratios.empty() && Median(ratios) <= 1.05 });
        };
        measureUnderWine("start-up under Wine to first painted frame, ms", {});
        measureUnderWine("the same, message font installed (Liberation Sans), ms",
                         QStringLiteral("Liberation Sans"));
    }

    std::printf("| measure | Zirbolat | floor | ratio | goal | met |\n|---|---|---|---|---|---|\n");
    for (const Row &row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(row.Measure),
                    qPrintable(row.Ours), qPrintable(row.Floor), qPrintable(row.Ratio),
                    qPrintable(row.Goal), row.Met ? "yes" : "NO");
    }
    return 0;
}

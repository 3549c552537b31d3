// Shows what Zirbolat does on a machine without a display: starts it in a virtual X server,
// presses Start, saves pictures of the window at 0 5, 5 0 and 9 9, presses Close, and reports
// where the pictures are and how the program ended.
//
//     zirbolat_demo ZIRBOLAT_EXECUTABLE OUTPUT_DIRECTORY
#include "running_program.h"
#include "x_session.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zirbolat_demo ZIRBOLAT_EXECUTABLE OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QString executable = QString::fromLocal8Bit(argv[1]);
    QDir output(QString::fromLocal8Bit(argv[2]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }

    const XSession session;
    if (!session.Error.isEmpty()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(session.Error));
        return 1;
    }
    RunningProgram program(session, executable);
    if (!program.IsReady()) {
        std::fprintf(stderr, "Zirbolat did not show its window\n");
        return 1;
    }

    std::printf("Pressing Start; the counter takes about ten seconds.\n");
    program.ClickStart();
    const QRect frame = session.FrameRect(program.Id());
    for (const char *state : { "05", "50", "99" }) {
        if (!program.WaitUntilShown(QLatin1String(state), 15000)) {
            std::fprintf(stderr, "the counter did not reach %s\n", state);
            return 1;
        }
        const QString picture
            = output.absoluteFilePath(QStringLiteral("zirbolat-%1.png").arg(QLatin1String(state)));
        session.Grab(session.Root(), frame).save(picture);
        std::printf("  %c %c  %s\n", state[0], state[1], qPrintable(picture));
    }

    std::printf("Pressing Close.\n");
    program.ClickCloseButton();
    const bool ended = program.Process().waitForFinished(5000);
    if (!ended || program.Process().exitStatus() != QProcess::NormalExit) {
        std::printf("Zirbolat did not end by itself.\n");
        return 1;
    }
    std::printf("Zirbolat ended with exit status %d.\n", program.Process().exitCode());
    return program.Process().exitCode();
}

// The built program in a real window: a private X server with a window manager, synthetic input
// through XTest, pixels read back from the server.

#include "digit_images.h"
#include "x_session.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <functional>

namespace {

const QString Title = QStringLiteral("Zirbolat");

// The running program and its window; a program still running at the end is killed.
struct Program
{
    std::unique_ptr<QProcess> Process;
    XWindow Window = 0;

    Program() = default;
    Program(Program &&) = default;
    ~Program()
    {
        if (Process && Process->state() != QProcess::NotRunning) {
            Process->kill();
            Process->waitForFinished(3000);
        }
    }
};

} // namespace

class RealWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XSession> Session;
    std::unique_ptr<DigitImages> Digits;

    Program Launch()
    {
        Program program;
        program.Process = Session->Launch(QStringLiteral(ZIRBOLAT_EXECUTABLE));
        program.Window = Session->FindWindow(Title);
        // Let the first frame reach the server.
        QThread::msleep(300);
        return program;
    }

    QPoint ClientPoint(const Program &P, QPoint Point) const
    {
        return Session->ClientRect(P.Window).topLeft() + Point;
    }

    void ClickStart(const Program &P) const
    {
        Session->Click(ClientPoint(P, { 38 + 56, 53 + 15 }));
    }

    // The two digit cells as the server holds them: "35", "  " for background, '?' otherwise.
    QString Shown(const Program &P) const
    {
        const QSize cell = Digits->CellSize();
        const auto read = [&](int X) {
            return QLatin1Char(
                Digits->Read(Session->Grab(P.Window, QRect(QPoint(X, 100), cell)), 8));
        };
        return QString(read(100)) + read(130);
    }

    // True once the program has ended by itself with status 0.
    static bool EndedWithZero(Program &P, int TimeoutMs)
    {
        return P.Process->waitForFinished(TimeoutMs)
            && P.Process->exitStatus() == QProcess::NormalExit && P.Process->exitCode() == 0;
    }

    // The close box at the right end of the title bar that the window manager draws.
    QPoint CloseBox(const Program &P) const
    {
        const QRect frame = Session->FrameRect(P.Window);
        const QRect client = Session->ClientRect(P.Window);
        return { frame.right() - 10, frame.top() + (client.top() - frame.top()) / 2 };
    }

private slots:
    void initTestCase()
    {
        Session = std::make_unique<XSession>();
        QVERIFY2(Session->Error.isEmpty(), qPrintable(Session->Error));
        // The digits' background is the window's: read it off a plain spot of the window.
        Program program = Launch();
        QVERIFY(program.Window);
        const QColor background
            = Session->Grab(program.Window, QRect(10, 200, 1, 1)).pixelColor(0, 0);
        Digits = std::make_unique<DigitImages>(background);
        Session->RequestClose(program.Window);
        QVERIFY(EndedWithZero(program, 5000));
    }

    void cleanupTestCase() { Session.reset(); }

    void theWindowIsPlacedAndSizedAsDesigned()
    {
        Program program = Launch();
        QVERIFY(program.Window);
        QCOMPARE(Session->FrameRect(program.Window).topLeft(), QPoint(453, 144));
        QCOMPARE(Session->ClientRect(program.Window).size(), QSize(434, 326));
        QCOMPARE(Shown(program), QStringLiteral("  "));
    }

    void startCountsToNineNineAndARepaintClearsTheDigits()
    {
        Program program = Launch();
        QVERIFY(program.Window);
        ClickStart(program);
        QElapsedTimer clock;
        clock.start();
        QStringList seen;
        QString shown;
        while (clock.elapsed() < 15000 && shown != QLatin1String("99")) {
            shown = Shown(program);
            if (seen.isEmpty() || seen.last() != shown)
                seen << shown;
            QThread::msleep(20);
        }
        QCOMPARE(shown, QStringLiteral("99"));
        // Red digits in order: every state read differs from the one before and is larger.
        seen.removeAll(QStringLiteral("  "));
        QVERIFY2(seen.size() > 50, qPrintable(seen.join(QLatin1Char(' '))));
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i].toInt() > seen[i - 1].toInt(),
                     qPrintable(seen.join(QLatin1Char(' '))));
        QVERIFY2(clock.elapsed() >= 10000, qPrintable(QString::number(clock.elapsed())));

        // The digits stay until the window is repainted; then only the background is there.
        QThread::msleep(300);
        QCOMPARE(Shown(program), QStringLiteral("99"));
        Session->Resize(program.Window, { 500, 360 });
        QThread::msleep(500);
        QCOMPARE(Session->ClientRect(program.Window).size(), QSize(500, 360));
        QCOMPARE(Shown(program), QStringLiteral("  "));
    }

    void anIdleCloseEndsTheProgramAtOnce_data()
    {
        QTest::addColumn<std::function<void(RealWindowTest &, const Program &)>>("close");
        using Close = std::function<void(RealWindowTest &, const Program &)>;
        QTest::newRow("the close box")
            << Close([](RealWindowTest &t, const Program &p) { t.Session->Click(t.CloseBox(p)); });
        QTest::newRow("Close in the window menu") << Close([](RealWindowTest &t, const Program &) {
            t.Session->Key("space", "Alt_L");
            QThread::msleep(300);
            t.Session->Key("c");
        });
        QTest::newRow("the Close button") << Close([](RealWindowTest &t, const Program &p) {
            t.Session->Click(t.ClientPoint(p, { 276 + 65, 265 + 16 }));
        });
        QTest::newRow("Space right after start")
            << Close([](RealWindowTest &t, const Program &) { t.Session->Key("space"); });
        QTest::newRow("Alt+C") << Close(
            [](RealWindowTest &t, const Program &) { t.Session->Key("c", "Alt_L"); });
        QTest::newRow("a close request from a taskbar") << Close(
            [](RealWindowTest &t, const Program &p) { t.Session->RequestClose(p.Window); });
    }

    void anIdleCloseEndsTheProgramAtOnce()
    {
        QFETCH(std::function<void(RealWindowTest &, const Program &)>, close);
        Program program = Launch();
        QVERIFY(program.Window);
        close(*this, program);
        QVERIFY(EndedWithZero(program, 3000));
    }

    void aCloseDuringARunLeavesTheWindowCountingUntilNineNine()
    {
        Program program = Launch();
        QVERIFY(program.Window);
        ClickStart(program);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && Shown(program) < QLatin1String("20"))
            QThread::msleep(20);
        Session->Click(CloseBox(program));

        // The window stays and keeps counting until 9 9; then the program ends with 0.
        QStringList seen;
        while (program.Process->state() != QProcess::NotRunning && clock.elapsed() < 15000) {
            const QString shown = Shown(program);
            if (shown.trimmed().size() == 2 && (seen.isEmpty() || seen.last() != shown))
                seen << shown;
            QThread::msleep(10);
        }
        const qint64 endedAfter = clock.elapsed();
        QVERIFY(EndedWithZero(program, 1000));
        QVERIFY2(endedAfter >= 10000, qPrintable(QString::number(endedAfter)));
        QVERIFY2(seen.size() > 40 && seen.last() >= QLatin1String("98"),
                 qPrintable(seen.join(QLatin1Char(' '))));
    }

    void anIdleProgramUsesNoProcessorTime()
    {
        Program program = Launch();
        QVERIFY(program.Window);
        QThread::msleep(500);
        const long long before = CpuTicks(program.Process->processId());
        QThread::msleep(3000);
        const long long used = CpuTicks(program.Process->processId()) - before;
        QVERIFY2(before >= 0 && used <= 1, qPrintable(QStringLiteral("%1 ticks in 3 s").arg(used)));
    }

    void withoutADisplayItSaysSoAndEndsWithOne()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZIRBOLAT_EXECUTABLE));
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(message.count(QLatin1Char('\n')), 1);
        QVERIFY2(message.contains(QLatin1String("no display"))
                     && message.contains(QLatin1String("DISPLAY")),
                 qPrintable(message));
    }
};

int main(int argc, char *argv[])
{
    // This process only renders reference digits; the program under test gets the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RealWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "real_window_test.moc"

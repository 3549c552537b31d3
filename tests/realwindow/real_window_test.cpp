// The built program in a real window: a private X server with a window manager, synthetic input
// through XTest, pixels read back from the server.

#include "digit_images.h"
#include "x_session.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThread>

namespace {

const QString Title = QStringLiteral("Zirbolat");

// The running program and its window.
struct Program
{
    std::unique_ptr<QProcess> Process;
    XWindow Window = 0;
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

    void ClickStart(const Program &P) const { Session->Click(ClientPoint(P, { 38 + 56, 53 + 15 })); }

    // The two digit cells as the server holds them: "35", "  " for background, '?' otherwise.
    QString Shown(const Program &P) const
    {
        const QSize cell = Digits->CellSize();
        const auto read = [&](int X) {
            return QLatin1Char(Digits->Read(Session->Grab(P.Window, QRect(QPoint(X, 100), cell)), 8));
        };
        return QString(read(100)) + read(130);
    }

    static bool Ended(Program &P, int TimeoutMs)
    {
        return P.Process->waitForFinished(TimeoutMs) && P.Process->exitStatus() == QProcess::NormalExit;
    }

private slots:
    void initTestCase()
    {
        Session = std::make_unique<XSession>();
        QVERIFY2(Session->Error.isEmpty(), qPrintable(Session->Error));
        // The digits' background is the window's: read it off a plain spot of the window.
        Program program = Launch();
        QVERIFY(program.Window);
        const QColor background = Session->Grab(program.Window, QRect(10, 200, 1, 1)).pixelColor(0, 0);
        Digits = std::make_unique<DigitImages>(background);
        Session->RequestClose(program.Window);
        QVERIFY(Ended(program, 5000));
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
            QVERIFY2(seen[i].toInt() > seen[i - 1].toInt(), qPrintable(seen.join(QLatin1Char(' '))));
        QVERIFY2(clock.elapsed() >= 10000, qPrintable(QString::number(clock.elapsed())));

        // The digits stay until the window is repainted; then only the background is there.
        QThread::msleep(300);
        QCOMPARE(Shown(program), QStringLiteral("99"));
        Session->Resize(program.Window, { 500, 360 });
        QThread::msleep(500);
        QCOMPARE(Session->ClientRect(program.Window).size(), QSize(500, 360));
        QCOMPARE(Shown(program), QStringLiteral("  "));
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

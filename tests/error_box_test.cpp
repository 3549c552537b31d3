// The default handling of an error that escapes a handler, when the program sets no handler of
// its own: a message box that goes on, or ends the program at once with exit status 0.

#include "test_application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct SeenBox
{
    QString Title;
    QString Text;
    bool Pressed = false; // false if the box had no button captioned as asked
};

// Waits for the error box to be shown, notes what it says, calls Before, and presses the button
// captioned Caption. A box without that button is closed all the same, so that the test fails at
// once instead of waiting for a press that never comes.
void PressOnTheErrorBox(const QString &Caption, SeenBox &Seen,
                        const std::function<void()> &Before = {})
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Caption, &Seen, Before] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        const QList<QAbstractButton *> buttons = box->buttons();
        const auto wanted = std::ranges::find_if(
            buttons, [&](QAbstractButton *B) { return B->text() == Caption; });
        Seen = { box->windowTitle(), box->text(), wanted != buttons.end() };
        if (Before)
            Before();
        if (Seen.Pressed)
            (*wanted)->click();
        else
            box->reject();
    });
    poll->start(10);
}

void ThrowLater(const char *Message)
{
    QMetaObject::invokeMethod(
        fzirbolat, [Message] { throw std::runtime_error(Message); }, Qt::QueuedConnection);
}

// Run as a program of its own: the program's window, an error, and Abort on the box. Abort ends
// the process at once, so the last lines are never reached.
int EndFromTheErrorBox()
{
    const TestApplication app;
    Application->CreateForm(fzirbolat);
    SeenBox seen;
    PressOnTheErrorBox(QStringLiteral("&Abort"), seen, [&seen] {
        std::printf("box: %s: %s\n", qPrintable(seen.Title), qPrintable(seen.Text));
        std::fflush(stdout);
    });
    QTimer::singleShot(0, fzirbolat, [] { ThrowLater("Fehler beim Zeichnen"); });
    // Were the program to go on, it would end here instead, after a while.
    QTimer::singleShot(5000, fzirbolat, [] { Application->Terminate(); });
    Application->Run();
    std::printf("went on after Abort\n");
    return 3;
}

// Run as a program of its own: an error in a handler during a run, after the close request. No
// box may appear; the error goes to stderr and the program ends after the run with status 0.
int ErrorAfterTheCloseRequest()
{
    const TestApplication app;
    Application->CreateForm(fzirbolat);
    auto *watch = new QTimer(fzirbolat);
    QObject::connect(watch, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget()) {
            std::printf("a box was shown\n");
            std::fflush(stdout);
            std::_Exit(4);
        }
    });
    watch->start(10);
    FakeTick::OnRead = [](std::uint64_t Tick) {
        if (Tick == 500) {
            fzirbolat->close();
            ThrowLater("Fehler nach dem Schließen");
        }
    };
    QTimer::singleShot(0, fzirbolat->bstart, &QAbstractButton::click);
    Application->Run();
    return 0;
}

QString Self; // this test program, started again for the case that ends the program

} // namespace

class ErrorBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void ignoreGoesOnAfterTheFailedHandler()
    {
        const TestApplication app;
        Application->CreateForm(fzirbolat);
        SeenBox seen;
        PressOnTheErrorBox(QStringLiteral("&Ignore"), seen);
        bool wentOn = false;
        QTimer::singleShot(0, fzirbolat, [&] {
            ThrowLater("Fehler im Handler");
            // Queued behind the failing call: runs only if processing goes on after the box.
            QMetaObject::invokeMethod(
                fzirbolat,
                [&] {
                    wentOn = true;
                    fzirbolat->close();
                },
                Qt::QueuedConnection);
        });
        QTimer::singleShot(20000, fzirbolat, [] { Application->Terminate(); });
        Application->Run();

        QCOMPARE(seen.Title, QStringLiteral("Zirbolat – Error"));
        QCOMPARE(seen.Text, QStringLiteral("Fehler im Handler"));
        QVERIFY2(seen.Pressed, "the box has no button \"&Ignore\"");
        QVERIFY(wentOn);
    }

    void abortEndsTheProgramAtOnceWithStatusZero()
    {
        QProcess program;
        program.start(Self, { QStringLiteral("--end-from-the-error-box") });
        QVERIFY(program.waitForFinished(30000));
        const QByteArray output = program.readAllStandardOutput();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(output, QByteArray("box: Zirbolat – Error: Fehler beim Zeichnen\n"));
        QCOMPARE(program.exitCode(), 0);
    }

    void anErrorAfterTheCloseRequestWritesOneLineAndNoBox()
    {
        QProcess program;
        program.start(Self, { QStringLiteral("--error-after-the-close-request") });
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // One line of its own, whatever Qt itself may have said.
        const QByteArray errors = program.readAllStandardError();
        QList<QByteArray> lines = errors.split('\n');
        lines.removeIf([](const QByteArray &line) { return !line.contains("Fehler"); });
        QCOMPARE(lines, QList<QByteArray>({ "zirbolat-test: Fehler nach dem Schließen" }));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--end-from-the-error-box") == 0)
        return EndFromTheErrorBox();
    if (argc == 2 && qstrcmp(argv[1], "--error-after-the-close-request") == 0)
        return ErrorAfterTheCloseRequest();
    Self = QString::fromLocal8Bit(argv[0]);
    ErrorBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "error_box_test.moc"

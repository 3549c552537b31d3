// The default handling of an error that escapes a handler, when the program sets no handler of
// its own: a message box that goes on, or ends the program at once with exit status 0.

#include "test_application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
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

// Waits for the error box to be shown, notes what it says, calls Before, and answers it: presses
// the button captioned Answer, or the key Answer names ("Return", "Escape"); then calls After,
// unless the answer ended the program. A box without that button is closed all the same, so that
// the test fails at once instead of waiting for a press that never comes.
void PressOnTheErrorBox(const QString &Answer, SeenBox &Seen,
                        const std::function<void()> &Before = {},
                        const std::function<void()> &After = {})
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Answer, &Seen, Before, After] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        const QList<QAbstractButton *> buttons = box->buttons();
        const auto wanted = std::ranges::find_if(
            buttons, [&](QAbstractButton *B) { return B->text() == Answer; });
        const bool key = Answer == QLatin1String("Return") || Answer == QLatin1String("Escape");
        Seen = { box->windowTitle(), box->text(), key || wanted != buttons.end() };
        if (Before)
            Before();
        if (key)
            QTest::keyClick(box, Answer == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
        else if (Seen.Pressed)
            (*wanted)->click();
        else
            box->reject();
        if (After)
            After();
    });
    poll->start(10);
}

void ThrowLater(const char *Message)
{
    QMetaObject::invokeMethod(
        fzirbolat, [Message] { throw std::runtime_error(Message); }, Qt::QueuedConnection);
}

// Run as a program of its own, since Abort ends the process at once: the program's window, an
// error, and the box answered with Answer (see PressOnTheErrorBox). A program that goes on after
// the answer says so and ends.
int AnswerTheErrorBox(const QString &Answer)
{
    const TestApplication app;
    Application->CreateForm(fzirbolat);
    SeenBox seen;
    PressOnTheErrorBox(
        Answer, seen,
        [&seen] {
            std::printf("box: %s: %s\n", qPrintable(seen.Title), qPrintable(seen.Text));
            std::fflush(stdout);
        },
        // Once the box has returned: Abort ends the program before that.
        [] {
            QTimer::singleShot(0, fzirbolat, [] {
                std::printf("went on\n");
                Application->Terminate();
            });
        });
    QTimer::singleShot(0, fzirbolat, [] { ThrowLater("Fehler beim Zeichnen"); });
    QTimer::singleShot(20000, fzirbolat, [] {
        std::printf("no answer\n");
        Application->Terminate();
    });
    Application->Run();
    return 0;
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

    // Only a deliberate click on Abort ends the program (at once, with status 0): Enter and
    // Escape, pressed by habit on a box, go on.
    void theBoxIsAnswered_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("Abort clicked") << "&Abort" << false;
        QTest::newRow("Ignore clicked") << "&Ignore" << true;
        QTest::newRow("Enter") << "Return" << true;
        QTest::newRow("Escape") << "Escape" << true;
    }

    void theBoxIsAnswered()
    {
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        QProcess program;
        program.start(Self, { QStringLiteral("--answer-the-error-box"), answer });
        QVERIFY(program.waitForFinished(40000));
        const QByteArray output = program.readAllStandardOutput();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(output,
                 QByteArray("box: Zirbolat – Error: Fehler beim Zeichnen\n")
                     + (goesOn ? "went on\n" : ""));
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
    if (argc == 3 && qstrcmp(argv[1], "--answer-the-error-box") == 0)
        return AnswerTheErrorBox(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && qstrcmp(argv[1], "--error-after-the-close-request") == 0)
        return ErrorAfterTheCloseRequest();
    Self = QString::fromLocal8Bit(argv[0]);
    ErrorBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "error_box_test.moc"

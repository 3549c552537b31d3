// What a Windows screen reader learns of the Windows release: the program unpacked from its zip and
// started under Wine in a private X server, and its window read through UI Automation by a client
// of ours (uia_client.exe) in the same Wine prefix, as Narrator reads it. What Wine's UI Automation
// cannot deliver, the client names; the test says so and checks everything else.

#include "expected_window.h"
#include "real_window_main.h"
#include "running_program.h"
#include "wine_prefix.h"
#include "x_session.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class UiAutomationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XSession> X;
    QTemporaryDir Unpacked;
    std::unique_ptr<WinePrefix> Wine;
    QString Client = qEnvironmentVariable("ZIRBOLAT_WINDOWS_UIA_CLIENT");

    std::unique_ptr<RunningProgram> Launch()
    {
        Command start = Wine->Run(Unpacked.filePath(QStringLiteral("zirbolat.exe")));
        // Wine's trace of the notifications the program raises, which its UI Automation takes
        // but does not pass on.
        start.Environment.insert(QStringLiteral("WINEDEBUG"),
                                 QStringLiteral("-all,fixme+uiautomation"));
        auto program = std::make_unique<RunningProgram>(*X, start);
        // As in the real-window checks under Wine: a click on the background activates the
        // window, which is ready once Tab moves the focus away and back.
        if (program->IsReady()) {
            program->ReadByShape();
            X->Click(program->ClientPoint(ExpectedWindow::Background));
        }
        program->RequireKeys(20000);
        return program;
    }

    std::unique_ptr<QProcess> StartClient(const QString &Mode, int TimeoutMs) const
    {
        return X->Launch(
            Wine->Run(Client, { Mode, QStringLiteral("Zirbolat"), QString::number(TimeoutMs) }));
    }

    // What the client printed so far, one entry per line.
    static QStringList Lines(QProcess &Client, QStringList &Read)
    {
        Client.waitForReadyRead(0);
        Read += QString::fromUtf8(Client.readAllStandardOutput())
                    .remove(QLatin1Char('\r'))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return Read;
    }

    // The window's elements as the client read them, one line each, indented by depth; what it
    // could not read goes to Unavailable.
    QStringList Tree(QStringList &Unavailable) const
    {
        const auto client = StartClient(QStringLiteral("tree"), 20000);
        QStringList read;
        const bool ended = client->waitForFinished(60000) && client->exitCode() == 0;
        Lines(*client, read);
        if (!ended)
            read << QStringLiteral("(the client failed)");
        Unavailable = read.filter(QRegularExpression(QStringLiteral("^unavailable: ")));
        for (const QString &line : std::as_const(Unavailable))
            read.removeAll(line);
        return read;
    }

    // Says what Wine's UI Automation could not deliver; true if it could not deliver What.
    static bool Missing(const QStringList &Unavailable, const QString &What)
    {
        const QStringList found = Unavailable.filter(What);
        if (!found.isEmpty())
            qInfo("Not reachable under Wine: %s", qPrintable(found.join(QLatin1String("; "))));
        return !found.isEmpty();
    }

private slots:
    void initTestCase()
    {
        X = std::make_unique<XSession>();
        QVERIFY2(X->Error.isEmpty(), qPrintable(X->Error));
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    { QStringLiteral("-q"), qEnvironmentVariable("ZIRBOLAT_WINDOWS_ARCHIVE"),
                      QStringLiteral("-d"), Unpacked.path() });
        QVERIFY(unzip.waitForFinished(60000) && unzip.exitCode() == 0);
        Wine = std::make_unique<WinePrefix>(*X);
        QVERIFY2(Wine->Error.isEmpty(), qPrintable(Wine->Error));
    }

    void cleanupTestCase()
    {
        Wine.reset();
        X.reset();
    }

    // A window named by its title; the heading, Start and Close, and the counter, which shows
    // nothing and comes last before a run; Close has the focus and its access key.
    void theWindowAndItsControlsAreThere()
    {
        const auto program = Launch();
        QVERIFY2(program->IsReady(), qPrintable(program->Describe()));
        QStringList unavailable;
        QStringList tree = Tree(unavailable);
        qInfo("%s", qPrintable(tree.join(QLatin1Char('\n'))));
        if (!Missing(unavailable, QStringLiteral("the access key")))
            QVERIFY2(tree.contains(QStringLiteral("  button \"Close\" key=Alt+C focused"))
                         || tree.contains(QStringLiteral("  button \"Close\" key=Alt+C")),
                     qPrintable(tree.join(QLatin1Char('|'))));
        if (!Missing(unavailable, QStringLiteral("the keyboard focus"))) {
            QVERIFY2(tree.filter(QStringLiteral(" focused")).size() == 1
                         && tree.filter(QStringLiteral(" focused"))
                                .constFirst()
                                .contains(QLatin1String("\"Close\"")),
                     qPrintable(tree.join(QLatin1Char('|'))));
        }
        tree.replaceInStrings(QRegularExpression(QStringLiteral(" (key=\\S+|focused)")), QString());
        QCOMPARE(tree,
                 QStringList({ "window \"Zirbolat\"", "  text \"Simulation eines Zirbolats\"",
                               "  button \"Start\"", "  button \"Close\"", "  text \"\"" }));
    }

    // During a run the first state, each new tens digit and the last are announced politely;
    // afterwards the counter reads "9 9" in its place between Start and Close.
    void aRunIsAnnouncedAndTheCounterReadsNineNine()
    {
        const auto program = Launch();
        QVERIFY2(program->IsReady(), qPrintable(program->Describe()));
        const auto listener = StartClient(QStringLiteral("listen"), 25000);
        QStringList heard;
        QVERIFY2(
            WaitUntil([&] { return Lines(*listener, heard).contains(QStringLiteral("listening")); },
                      30000, 20),
            qPrintable(heard.join(QLatin1Char('|'))));
        program->ClickStart();
        QVERIFY(program->WaitUntilShown(QStringLiteral("99"), 30000));

        const QStringList expected { "0 0", "1 0", "2 0", "3 0", "4 0", "5 0",
                                     "6 0", "7 0", "8 0", "9 0", "9 9" };
        const QRegularExpression pattern(QStringLiteral("^notification \"(.*)\" all$"));
        if (!Missing(heard, QStringLiteral("notifications"))) {
            WaitUntil([&] { return Lines(*listener, heard).filter(pattern).size() >= 11; }, 5000,
                      20);
            QStringList notified = heard.filter(pattern);
            notified.replaceInStrings(pattern, QStringLiteral("\\1"));
            QCOMPARE(notified, expected);
        } else {
            // What the program raised, as Wine's trace of the call shows it: the text and
            // NotificationProcessing_All (2), the polite kind.
            const QRegularExpression raised(QStringLiteral(
                "UiaRaiseNotificationEvent \\([0-9A-F]+, 4, 2, L\"([^\"]*)\", L\"\"\\)"));
            QStringList announced;
            for (const QString &line : program->StandardError().split(QLatin1Char('\n'))) {
                if (const auto match = raised.match(line); match.hasMatch())
                    announced << match.captured(1);
            }
            QCOMPARE(announced, expected);
        }
        Stop(listener.get());

        QStringList unavailable;
        QStringList tree = Tree(unavailable);
        tree.replaceInStrings(QRegularExpression(QStringLiteral(" (key=\\S+|focused)")), QString());
        QCOMPARE(tree,
                 QStringList({ "window \"Zirbolat\"", "  text \"Simulation eines Zirbolats\"",
                               "  button \"Start\"", "  text \"9 9\"", "  button \"Close\"" }));
    }
};

REAL_WINDOW_TEST_MAIN(UiAutomationTest)
#include "ui_automation_test.moc"

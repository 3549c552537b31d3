// What a Windows screen reader learns of the Windows release: the program unpacked from its zip and
// started under Wine in a private X server, and its window read through UI Automation by a client
// of ours (uia_client.exe) in the same Wine prefix, as Narrator reads it. What Wine's UI Automation
// cannot deliver, the client names: the check of it is then an expected failure with the client's
// words, and everything else is checked.

#include "expected_window.h"
#include "real_window_fixture.h"

#include <QProcess>
#include <QRegularExpression>

class UiAutomationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealWindowFixture> Fixture;
    QString Client = qEnvironmentVariable("ZIRBOLAT_WINDOWS_UIA_CLIENT");

    std::unique_ptr<RunningProgram> Launch() const
    {
        // Wine's trace of the notifications the program raises, which its UI Automation takes
        // but does not pass on.
        QProcessEnvironment trace;
        trace.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,fixme+uiautomation"));
        return Fixture->Launch(Fixture->Program(trace));
    }

    std::unique_ptr<QProcess> StartClient(const QString &Mode, int TimeoutMs) const
    {
        return Fixture->Session().Launch(Fixture->Other(
            Client, { Mode, QStringLiteral("Zirbolat"), QString::number(TimeoutMs) }));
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

    // What Wine's UI Automation could not deliver of What, as the client said it; empty if it
    // delivered it.
    static QString Missing(const QStringList &Unavailable, const QString &What)
    {
        return Unavailable.filter(What).join(QLatin1String("; "));
    }

private slots:
    void initTestCase()
    {
        Fixture = std::make_unique<RealWindowFixture>(RealWindowFixture::Needs::XServer);
        QVERIFY2(Fixture->Error.isEmpty(), qPrintable(Fixture->Error));
        QVERIFY2(Fixture->Wine(), "no Windows release given (ZIRBOLAT_WINDOWS_ARCHIVE)");
    }

    void cleanupTestCase() { Fixture.reset(); }

    // A window named by its title; the heading, Start and Close, and the counter, which shows
    // nothing and comes last before a run; Close has the focus and its access key.
    void theWindowAndItsControlsAreThere()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        QStringList unavailable;
        QStringList tree = Tree(unavailable);
        qInfo("%s", qPrintable(tree.join(QLatin1Char('\n'))));
        const QString noKey = Missing(unavailable, QStringLiteral("the access key"));
        if (!noKey.isEmpty())
            QEXPECT_FAIL("", qPrintable(QStringLiteral("Wine: ") + noKey), Continue);
        QVERIFY2(tree.filter(QStringLiteral("  button \"Close\" key=Alt+C")).size() == 1,
                 qPrintable(tree.join(QLatin1Char('|'))));
        const QString noFocus = Missing(unavailable, QStringLiteral("the keyboard focus"));
        if (!noFocus.isEmpty())
            QEXPECT_FAIL("", qPrintable(QStringLiteral("Wine: ") + noFocus), Continue);
        QVERIFY2(tree.filter(QStringLiteral(" focused")).size() == 1
                     && tree.filter(QStringLiteral(" focused"))
                            .constFirst()
                            .contains(QLatin1String("\"Close\"")),
                 qPrintable(tree.join(QLatin1Char('|'))));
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
        QVERIFY_READY(*program);
        const auto listener = StartClient(QStringLiteral("listen"), 25000);
        QStringList heard;
        QVERIFY2(
            WaitUntil([&] { return Lines(*listener, heard).contains(QStringLiteral("listening")); },
                      30000, 20),
            qPrintable(heard.join(QLatin1Char('|'))));
        program->ClickStart();
        QVERIFY2(program->WaitUntilShown(QStringLiteral("99"), 30000),
                 qPrintable(program->Describe()));

        const QStringList expected = ExpectedWindow::AnnouncedStates();
        const QRegularExpression pattern(QStringLiteral("^notification \"(.*)\" all$"));
        const QString noNotifications = Missing(heard, QStringLiteral("notifications"));
        if (noNotifications.isEmpty()) {
            program->WhileRunning(
                [&] { return Lines(*listener, heard).filter(pattern).size() >= expected.size(); },
                5000, 20);
        }
        QStringList notified = heard.filter(pattern);
        notified.replaceInStrings(pattern, QStringLiteral("\\1"));
        if (!noNotifications.isEmpty())
            QEXPECT_FAIL("", qPrintable(QStringLiteral("Wine: ") + noNotifications), Continue);
        QCOMPARE(notified, expected);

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

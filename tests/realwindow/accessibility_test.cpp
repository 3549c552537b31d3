// What a screen reader learns of the program in a real window: a private session bus with the
// accessibility bus and the screen reader's switch on, the program started with no accessibility
// variable of its own, and its tree read as a screen reader reads it (AT-SPI). In a private X
// server, or with ZIRBOLAT_DESKTOP=wayland in a headless Wayland compositor.

#include "accessibility_bus.h"
#include "expected_window.h"
#include "real_window_fixture.h"

#include <QRegularExpression>

using Node = AccessibilityBus::Node;

namespace {

// "heading 'Simulation eines Zirbolats'", one per child of the window, in their order.
QStringList Outline(const Node &Window)
{
    QStringList outline;
    for (const Node &child : Window.Children)
        outline << QStringLiteral("%1 '%2'").arg(child.Role, child.Name);
    return outline;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealWindowFixture> Fixture;
    std::unique_ptr<AccessibilityBus> Bus;

    // With the focus shown: the program takes keys.
    std::unique_ptr<RunningProgram> Launch() const
    {
        return Fixture->Launch(Fixture->Program(Bus->Environment()), true);
    }

    // The program's window as the bus shows it, once Condition holds for it; the last one read
    // after TimeoutMs otherwise.
    Node Window(const RunningProgram &Program, const std::function<bool(const Node &)> &Condition,
                int TimeoutMs = 10000) const
    {
        Node window;
        Program.WhileRunning(
            [&] {
                const auto application = Bus->Application(Program.Process().processId());
                if (!application || application->Children.size() != 1)
                    return false;
                window = application->Children.front();
                return Condition(window);
            },
            TimeoutMs, 50);
        return window;
    }

private slots:
    void initTestCase()
    {
        Fixture = std::make_unique<RealWindowFixture>();
        QVERIFY2(Fixture->Error.isEmpty(), qPrintable(Fixture->Error));
        Bus = std::make_unique<AccessibilityBus>();
        QVERIFY2(Bus->Error.isEmpty(), qPrintable(Bus->Error));
    }

    void cleanupTestCase()
    {
        Bus.reset();
        Fixture.reset();
    }

    // The window is a frame named by its title; the heading, the buttons and the counter come in
    // the order of the layout, with the focus on Close and Close's access key.
    void theWindowAndItsControlsAreThereInReadingOrder()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        const Node window = Window(*program, [](const Node &W) {
            return W.Children.size() == 4 && W.Children[2].Focused;
        });
        QCOMPARE(window.Role, QStringLiteral("frame"));
        QCOMPARE(window.Name, QStringLiteral("Zirbolat"));
        // Before a run the counter shows nothing and has no place yet: it comes last.
        QCOMPARE(Outline(window),
                 QStringList({ "heading 'Simulation eines Zirbolats'", "push button 'Start'",
                               "push button 'Close'", "label ''" }));
        QVERIFY(window.Children[2].Focused);
        QCOMPARE(window.Children[2].KeyBinding, QStringLiteral("Alt+C"));
        QVERIFY(!window.Children[1].Focused);
    }

    // Another screen reader's session on the machine (a second test run, say) brings up its own
    // accessibility bus after ours: the program still joins ours, and ours alone reads it. Ours
    // has its socket in a folder of its own, not in the account's default place, which every
    // session shares (the launcher started last takes it).
    void aSecondSessionLeavesOurBusAlone()
    {
        QProcess get;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(Bus->Environment());
        get.setProcessEnvironment(env);
        get.start(QStringLiteral("dbus-send"),
                  { QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                    QStringLiteral("--print-reply"), QStringLiteral("/org/a11y/bus"),
                    QStringLiteral("org.a11y.Bus.GetAddress") });
        QVERIFY(get.waitForFinished(10000));
        const QString address = QString::fromUtf8(get.readAllStandardOutput());
        QVERIFY2(address.contains(QStringLiteral("unix:path=%1/").arg(Bus->RuntimeFolder())),
                 qPrintable(address));
        QProcess second;
        second.start(QStringLiteral(SecondSessionHolder), {});
        QVERIFY2(second.waitForReadyRead(30000), qPrintable(second.errorString()));
        QCOMPARE(second.readLine().trimmed(), QByteArray("up"));
        const auto program = Launch();
        QVERIFY_READY(*program);
        const Node window = Window(*program, [](const Node &W) { return W.Children.size() == 4; });
        QCOMPARE(window.Name, QStringLiteral("Zirbolat"));
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished(10000));
    }

    // During a run every state shown is announced; afterwards the counter reads what the window
    // shows, in its place between Start and Close, until a repaint erases the digits.
    void theCounterIsReadAsItIsShown()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        QVERIFY(Bus->Application(program->Process().processId()));
        Bus->WatchNameChanges(program->Process().processId());
        program->ClickStart();
        program->WhileRunning([&] { return Bus->NameChanges().contains(QStringLiteral("9 9")); },
                              30000, 5);
        // One announcement per state: the names read from them ascend to 9 9 (a name may be
        // read a little after its announcement, and so twice).
        const QStringList changes = Bus->NameChanges();
        const QString trace = changes.join(QLatin1Char(','));
        QVERIFY2(changes.size() >= 100 && changes.last() == QLatin1String("9 9"),
                 qPrintable(trace));
        QStringList states = changes;
        states.removeDuplicates();
        QVERIFY2(states.size() > 50 && std::ranges::is_sorted(states), qPrintable(trace));

        const Node after = Window(*program, [](const Node &W) {
            return W.Children.size() == 4 && W.Children[2].Name == QLatin1String("9 9");
        });
        QCOMPARE(Outline(after),
                 QStringList({ "heading 'Simulation eines Zirbolats'", "push button 'Start'",
                               "label '9 9'", "push button 'Close'" }));

        Fixture->Session().Resize(program->Id(), { 500, 360 });
        QTRY_COMPARE_WITH_TIMEOUT(program->Shown(), QStringLiteral("  "), 10000);
        const Node repainted = Window(*program, [](const Node &W) {
            return W.Children.size() == 4 && W.Children[2].Name.isEmpty();
        });
        QCOMPARE(Outline(repainted),
                 QStringList({ "heading 'Simulation eines Zirbolats'", "push button 'Start'",
                               "label ''", "push button 'Close'" }));
        QVERIFY2(Bus->NameChanges().endsWith(QString()),
                 qPrintable(Bus->NameChanges().mid(100).join(QLatin1Char(','))));
    }

    // Minimised during a run, the window shows nothing while the run goes on: the counter reads
    // the state drawn last, one state at a time, and after the window is back the run reads on
    // to 9 9.
    void theCounterReadsOneStateWhileTheWindowIsMinimised()
    {
        XSession *x = Fixture->X;
        if (!x)
            QSKIP("sway has no minimised windows: it ignores a client's request to minimise");
        const auto program = Launch();
        QVERIFY_READY(*program);
        const qint64 pid = program->Process().processId();
        QVERIFY(Bus->Application(pid));
        Bus->WatchNameChanges(pid);
        program->ClickStart();
        QVERIFY2(!program->WaitUntilReached(QStringLiteral("10"), 20000).isEmpty(),
                 qPrintable(program->Describe()));
        x->Minimise(program->Id());
        QTRY_VERIFY_WITH_TIMEOUT(!x->IsMapped(program->Id()), 10000);
        // A second's states drawn while minimised.
        const qsizetype minimisedFrom = Bus->NameChanges().size();
        program->WhileRunning([&] { return Bus->NameChanges().size() >= minimisedFrom + 10; },
                              20000, 20);
        const Node minimised = Window(*program, [](const Node &W) {
            return W.Children.size() == 4 && !W.Children[2].Name.isEmpty();
        });
        x->Restore(program->Id());
        QTRY_VERIFY_WITH_TIMEOUT(x->IsMapped(program->Id()), 10000);
        program->WhileRunning([&] { return Bus->NameChanges().contains(QStringLiteral("9 9")); },
                              30000, 5);

        const QStringList changes = Bus->NameChanges();
        const QString trace = changes.join(QLatin1Char(','));
        QVERIFY2(changes.size() >= minimisedFrom + 10 && changes.last() == QLatin1String("9 9"),
                 qPrintable(trace));
        static const QRegularExpression oneState(QStringLiteral("^([0-9] [0-9])?$"));
        for (const QString &name : changes)
            QVERIFY2(oneState.match(name).hasMatch(), qPrintable(trace));
        QVERIFY2(minimised.Children.size() == 4
                     && oneState.match(minimised.Children[2].Name).hasMatch(),
                 qPrintable(Outline(minimised).join(QLatin1Char(','))));
    }
};

REAL_WINDOW_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"

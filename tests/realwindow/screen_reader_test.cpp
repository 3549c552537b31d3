// What a blind user hears: Orca, a real screen reader, speaking through speech-dispatcher into a
// silent sound server, on the program in a private X server; what it says is read from its log.
// With Qt 6.8 or later the run is announced; Qt before 6.8 has no announcements, and Orca speaks
// only changes of the focused object, so there the run is silent and review reads the counter.
// Orca 43 (Debian 12) says "push button" where Orca 48 (Debian 13) says "button".

#include "accessibility_bus.h"
#include "expected_window.h"
#include "real_window_fixture.h"
#include "screen_reader.h"

namespace {

bool IsState(const QString &Text)
{
    return Text.size() == 3 && Text[0].isDigit() && Text[1] == QLatin1Char(' ')
        && Text[2].isDigit();
}

} // namespace

class ScreenReaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealWindowFixture> Fixture;
    XSession *Session = nullptr;
    std::unique_ptr<AccessibilityBus> Bus;
    std::unique_ptr<ScreenReader> Reader;

    std::unique_ptr<RunningProgram> Launch() const
    {
        return Fixture->Launch(Fixture->Program(Bus->Environment()));
    }

    // Waits until Orca has presented the program's window with the focus on Close; then Tab
    // moves the focus to Start. Returns where Orca's speech stood before Tab, 0 if it did not.
    std::size_t OpenAndTabToStart(const RunningProgram &Program)
    {
        const std::size_t before = Reader->Spoken().size();
        const int frame
            = Reader->WaitUntilSaid(QStringLiteral("Zirbolat frame\\.?"), 60000, before);
        const int close = frame < 0
            ? -1
            : Reader->WaitUntilSaid(QStringLiteral("Close (push )?button\\."), 30000,
                                    std::size_t(frame));
        if (close < 0)
            return 0;
        const std::size_t tabbed = Reader->Spoken().size();
        // On a loaded machine a Tab can be lost before it reaches the program (Orca does not even
        // echo it): another goes until Start shows the focus. What Orca says of it is the check.
        if (!Program.TabUntilStartChanges(Program.StartButton(), 20000))
            return 0;
        return Reader->WaitUntilSaid(QStringLiteral("Start (push )?button\\."), 30000, tabbed) < 0
            ? 0
            : tabbed;
    }

private slots:
    void initTestCase()
    {
        // Orca reads the desktop of an X session.
        Fixture = std::make_unique<RealWindowFixture>(RealWindowFixture::Needs::XServer);
        QVERIFY2(Fixture->Error.isEmpty(), qPrintable(Fixture->Error));
        Session = Fixture->X;
        Bus = std::make_unique<AccessibilityBus>();
        QVERIFY2(Bus->Error.isEmpty(), qPrintable(Bus->Error));
        Reader = std::make_unique<ScreenReader>(*Session, *Bus);
        QVERIFY2(Reader->Error.isEmpty(), qPrintable(Reader->Error));
    }

    void cleanupTestCase()
    {
        Reader.reset();
        Bus.reset();
        Fixture.reset();
    }

    // At start Orca says the window and the focused Close button; Tab takes it to Start.
    void theWindowAndTheFocusAreSpoken()
    {
        const std::size_t before = Reader->Spoken().size();
        const auto program = Launch();
        QVERIFY_READY(*program);
        QVERIFY2(OpenAndTabToStart(*program) > 0, qPrintable(Reader->Said(before)));
    }

    // Orca starts once per user unless it cannot see the other one: a second test's screen
    // reader on the machine comes up beside ours (which the next case hears speak on). It
    // starts no program: Orca 48 takes the counter of the third program in its session for a
    // dead object and says nothing of its run.
    void aSecondReaderOnTheMachineComesUpBesideOurs()
    {
        if (!Reader->OwnNamespace)
            QSKIP("no PID namespace can be made for Orca here (no user namespace in a chroot, as "
                  "in an autopkgtest bed): a second Orca of this user would see ours and stop");
        QProcess second;
        second.start(QStringLiteral(SecondSessionHolder), { QStringLiteral("reader") });
        QVERIFY2(second.waitForReadyRead(90000), qPrintable(second.errorString()));
        QCOMPARE(second.readLine().trimmed(), QByteArray("up"));
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished(20000));
    }

    // Space on Start runs the counter. With announcements a listener hears the first state, each
    // new tens digit and the last, in order, the last within a second of its showing. Afterwards
    // review reads the counter's line.
    void aRunIsHeardAndReviewReadsTheLastState()
    {
        const auto program = Launch();
        QVERIFY_READY(*program);
        const std::size_t tabbed = OpenAndTabToStart(*program);
        QVERIFY2(tabbed > 0, qPrintable(Reader->Said()));

        const std::size_t started = Reader->Spoken().size();
        Session->Key("space");
        QVERIFY2(program->WaitUntilShown(QStringLiteral("99"), 30000),
                 qPrintable(program->Shown()));
        const QDateTime shownNineNine = QDateTime::currentDateTime();
        const int last = Reader->WaitUntilSaid(QStringLiteral("9 9"), 5000, started);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        QEXPECT_FAIL("",
                     "Qt before 6.8 has no announcements, and Orca speaks only changes of the "
                     "focused object: the run is silent",
                     Continue);
#endif
        QVERIFY2(last >= 0, qPrintable(Reader->Said(started)));
        if (last >= 0) {
            const auto spoken = Reader->Spoken();
            QStringList states;
            for (std::size_t i = started; i <= std::size_t(last); ++i) {
                if (IsState(spoken[i].Text))
                    states << spoken[i].Text;
            }
            QCOMPARE(states, ExpectedWindow::AnnouncedStates());
            const qint64 lateMs = shownNineNine.msecsTo(spoken[std::size_t(last)].At);
            QVERIFY2(lateMs <= 1000,
                     qPrintable(QString::number(lateMs) + QStringLiteral(" ms: ")
                                + Reader->Said(started)));
        }

        // Flat review's next line (keypad 9 without NumLock), from Start: the counter's line.
        const std::size_t reviewed = Reader->Spoken().size();
        Session->Key("KP_Page_Up");
        QVERIFY2(Reader->WaitUntilSaid(QStringLiteral("9 9"), 10000, reviewed) >= 0,
                 qPrintable(Reader->Said(reviewed)));
        qInfo("Orca said: %s", qPrintable(Reader->Said(tabbed)));
    }
};

REAL_WINDOW_TEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"

/*
 * Starts a silent sound server, a speech server and Orca in that order, and turns Orca's debug log
 * into a list of timed utterances. The constructor stops at the first failure and leaves the
 * reason in Error. A thread reads the log from a pseudo-terminal and appends what was spoken under
 * Lock; the query methods work on copies of that list, so a caller can poll while the thread
 * appends. The destructor stops the programs first and the thread after them.
 */
#include "screen_reader.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

ScreenReader::ScreenReader(const Desktop &Session, const AccessibilityBus &Bus)
{
    // A home and a runtime folder of its own: no one's settings, and sockets nobody else uses.
    const QString runtime = Runtime.path();
    const QString soundSocket = runtime + QStringLiteral("/pulse-native");
    const QString speechSocket = runtime + QStringLiteral("/speechd.sock");
    // Both socket names add 13 bytes to the folder's path, so checking one covers the other.
    Error = SocketPathProblem(speechSocket);
    if (!Home.isValid() || !Runtime.isValid())
        Error = QStringLiteral("no temporary folder for the screen reader");
    if (!Error.isEmpty())
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Later inserts win: the bus's variables replace inherited ones, and the folders set below
    // replace both.
    env.insert(Bus.Environment());
    env.insert(QStringLiteral("HOME"), Home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + soundSocket);
    // Orca's speech client finds the speech server there, not in its usual place, deeper down.
    env.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + speechSocket);

    Sound = StartProgram(
        Command { QStringLiteral("pulseaudio"),
                  { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"),
                    QStringLiteral("--load=module-null-sink sink_name=silent"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                        + soundSocket },
                  {} },
        env, QProcess::nullDevice());
    // The socket's file appearing is the sign that the server is up; the speech server needs this
    // one before it starts.
    if (!WaitUntil([&] { return QFile::exists(soundSocket); }, 20000, 20)) {
        Error = QStringLiteral("PulseAudio did not start: ") + Sound->errorString();
        return;
    }
    Speech = StartProgram(
        Command { QStringLiteral("speech-dispatcher"),
                  { QStringLiteral("--run-single"), QStringLiteral("-t"), QStringLiteral("0"),
                    QStringLiteral("-c"), QStringLiteral("unix_socket"), QStringLiteral("-S"),
                    speechSocket },
                  {} },
        env, QProcess::nullDevice());
    if (!WaitUntil([&] { return QFile::exists(speechSocket); }, 20000, 20)) {
        Error = QStringLiteral("speech-dispatcher did not start: ") + Speech->errorString();
        return;
    }

    Terminal = posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt have succeeded.
    if (Terminal < 0 || grantpt(Terminal) != 0 || unlockpt(Terminal) != 0) {
        Error = QStringLiteral("no terminal for Orca's log");
        return;
    }
    const QString log = QString::fromLocal8Bit(ptsname(Terminal));
    TerminalEnd = open(ptsname(Terminal), O_RDWR | O_NOCTTY);
    // The thread copies Terminal once at its start, so it may start only now that the descriptor
    // is set. It runs before Orca does, so the log is drained from its first line.
    Reader = std::thread([this] { ReadLog(); });
    // Orca will not start while it sees another Orca of the same user (a second test's, a
    // desktop's): in a PID namespace of its own it sees none, and nobody sees it. When unshare
    // goes, so does Orca. Root makes the namespace itself; anyone else is mapped to itself there,
    // as the buses check who connects. In a chroot no user namespace can be made (an autopkgtest
    // bed's, whose own PID namespace holds only the test): there Orca runs as it is.
    QStringList namespaced { QStringLiteral("--pid"), QStringLiteral("--mount-proc"),
                             QStringLiteral("--kill-child"), QStringLiteral("--") };
    if (geteuid() != 0)
        namespaced.prepend(QStringLiteral("--map-current-user"));
    QProcess probe;
    // A trial run of "true" with the same options shows whether unshare works here; if it is
    // missing, fails or hangs for 10 s, Orca is launched directly.
    probe.start(QStringLiteral("unshare"), namespaced + QStringList { QStringLiteral("true") });
    OwnNamespace = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
    const QStringList orca { QStringLiteral("orca"), QStringLiteral("--debug-file"), log,
                             QStringLiteral("-d"), QStringLiteral("braille") };
    Orca = Session.Launch(OwnNamespace
                              ? Command { QStringLiteral("unshare"), namespaced + orca, env }
                              : Command { orca.first(), orca.mid(1), env },
                          QProcess::nullDevice());
    // Hearing this sentence proves the whole chain: Orca spoke, logged it to the terminal, and the
    // thread parsed it.
    if (WaitUntilSaid(QStringLiteral("Screen reader on\\."), 30000) < 0)
        Error = QStringLiteral("Orca said nothing in 30 s (%1)").arg(Orca->errorString());
}

ScreenReader::~ScreenReader()
{
    // Orca goes before the servers it speaks through.
    Stop(Orca.get());
    Stop(Speech.get());
    Stop(Sound.get());
    // The reader sees the terminal go and ends.
    const int terminal = Terminal.exchange(-1);
    // Not joinable if the constructor returned before it started the thread.
    if (Reader.joinable())
        Reader.join();
    // Closed only after the join: the thread still polls its copy of the descriptor until then.
    if (terminal >= 0)
        close(terminal);
    if (TerminalEnd >= 0)
        close(TerminalEnd);
}

void ScreenReader::ReadLog()
{
    // 02:57:16.604976 - SPEECH OUTPUT: 'Zirbolat frame.'{'established': False}
    static const QRegularExpression spoken(
        QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d+) - SPEECH OUTPUT: '(.*)' ?[\\[{]"));
    const int terminal = Terminal;
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        pollfd watched { terminal, POLLIN, 0 };
        // The 100 ms limit lets the loop notice a Terminal of -1 even when the log is silent.
        // After a signal, revents is still 0 and the loop goes round again.
        if (poll(&watched, 1, 100) < 0 && errno != EINTR)
            return;
        if (Terminal < 0)
            return;
        if (!(watched.revents & POLLIN))
            continue;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, n);
        qsizetype end;
        // A read may end in the middle of a line; the rest waits in pending. Decoding whole lines
        // only also keeps a multi-byte character from being split.
        while ((end = pending.indexOf('\n')) >= 0) {
            // A terminal by default turns "\n" into "\r\n" on output, hence the "\r".
            const QString line = QString::fromUtf8(pending.left(end)).remove(QLatin1Char('\r'));
            pending.remove(0, end + 1);
            const auto match = spoken.match(line);
            if (!match.hasMatch())
                continue;
            // QTime holds milliseconds, so 02:57:16.604976 is cut to its first 12 characters,
            // 02:57:16.604.
            const QTime time
                = QTime::fromString(match.captured(1).left(12), QStringLiteral("HH:mm:ss.zzz"));
            const std::lock_guard lock(Lock);
            Utterances.push_back(
                { QDateTime(QDate::currentDate(), time), match.captured(2).trimmed() });
        }
    }
}

std::vector<ScreenReader::Utterance> ScreenReader::Spoken() const
{
    const std::lock_guard lock(Lock);
    return Utterances;
}

int ScreenReader::WaitUntilSaid(const QString &Pattern, int TimeoutMs, std::size_t From) const
{
    const QRegularExpression text(QRegularExpression::anchoredPattern(Pattern));
    int found = -1;
    // The result can be ignored: found stays -1 unless a match was seen. It counts from the start
    // of the list, not from From, and stays valid because utterances are only ever appended.
    WaitUntil(
        [&] {
            const auto spoken = Spoken();
            for (std::size_t i = From; i < spoken.size(); ++i) {
                if (text.match(spoken[i].Text).hasMatch()) {
                    found = int(i);
                    return true;
                }
            }
            return false;
        },
        TimeoutMs, 20);
    return found;
}

QString ScreenReader::Said(std::size_t From) const
{
    QStringList texts;
    const auto spoken = Spoken();
    // A From at or past the end gives an empty string.
    for (std::size_t i = From; i < spoken.size(); ++i)
        texts << spoken[i].At.time().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ')
                + spoken[i].Text;
    return texts.join(QStringLiteral(" | "));
}

/*
 * Queues what Qt logs while the guard lives and replays it when the guard goes. The constructor
 * empties the queue and installs the handler; the destructor puts the earlier handler back first,
 * so the replay reaches that one. A fatal message instead prints one line and ends the process
 * inside the handler, so no replay follows. Held is shared between threads and touched only under
 * HeldLock.
 */
#include "startup_guard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType Type;
    // An owned copy: the logging context's pointer need not outlive the call.
    QByteArray Category;
    QString Text;
};

QtMessageHandler Previous = nullptr;
// Qt's own threads (D-Bus, accessibility) may log while the application starts.
std::mutex HeldLock;
std::vector<HeldMessage> Held;
QByteArray ProgramName;

bool DisplayChosen()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void OnStartupMessage(QtMsgType Type, const QMessageLogContext &Context, const QString &Text)
{
    const std::lock_guard lock(HeldLock);
    if (Type != QtFatalMsg) {
        Held.push_back({ Type, QByteArray(Context.category), Text });
        return;
    }
    // Qt gives up. The first complaint before that names what failed; its own last words would
    // advise reinstalling, which does not help.
    QString reason = QStringLiteral("no display found");
    if (DisplayChosen()) {
        reason = Text.section(QLatin1Char('\n'), 0, 0);
        // Debug and info messages are passed over. With none but those held, the first line of the
        // fatal text stays the reason.
        for (const HeldMessage &message : Held) {
            if (message.Type == QtWarningMsg || message.Type == QtCriticalMsg) {
                reason = message.Text.simplified();
                break;
            }
        }
    }
    std::fprintf(stderr,
                 "%s: cannot open a window: %s. Choose a display with DISPLAY (for example "
                 "DISPLAY=:0) or WAYLAND_DISPLAY, or a Qt platform with QT_QPA_PLATFORM.\n",
                 ProgramName.constData(), qUtf8Printable(reason));
    std::fflush(stderr);
    // Returning would let Qt go on to its abort.
    std::_Exit(1);
}

} // namespace

StartupGuard::StartupGuard(const char *Program)
{
    // Set before the handler that reads it is installed; "bin/demo.exe" gives "demo".
    ProgramName = QFileInfo(QString::fromLocal8Bit(Program)).completeBaseName().toLocal8Bit();
    {
        const std::lock_guard lock(HeldLock);
        Held.clear();
    }
    Previous = qInstallMessageHandler(&OnStartupMessage);
}

StartupGuard::~StartupGuard()
{
    qInstallMessageHandler(Previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(HeldLock);
        // Swapping lets the replay run without the lock.
        held.swap(Held);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
        qt_message_output(message.Type, context, message.Text);
    }
}

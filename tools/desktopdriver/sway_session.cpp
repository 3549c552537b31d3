#include "sway_session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegion>
#include <QtEndian>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;
constexpr QPoint OutOfTheWay { 1023, 767 }; // the output's last pixel: no window lies there

// The first node in the tree, depth first, for which Wanted holds.
QJsonObject FindNode(const QJsonObject &Tree,
                     const std::function<bool(const QJsonObject &)> &Wanted)
{
    if (Wanted(Tree))
        return Tree;
    for (const char *children : { "nodes", "floating_nodes" }) {
        for (const QJsonValue child : Tree.value(QLatin1String(children)).toArray()) {
            QJsonObject found = FindNode(child.toObject(), Wanted);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QRect Rect(const QJsonValue &Value)
{
    const QJsonObject r = Value.toObject();
    return { r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
             r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt() };
}

} // namespace

SwaySession::SwaySession()
{
    if (!CompositorRuntime.isValid() || !Runtime.isValid()) {
        Error = QStringLiteral("no temporary folder for the compositor");
        return;
    }
    const bool root = geteuid() == 0;
    QFile config(CompositorRuntime.filePath(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly)
        || config.write("output HEADLESS-1 resolution 1024x768\n"
                        "xwayland disable\n"
                        "for_window [app_id=\"zirbolat\"] floating enable\n"
                        // Clients repeat a key held longer than this; on a loaded machine a
                        // release may come late, and a repeated Tab would move the focus on.
                        "input * repeat_delay 60000\n")
            < 0) {
        Error = QStringLiteral("cannot write the compositor's configuration");
        return;
    }
    config.close();
    if (root
        && (chown(qPrintable(CompositorRuntime.path()), Nobody, Nobody) != 0
            || chown(qPrintable(config.fileName()), Nobody, Nobody) != 0)) {
        Error = QStringLiteral("cannot hand the compositor's folder to nobody");
        return;
    }

    QProcessEnvironment env;
    for (const char *name : { "PATH", "LANG" }) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
    }
    env.insert(QStringLiteral("HOME"), CompositorRuntime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), CompositorRuntime.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    Compositor = std::make_unique<QProcess>();
    Compositor->setProcessEnvironment(env);
    Compositor->setStandardOutputFile(QProcess::nullDevice());
    Compositor->setStandardErrorFile(CompositorRuntime.filePath(QStringLiteral("sway.log")));
    const QStringList sway { QStringLiteral("sway"), QStringLiteral("-c"), config.fileName() };
    if (root) {
        // Changing the user clears the parent-death signal: setpriv sets it again.
        Compositor->start(QStringLiteral("setpriv"),
                          QStringList { QStringLiteral("--reuid=%1").arg(Nobody),
                                        QStringLiteral("--regid=%1").arg(Nobody),
                                        QStringLiteral("--clear-groups"),
                                        QStringLiteral("--pdeathsig=KILL") }
                              + sway);
    } else {
        Compositor->setChildProcessModifier(&KillOnParentDeath);
        Compositor->start(sway.first(), sway.mid(1));
    }

    // Ready once its control socket answers.
    const QDir folder(CompositorRuntime.path());
    const bool answering = WaitUntil(
        [&] {
            if (Compositor->state() == QProcess::NotRunning)
                return true;
            const QStringList sockets
                = folder.entryList({ QStringLiteral("sway-ipc.*.sock") }, QDir::System);
            // The Wayland socket is the first free "wayland-N"; each has a lock file beside it.
            QStringList displays = folder.entryList({ QStringLiteral("wayland-*") }, QDir::System);
            displays.removeIf([](const QString &Name) { return Name.endsWith(".lock"); });
            if (sockets.isEmpty() || displays.isEmpty())
                return false;
            Socket = folder.filePath(displays.first());
            IpcSocket = folder.filePath(sockets.first());
            return !Swaymsg({ QStringLiteral("-t"), QStringLiteral("get_outputs") }).isEmpty();
        },
        30000, 20);
    if (!answering || Compositor->state() == QProcess::NotRunning) {
        Error = QStringLiteral("sway did not start; its log is %1")
                    .arg(CompositorRuntime.filePath(QStringLiteral("sway.log")));
        CompositorRuntime.setAutoRemove(false);
        return;
    }

    // A headless seat has no pointer or keyboard; wayvnc gives it lasting virtual ones.
    const QString vnc = Runtime.filePath(QStringLiteral("vnc"));
    VncServer
        = Launch(Command { QStringLiteral("wayvnc"), { QStringLiteral("--unix-socket"), vnc }, {} },
                 QProcess::nullDevice());
    const bool devices = WaitUntil(
        [&] {
            const QJsonArray seats
                = QJsonDocument::fromJson(
                      Swaymsg({ QStringLiteral("-t"), QStringLiteral("get_seats") }))
                      .array();
            return !seats.isEmpty()
                && seats.first().toObject().value(QLatin1String("capabilities")).toInt() == 3;
        },
        30000, 20);
    if (!devices || !ConnectVnc(vnc))
        Error = QStringLiteral("wayvnc gave the seat no pointer and keyboard");
}

SwaySession::~SwaySession()
{
    if (Vnc >= 0)
        ::close(Vnc);
    Stop(VncServer.get());
    Stop(Compositor.get());
}

QProcessEnvironment SwaySession::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), Socket);
    env.insert(QStringLiteral("SWAYSOCK"), IpcSocket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
    // Qt takes a window for hidden when the compositor has not answered a frame within 100 ms,
    // drops what is drawn meanwhile and repaints it all when the answer comes. A compositor on a
    // loaded test machine stalls that long now and then: it gets two seconds here.
    env.insert(QStringLiteral("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"), QStringLiteral("2000"));
    return env;
}

std::unique_ptr<QProcess> SwaySession::Launch(const Command &What, const QString &ErrorFile) const
{
    return StartProgram(What, Environment(), ErrorFile);
}

QByteArray SwaySession::Run(const QString &Program, const QStringList &Arguments) const
{
    QProcess helper;
    helper.setProcessEnvironment(Environment());
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(Program, Arguments);
    if (!helper.waitForFinished(10000) || helper.exitStatus() != QProcess::NormalExit
        || helper.exitCode() != 0)
        return {};
    return helper.readAllStandardOutput();
}

QByteArray SwaySession::Swaymsg(const QStringList &Arguments) const
{
    return Run(QStringLiteral("swaymsg"),
               QStringList { QStringLiteral("-s"), IpcSocket } + Arguments);
}

QJsonObject SwaySession::Node(WindowId Window) const
{
    const QJsonObject tree
        = QJsonDocument::fromJson(Swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") }))
              .object();
    return FindNode(tree, [&](const QJsonObject &Node) {
        return Node.value(QLatin1String("id")).toInteger() == qint64(Window);
    });
}

WindowId SwaySession::FindWindow(qint64 Pid, const QString &Title, int TimeoutMs, int PollMs) const
{
    WindowId found = 0;
    WaitWhileRunning(
        Pid,
        [&] {
            const QJsonObject tree
                = QJsonDocument::fromJson(
                      Swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") }))
                      .object();
            const QJsonObject node = FindNode(tree, [&](const QJsonObject &Node) {
                return Node.contains(QLatin1String("app_id"))
                    && Node.value(QLatin1String("name")).toString() == Title
                    && IsSameOrDescendant(Node.value(QLatin1String("pid")).toInteger(), Pid);
            });
            found = WindowId(node.value(QLatin1String("id")).toInteger());
            return found != 0;
        },
        TimeoutMs, PollMs);
    return found;
}

bool SwaySession::IsMapped(WindowId Window) const
{
    return Node(Window).value(QLatin1String("visible")).toBool();
}

QString SwaySession::AppId(WindowId Window) const
{
    return Node(Window).value(QLatin1String("app_id")).toString();
}

QRect SwaySession::ClientRect(WindowId Window) const
{
    const QJsonObject node = Node(Window);
    // Every window here gets a border and a title bar. Until sway has given them to a new one,
    // its tree puts the window a title bar's height above where it will show.
    if (node.value(QLatin1String("border")).toString() == QLatin1String("none"))
        return {};
    const QRect client = Rect(node.value(QLatin1String("window_rect")));
    return client.translated(Rect(node.value(QLatin1String("rect"))).topLeft());
}

QRect SwaySession::FrameRect(WindowId Window) const
{
    const QJsonObject node = Node(Window);
    const int titleBar = Rect(node.value(QLatin1String("deco_rect"))).height();
    return Rect(node.value(QLatin1String("rect"))).adjusted(0, -titleBar, 0, 0);
}

QImage SwaySession::Grab(WindowId Window, const QRect &Area) const
{
    if (!Origins.contains(Window)) {
        const QRect client = ClientRect(Window);
        if (client.isEmpty())
            return {};
        Origins.insert(Window, client.topLeft());
    }
    return ReadScreen(Area.translated(Origins.value(Window)));
}

QImage SwaySession::ReadScreen(const QRect &Area) const
{
    // A full (not incremental) update of the area; wayvnc may add other parts that changed.
    char request[10] = { 3, 0 };
    qToBigEndian(quint16(Area.x()), request + 2);
    qToBigEndian(quint16(Area.y()), request + 4);
    qToBigEndian(quint16(Area.width()), request + 6);
    qToBigEndian(quint16(Area.height()), request + 8);
    Send(QByteArray(request, sizeof(request)));

    QImage pixels(Area.size(), QImage::Format_RGB32);
    QRegion missing(QRect(QPoint(), Area.size()));
    while (!missing.isEmpty()) {
        const quint8 type = quint8(Receive(1)[0]);
        if (type == 2) // a bell
            continue;
        if (type == 3) { // clipboard text
            Receive(qFromBigEndian<quint32>(Receive(7).constData() + 3));
            continue;
        }
        if (type != 0)
            qFatal("wayvnc sent a message of type %d, which we did not ask for", type);
        const QByteArray header = Receive(3);
        for (int n = qFromBigEndian<quint16>(header.constData() + 1); n > 0; --n) {
            const QByteArray rect = Receive(12);
            const QRect at(qFromBigEndian<quint16>(rect.constData()),
                           qFromBigEndian<quint16>(rect.constData() + 2),
                           qFromBigEndian<quint16>(rect.constData() + 4),
                           qFromBigEndian<quint16>(rect.constData() + 6));
            if (qFromBigEndian<qint32>(rect.constData() + 8) != 0)
                qFatal("wayvnc sent an encoding we did not ask for");
            // Plain pixels, row by row: blue, green, red and a spare byte each, as QImage's
            // RGB32 holds them in memory on this (little-endian) machine.
            const QByteArray raw = Receive(qsizetype(at.width()) * at.height() * 4);
            const QRect wanted = at.intersected(Area);
            for (int y = wanted.top(); y <= wanted.bottom(); ++y) {
                const char *row = raw.constData()
                    + (((qsizetype(y - at.y()) * at.width()) + (wanted.x() - at.x())) * 4);
                auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y - Area.y()));
                for (int x = 0; x < wanted.width(); ++x)
                    line[wanted.x() - Area.x() + x]
                        = qFromLittleEndian<quint32>(row + (qsizetype(x) * 4)) | 0xFF000000u;
            }
            missing -= wanted.translated(-Area.topLeft());
        }
    }
    return pixels;
}

void SwaySession::Click(QPoint ScreenPoint) const
{
    SendPointer(ScreenPoint, false);
    SendPointer(ScreenPoint, true);
    SendPointer(ScreenPoint, false);
    // The pointer goes out of the way, where it cannot hide a pixel the tests read.
    SendPointer(OutOfTheWay, false);
}

void SwaySession::Key(const char *KeySym, const char *Modifier) const
{
    const unsigned long key = XStringToKeysym(KeySym);
    const unsigned long modifier = Modifier ? XStringToKeysym(Modifier) : NoSymbol;
    if (modifier != NoSymbol)
        SendKey(modifier, true);
    SendKey(key, true);
    SendKey(key, false);
    if (modifier != NoSymbol)
        SendKey(modifier, false);
}

bool SwaySession::ConnectVnc(const QString &Path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(Path);
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::ranges::copy(path, address.sun_path);
    Vnc = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval timeout { 10, 0 };
    if (Vnc < 0 || setsockopt(Vnc, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0
        || !WaitUntil(
            [&] {
                return ::connect(Vnc, reinterpret_cast<const sockaddr *>(&address), sizeof(address))
                    == 0;
            },
            10000, 20))
        return false;
    // RFB 3.8 without authentication: version, security type None, its result, a shared session,
    // and the server's description of its screen, which we do not need.
    if (TryReceive(12) != "RFB 003.008\n" || !TrySend("RFB 003.008\n"))
        return false;
    const QByteArray count = TryReceive(1);
    if (count.isEmpty() || !TryReceive(quint8(count[0])).contains('\1')
        || !TrySend(QByteArray(1, '\1')) || TryReceive(4) != QByteArray(4, '\0')
        || !TrySend(QByteArray(1, '\1')))
        return false;
    const QByteArray screen = TryReceive(24);
    if (screen.size() != 24
        || TryReceive(qFromBigEndian<quint32>(screen.constData() + 20)).isNull())
        return false;
    // Pixels as 32 bits, little-endian, red, green and blue at bits 16, 8 and 0; sent raw.
    const char pixelFormat[20]
        = { 0, 0, 0, 0, 32, 24, 0, 1, 0, char(255), 0, char(255), 0, char(255), 16, 8, 0 };
    const char encodings[8] = { 2, 0, 0, 1, 0, 0, 0, 0 };
    return TrySend(QByteArray(pixelFormat, sizeof(pixelFormat)))
        && TrySend(QByteArray(encodings, sizeof(encodings)));
}

bool SwaySession::TrySend(const QByteArray &Bytes) const
{
    qsizetype sent = 0;
    while (sent < Bytes.size()) {
        const ssize_t n
            = ::send(Vnc, Bytes.constData() + sent, std::size_t(Bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray SwaySession::TryReceive(qsizetype Size) const
{
    QByteArray bytes(Size, '\0');
    qsizetype got = 0;
    errno = 0; // stays 0 when the server closes the connection
    while (got < Size) {
        const ssize_t n = ::recv(Vnc, bytes.data() + got, std::size_t(Size - got), 0);
        if (n <= 0)
            return {};
        got += n;
    }
    return bytes;
}

void SwaySession::Send(const QByteArray &Bytes) const
{
    if (!TrySend(Bytes))
        qFatal("lost the connection to wayvnc: %s", strerror(errno));
}

QByteArray SwaySession::Receive(qsizetype Size) const
{
    QByteArray bytes = TryReceive(Size);
    if (bytes.size() != Size)
        qFatal("lost the connection to wayvnc: %s", errno ? strerror(errno) : "it closed it");
    return bytes;
}

void SwaySession::SendKey(unsigned long KeySym, bool Down) const
{
    char event[8] = { 4, char(Down ? 1 : 0), 0, 0 };
    qToBigEndian(quint32(KeySym), event + 4);
    Send(QByteArray(event, sizeof(event)));
}

void SwaySession::SendPointer(QPoint ScreenPoint, bool ButtonDown) const
{
    char event[6] = { 5, char(ButtonDown ? 1 : 0) };
    qToBigEndian(quint16(ScreenPoint.x()), event + 2);
    qToBigEndian(quint16(ScreenPoint.y()), event + 4);
    Send(QByteArray(event, sizeof(event)));
}

void SwaySession::RequestClose(WindowId Window) const
{
    Swaymsg({ QStringLiteral("[con_id=%1] kill").arg(Window) });
}

void SwaySession::Resize(WindowId Window, QSize Size) const
{
    Origins.remove(Window);
    // Sway sizes a floating window's container: borders and title bar included.
    const QSize decoration = FrameRect(Window).size() - ClientRect(Window).size();
    Swaymsg({ QStringLiteral("[con_id=%1] resize set width %2 px height %3 px")
                  .arg(Window)
                  .arg(Size.width() + decoration.width())
                  .arg(Size.height() + decoration.height()) });
}

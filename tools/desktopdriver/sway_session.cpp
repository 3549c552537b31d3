#include "sway_session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <rfb/rfbclient.h>

namespace {

// Serves as both the user and the group number, for chown and for setpriv.
constexpr uid_t Nobody = 65534;
constexpr QPoint OutOfTheWay { 1023, 767 }; // the output's last pixel: no window lies there

// What LibVNCClient says as it works.
void Quiet(const char * /*Format*/, ...) { }

// The first node in the tree, depth first, for which Wanted holds.
QJsonObject FindNode(const QJsonObject &Tree,
                     const std::function<bool(const QJsonObject &)> &Wanted)
{
    if (Wanted(Tree))
        return Tree;
    for (const char *children : { "nodes", "floating_nodes" }) {
        // An empty object means not found, so the search goes on to the next child until a call
        // returns something. Tiled children come before floating ones at each level.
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
    // A missing field reads as 0, so a window that is gone gives an empty rectangle rather than an
    // error.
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
        // The log goes with the test's temporary folder: its end goes into the message.
        QFile log(CompositorRuntime.filePath(QStringLiteral("sway.log")));
        log.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
        Error = QStringLiteral("sway did not start; the end of its log:\n")
            + lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join(QLatin1Char('\n'));
        return;
    }

    // A headless seat has no pointer or keyboard; wayvnc gives it lasting virtual ones.
    const QString vnc = Runtime.filePath(QStringLiteral("vnc"));
    Error = SocketPathProblem(vnc);
    if (!Error.isEmpty())
        return;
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
    // Null when the setup failed before or during the connection. The client goes before the
    // server it is connected to.
    if (Vnc) {
        std::free(Vnc->frameBuffer); // LibVNCClient leaves it to us
        rfbClientCleanup(Vnc);
    }
    Stop(VncServer.get());
    Stop(Compositor.get());
}

QProcessEnvironment SwaySession::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY a program cannot fall back to an X server outside this session.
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
    // A helper that does not start, takes over 10 s, crashes or reports failure gives no output.
    // The callers parse that as empty JSON, so a failed query looks like a window that is not
    // there.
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
            // Only nodes with an app_id count, which leaves out workspaces and plain containers.
            // The title must match exactly, and the process may be a descendant of Pid, for
            // programs started through a wrapper.
            const QJsonObject node = FindNode(tree, [&](const QJsonObject &Node) {
                return Node.contains(QLatin1String("app_id"))
                    && Node.value(QLatin1String("name")).toString() == Title
                    && IsSameOrDescendant(Node.value(QLatin1String("pid")).toInteger(), Pid);
            });
            // With no match the node is empty and its id reads as 0, which keeps the wait going
            // and is also the result after a timeout.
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
    // window_rect is relative to the container's rect. With rect at (300, 200) and window_rect at
    // (2, 0) sized 400x300, the client area is 400x300 at (302, 200).
    const QRect client = Rect(node.value(QLatin1String("window_rect")));
    return client.translated(Rect(node.value(QLatin1String("rect"))).topLeft());
}

QRect SwaySession::FrameRect(WindowId Window) const
{
    const QJsonObject node = Node(Window);
    // The title bar lies above rect, so only the top edge moves. A rect of 404x302 at (300, 200)
    // with a 24-pixel title bar gives a frame of 404x326 at (300, 176).
    const int titleBar = Rect(node.value(QLatin1String("deco_rect"))).height();
    return Rect(node.value(QLatin1String("rect"))).adjusted(0, -titleBar, 0, 0);
}

QImage SwaySession::Grab(WindowId Window, const QRect &Area) const
{
    // Remembering the origin spares a swaymsg process for each read. An empty client area is not
    // remembered, so a window that is not ready is asked about again next time.
    if (!Origins.contains(Window)) {
        const QRect client = ClientRect(Window);
        if (client.isEmpty())
            return {};
        Origins.insert(Window, client.topLeft());
    }
    // Area is relative to the client area: (10, 20) in a window whose origin is (302, 200) is read
    // at (312, 220) on the output.
    return ReadScreen(Area.translated(Origins.value(Window)));
}

QImage SwaySession::ReadScreen(const QRect &Area) const
{
    // A full (not incremental) update of the area; wayvnc may add other parts that changed.
    Awaited = QRegion(Area);
    if (!SendFramebufferUpdateRequest(Vnc, Area.x(), Area.y(), Area.width(), Area.height(), FALSE))
        qFatal("lost the connection to wayvnc: %s", strerror(errno));
    // One request may be answered in several rectangles. The callback set in ConnectVnc takes each
    // off Awaited while a message is handled, so the loop ends only when the whole area has
    // arrived.
    while (!Awaited.isEmpty()) {
        // The limit is in microseconds: 10000000 is 10 s. Zero means that it passed, a negative
        // result that the wait failed.
        const int ready = WaitForMessage(Vnc, 10000000);
        if (ready == 0)
            qFatal("wayvnc sent no pixels for 10 s");
        if (ready < 0 || !HandleRFBServerMessage(Vnc))
            qFatal("lost the connection to wayvnc: %s", errno ? strerror(errno) : "it closed it");
    }
    // 32 bits a pixel with red, green and blue at bits 16, 8 and 0, as QImage's RGB32 holds them.
    QImage pixels(Area.size(), QImage::Format_RGB32);
    const auto *screen = reinterpret_cast<const quint32 *>(Vnc->frameBuffer);
    for (int y = 0; y < Area.height(); ++y) {
        // The frame buffer holds the whole output row by row: on a 1024-pixel width, (312, 220) is
        // pixel 220 * 1024 + 312 = 225592. Nothing is clipped here, so Area must lie within the
        // output.
        const quint32 *row = screen + (qsizetype(Area.y() + y) * Vnc->width) + Area.x();
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        // RGB32 wants the top byte at 0xFF, while the VNC pixel carries no colour there; setting
        // it makes equal colours equal as whole values.
        for (int x = 0; x < Area.width(); ++x)
            line[x] = row[x] | 0xFF000000u;
    }
    return pixels;
}

void SwaySession::Click(QPoint ScreenPoint) const
{
    // The pointer moves there before the button goes down, so that the press reaches the window
    // under the new position.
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
    // The modifier goes down before the key and up after it, so it covers both the press and the
    // release and is not left held for the next call.
    if (modifier != NoSymbol)
        SendKey(modifier, true);
    SendKey(key, true);
    SendKey(key, false);
    if (modifier != NoSymbol)
        SendKey(modifier, false);
}

bool SwaySession::ConnectVnc(const QString &Path)
{
    // LibVNCClient connects to a unix socket when the host names an existing one, so the file has
    // to be there first.
    if (!WaitUntil([&] { return QFileInfo(Path).exists(); }, 10000, 20))
        return false;
    rfbClientLog = Quiet; // its errors still go to stderr
    // 8 bits a sample, 3 samples and 4 bytes a pixel. With the shifts below this is the layout
    // ReadScreen copies from; changing one means changing the other.
    Vnc = rfbGetClient(8, 3, 4);
    Vnc->format.redShift = 16;
    Vnc->format.greenShift = 8;
    Vnc->format.blueShift = 0;
    Vnc->appData.encodingsString = "raw";
    Vnc->appData.shareDesktop = TRUE;
    Vnc->connectTimeout = 10;
    Vnc->readTimeout = 10;
    // The client owns this string and frees it itself, so the old one is freed and the new one
    // must come from strdup.
    std::free(Vnc->serverHost);
    Vnc->serverHost = strdup(QFile::encodeName(Path).constData());
    rfbClientSetClientData(Vnc, nullptr, this);
    // A C callback can capture nothing, so it finds the session through the client data set above.
    // That has to be in place before rfbInitClient, which may already receive pixels.
    Vnc->GotFrameBufferUpdate = [](rfbClient *Client, int X, int Y, int W, int H) {
        const auto *session = static_cast<const SwaySession *>(rfbClientGetClientData(Client, nullptr));
        session->Awaited -= QRect(X, Y, W, H);
    };
    if (!rfbInitClient(Vnc, nullptr, nullptr)) {
        Vnc = nullptr; // freed by LibVNCClient
        return false;
    }
    return true;
}

void SwaySession::SendKey(unsigned long KeySym, bool Down) const
{
    if (!SendKeyEvent(Vnc, quint32(KeySym), Down ? TRUE : FALSE))
        qFatal("lost the connection to wayvnc: %s", strerror(errno));
}

void SwaySession::SendPointer(QPoint ScreenPoint, bool ButtonDown) const
{
    // A VNC pointer event carries the position and the state of all buttons, not a change: a
    // release is an event with mask 0 after one with the button set.
    if (!SendPointerEvent(Vnc, ScreenPoint.x(), ScreenPoint.y(), ButtonDown ? rfbButton1Mask : 0))
        qFatal("lost the connection to wayvnc: %s", strerror(errno));
}

void SwaySession::RequestClose(WindowId Window) const
{
    // This asks the window to close and does not wait for it; the program may still be running on
    // return.
    Swaymsg({ QStringLiteral("[con_id=%1] kill").arg(Window) });
}

void SwaySession::Resize(WindowId Window, QSize Size) const
{
    // A resize may move the window, so the next Grab has to ask for its origin again.
    Origins.remove(Window);
    // Sway sizes a floating window's container: borders and title bar included.
    const QSize decoration = FrameRect(Window).size() - ClientRect(Window).size();
    Swaymsg({ QStringLiteral("[con_id=%1] resize set width %2 px height %3 px")
                  .arg(Window)
                  .arg(Size.width() + decoration.width())
                  .arg(Size.height() + decoration.height()) });
}

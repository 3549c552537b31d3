#include "x_session.h"

#include <QDeadlineTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace {

// The program's window may go at any moment: a request on it then fails, which is not fatal here.
int IgnoreXError(Display * /*Dpy*/, XErrorEvent * /*Error*/)
{
    return 0;
}

// A window property's items, each of Size bytes.
QByteArray Property(Display *Dpy, Window W, const char *Name, Atom Type, int Size)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray items;
    if (XGetWindowProperty(Dpy, W, XInternAtom(Dpy, Name, False), 0, 4096, False, Type, &actualType,
                           &format, &count, &after, &data)
            == Success
        && data) {
        items = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count) * Size);
        XFree(data);
    }
    return items;
}

QString WindowTitle(Display *Dpy, Window W)
{
    return QString::fromUtf8(
        Property(Dpy, W, "_NET_WM_NAME", XInternAtom(Dpy, "UTF8_STRING", False), 1));
}

// A property of 32-bit items, which Xlib hands over as longs.
std::vector<long> CardinalList(Display *Dpy, Window W, const char *Name, Atom Type)
{
    const QByteArray items = Property(Dpy, W, Name, Type, sizeof(long));
    const auto *longs = reinterpret_cast<const long *>(items.constData());
    return { longs, longs + (items.size() / qsizetype(sizeof(long))) };
}

} // namespace

std::unique_ptr<QProcess> XSession::Launch(const Command &What, const QString &ErrorFile) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!Name.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), Name);
    return StartProgram(What, env, ErrorFile);
}

std::unique_ptr<QProcess> StartXServer(const QStringList &Arguments, QString &Name)
{
    // Xvfb picks a free display number and writes it to the pipe it is given.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    auto server = std::make_unique<QProcess>();
    server->setChildProcessModifier(&KillOnParentDeath);
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("Xvfb"),
                  QStringList { QStringLiteral("-displayfd"), QString::number(pipeFds[1]),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp") }
                      + Arguments);
    // Only Xvfb keeps the write end open now: if it dies before writing, the read sees the end.
    ::close(pipeFds[1]);
    QString number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += QLatin1Char(c);
    ::close(pipeFds[0]);
    Name = number.isEmpty() ? QString() : QLatin1Char(':') + number;
    return server;
}

XSession::XSession()
{
    Server = StartXServer({}, Name);
    if (Name.isEmpty()) {
        Error = QStringLiteral("Xvfb did not start: ")
            + (Server ? Server->errorString() : QStringLiteral("no pipe"));
        return;
    }
    XSetErrorHandler(&IgnoreXError);
    Dpy = XOpenDisplay(Name.toLatin1().constData());
    if (!Dpy) {
        Error = QStringLiteral("cannot open ") + Name;
        return;
    }
    WindowManager = Launch(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    // The session is ready once the window manager manages windows: a probe window of our own
    // must show up in its client list. Announcing itself on the root window comes earlier. In an
    // emulated arm64 root on a loaded machine openbox took more than 30 s for it.
    const int managedWithinS = 120;
    const Window root = DefaultRootWindow(Dpy);
    const Window probe = XCreateSimpleWindow(Dpy, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(Dpy, probe);
    XFlush(Dpy);
    const bool managed = WaitUntil(
        [&] {
            const auto clients = CardinalList(Dpy, root, "_NET_CLIENT_LIST", XA_WINDOW);
            return std::ranges::find(clients, long(probe)) != clients.end();
        },
        managedWithinS * 1000, 20);
    XDestroyWindow(Dpy, probe);
    XFlush(Dpy);
    if (!managed) {
        Error = WindowManager->state() == QProcess::NotRunning
            ? QStringLiteral("openbox ended: %1").arg(WindowManager->errorString())
            : QStringLiteral("openbox manages no window after %1 s").arg(managedWithinS);
        return;
    }
    // The probe must be gone from the client list before anyone looks for windows there.
    WaitUntil(
        [&] {
            const auto clients = CardinalList(Dpy, root, "_NET_CLIENT_LIST", XA_WINDOW);
            return std::ranges::find(clients, long(probe)) == clients.end();
        },
        10000, 20);
}

XSession::~XSession()
{
    if (Dpy)
        XCloseDisplay(Dpy);
    Stop(WindowManager.get());
    Stop(Server.get());
}

XWindow XSession::Root() const
{
    return DefaultRootWindow(Dpy);
}

XWindow XSession::FindWindow(qint64 Pid, const QString &Title, int TimeoutMs, int PollMs) const
{
    XWindow found = 0;
    WaitWhileRunning(
        Pid,
        [&] {
            for (long w :
                 CardinalList(Dpy, DefaultRootWindow(Dpy), "_NET_CLIENT_LIST", XA_WINDOW)) {
                const auto owner = CardinalList(Dpy, Window(w), "_NET_WM_PID", XA_CARDINAL);
                if (WindowTitle(Dpy, Window(w)) == Title && owner.size() == 1
                    && IsSameOrDescendant(owner.front(), Pid))
                    found = Window(w);
            }
            return found != 0;
        },
        TimeoutMs, PollMs);
    return found;
}

bool XSession::MenuShown() const
{
    // The top-level windows that frame managed clients: anything else mapped and larger than a
    // pixel is a menu or pop-up.
    const Window root = DefaultRootWindow(Dpy);
    std::vector<Window> frames;
    for (long client : CardinalList(Dpy, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        auto w = Window(client);
        while (true) {
            Window rootOut = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(Dpy, w, &rootOut, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (parent == root || parent == 0) {
                frames.push_back(w);
                break;
            }
            w = parent;
        }
    }
    Window rootOut = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(Dpy, root, &rootOut, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        if (std::ranges::find(frames, children[i]) == frames.end()
            && XGetWindowAttributes(Dpy, children[i], &attributes)
            && attributes.map_state == IsViewable && attributes.width > 1)
            shown = true;
    }
    if (children)
        XFree(children);
    return shown;
}

bool XSession::IsMapped(XWindow W) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(Dpy, W, &attributes) && attributes.map_state == IsViewable;
}

QRect XSession::ClientRect(XWindow W) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(Dpy, W, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(Dpy, W, DefaultRootWindow(Dpy), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

QRect XSession::FrameRect(XWindow W) const
{
    const auto extents = CardinalList(Dpy, W, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    const QRect client = ClientRect(W);
    if (extents.size() != 4)
        return client;
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QImage XSession::Grab(XWindow W, const QRect &Area) const
{
    XImage *image = XGetImage(Dpy, W, Area.x(), Area.y(), unsigned(Area.width()),
                              unsigned(Area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage pixels(Area.size(), QImage::Format_RGB32);
    for (int y = 0; y < Area.height(); ++y) {
        for (int x = 0; x < Area.width(); ++x)
            pixels.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
    }
    XDestroyImage(image);
    return pixels;
}

void XSession::Click(QPoint ScreenPoint) const
{
    XTestFakeMotionEvent(Dpy, 0, ScreenPoint.x(), ScreenPoint.y(), CurrentTime);
    XTestFakeButtonEvent(Dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(Dpy, 1, False, CurrentTime);
    // openbox grabs a press on a window to raise it, and the server holds the pointer's events
    // until openbox lets the press through. A pointer moved on before then would take the release
    // with it: a click on Start followed at once by one on the close box would release Start over
    // the close box, which is no click on Start. The click is over once openbox has caught up.
    if (!WindowManagerCaughtUp(10000)) {
        qWarning("openbox did not answer within 10 s: the click may not be over");
        return;
    }
    // Then the pointer goes out of the way, to the screen's last pixel, where no window lies. Left
    // on a button, it would light that button up in the next window that opens under it, at a
    // moment of that program's choosing: a change no key made.
    XTestFakeMotionEvent(Dpy, 0, DisplayWidth(Dpy, 0) - 1, DisplayHeight(Dpy, 0) - 1, CurrentTime);
    XFlush(Dpy);
}

bool XSession::WindowManagerCaughtUp(int TimeoutMs) const
{
    // openbox answers a request for a window's frame extents by setting them on that window, even
    // one it does not manage, and it handles what it receives in order: when the answer comes, it
    // has handled every event sent before the request.
    const Window probe = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(Dpy, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(Dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(Dpy, DefaultRootWindow(Dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(Dpy);
    const QDeadlineTimer deadline(TimeoutMs);
    bool answered = false;
    while (!answered) {
        XEvent event {};
        while (!answered && XCheckTypedWindowEvent(Dpy, probe, PropertyNotify, &event))
            answered = event.xproperty.atom == extents;
        if (answered || deadline.hasExpired())
            break;
        pollfd connection { ConnectionNumber(Dpy), POLLIN, 0 };
        poll(&connection, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
        XEventsQueued(Dpy, QueuedAfterReading);
    }
    XDestroyWindow(Dpy, probe);
    XFlush(Dpy);
    return answered;
}

void XSession::Key(const char *KeySym, const char *Modifier) const
{
    const KeyCode key = XKeysymToKeycode(Dpy, XStringToKeysym(KeySym));
    const KeyCode modifier = Modifier ? XKeysymToKeycode(Dpy, XStringToKeysym(Modifier)) : 0;
    if (modifier)
        XTestFakeKeyEvent(Dpy, modifier, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(Dpy, key, False, CurrentTime);
    if (modifier)
        XTestFakeKeyEvent(Dpy, modifier, False, CurrentTime);
    XFlush(Dpy);
}

void XSession::RequestClose(XWindow W) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = W;
    event.xclient.message_type = XInternAtom(Dpy, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or taskbar: the user asked
    XSendEvent(Dpy, DefaultRootWindow(Dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(Dpy);
}

void XSession::Minimise(XWindow W) const
{
    XIconifyWindow(Dpy, W, DefaultScreen(Dpy));
    XFlush(Dpy);
}

void XSession::Restore(XWindow W) const
{
    XMapRaised(Dpy, W);
    XFlush(Dpy);
}

XWindow XSession::Cover(const QRect &ScreenArea) const
{
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(Dpy, DefaultScreen(Dpy));
    const Window cover = XCreateWindow(Dpy, DefaultRootWindow(Dpy), ScreenArea.x(), ScreenArea.y(),
                                       unsigned(ScreenArea.width()), unsigned(ScreenArea.height()),
                                       0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(Dpy, cover);
    XSync(Dpy, False);
    return cover;
}

void XSession::Uncover(XWindow Cover) const
{
    XDestroyWindow(Dpy, Cover);
    XSync(Dpy, False);
}

void XSession::Resize(XWindow W, QSize Size) const
{
    XResizeWindow(Dpy, W, unsigned(Size.width()), unsigned(Size.height()));
    XFlush(Dpy);
}

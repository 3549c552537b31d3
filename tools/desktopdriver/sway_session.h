#pragma once

#include "desktop.h"
#include "socket_folder.h"

#include <QHash>
#include <QJsonObject>
#include <QRegion>
#include <QTemporaryDir>

struct _rfbClient; // NOLINT(bugprone-reserved-identifier): LibVNCClient's name for its client

// A headless Wayland compositor of our own (sway, with one 1024x768 output, floating the
// program's window). Input and pixels both go through wayvnc over one lasting VNC connection on a
// unix socket, made with LibVNCClient: wayvnc gives the seat a virtual pointer and keyboard with
// one keymap, and answers each read with the output's pixels as it last captured them, without a
// process per read. Sway refuses to run as root: as root it runs as nobody.
class SwaySession : public Desktop
{
public:
    SwaySession();
    ~SwaySession() override;

    bool IsWayland() const override { return true; }

    using Desktop::Launch;
    std::unique_ptr<QProcess> Launch(const Command &What,
                                     const QString &ErrorFile = {}) const override;
    WindowId FindWindow(qint64 Pid, const QString &Title, int TimeoutMs = 30000,
                        int PollMs = 20) const override;
    bool IsMapped(WindowId Window) const override;
    QRect ClientRect(WindowId Window) const override;
    QRect FrameRect(WindowId Window) const override;
    QImage Grab(WindowId Window, const QRect &Area) const override;
    void Click(QPoint ScreenPoint) const override;
    void Key(const char *KeySym, const char *Modifier = nullptr) const override;
    void RequestClose(WindowId Window) const override;
    void Resize(WindowId Window, QSize Size) const override;

    QString AppId(WindowId Window) const override;

private:
    // Runs a helper (swaymsg) against this compositor and returns its output; empty if it
    // failed.
    QByteArray Run(const QString &Program, const QStringList &Arguments) const;
    QByteArray Swaymsg(const QStringList &Arguments) const;
    // Connects to wayvnc at Path and asks for plain 32-bit pixels; false if it does not answer
    // as a VNC server.
    bool ConnectVnc(const QString &Path);
    // The connection is the harness's only way to act and to see: losing it ends the test
    // process with the reason.
    void SendKey(unsigned long KeySym, bool Down) const;
    void SendPointer(QPoint ScreenPoint, bool ButtonDown) const;
    // Pixels of an area of the output, as wayvnc last captured it.
    QImage ReadScreen(const QRect &Area) const;
    // The window's node in the compositor's tree; empty if it is gone.
    QJsonObject Node(WindowId Window) const;
    QProcessEnvironment Environment() const;

    // Where each window's client area starts on the output: a floating window stays where it
    // was placed until it is resized.
    mutable QHash<WindowId, QPoint> Origins;

    // The compositor's own, owned by the user it runs as.
    QTemporaryDir CompositorRuntime { SocketFolderTemplate() };
    QTemporaryDir Runtime { SocketFolderTemplate() }; // for everything else started here
    QString Socket;
    QString IpcSocket;
    std::unique_ptr<QProcess> Compositor;
    std::unique_ptr<QProcess> VncServer;
    _rfbClient *Vnc = nullptr; // our connection to it
    mutable QRegion Awaited; // the part of a read that wayvnc has not sent yet
};

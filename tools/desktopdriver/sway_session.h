#pragma once

#include "desktop.h"

#include <QHash>
#include <QJsonObject>
#include <QTemporaryDir>

// A headless Wayland compositor of our own (sway, with one 1024x768 output, floating the
// program's window). Input and pixels both go through wayvnc over one lasting VNC connection on a
// unix socket: it gives the seat a virtual pointer and keyboard with one keymap, and answers each
// read with the output's pixels as it last captured them, without a process per read. Sway
// refuses to run as root: as root it runs as nobody.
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

    // The app id the window gave itself, by which the compositor and task bars know it.
    QString AppId(WindowId Window) const;

private:
    // Runs a helper (swaymsg) against this compositor and returns its output; empty if it
    // failed.
    QByteArray Run(const QString &Program, const QStringList &Arguments) const;
    QByteArray Swaymsg(const QStringList &Arguments) const;
    // Connects to wayvnc, shakes hands and asks for plain 32-bit pixels; false if it does not
    // answer as a VNC server.
    bool ConnectVnc(const QString &Path);
    // Sends all of Bytes, or receives Size bytes, on the VNC connection; false or empty if the
    // connection failed.
    bool TrySend(const QByteArray &Bytes) const;
    QByteArray TryReceive(qsizetype Size) const;
    // The same, once shaken hands: the connection is then the harness's only way to act and to
    // see, and losing it ends the test process with the reason.
    void Send(const QByteArray &Bytes) const;
    QByteArray Receive(qsizetype Size) const;
    // Sends a VNC key or pointer event.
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

    QTemporaryDir CompositorRuntime; // the compositor's own, owned by the user it runs as
    QTemporaryDir Runtime; // for everything else started here
    QString Socket;
    QString IpcSocket;
    std::unique_ptr<QProcess> Compositor;
    std::unique_ptr<QProcess> VncServer;
    int Vnc = -1; // our connection to it
};

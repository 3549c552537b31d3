#pragma once

#include "desktop.h"

using XDisplay = struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name
using XWindow = WindowId;

// A private X server (Xvfb, on a display number it picks itself) with a real window manager
// (openbox); synthetic input through XTest, pixels read back from the server.
class XSession : public Desktop
{
public:
    XSession();
    ~XSession() override;

    bool IsWayland() const override { return false; }
    QString DisplayName() const { return Name; }
    XDisplay *Display() const { return Dpy; }
    XWindow Root() const;

    using Desktop::Launch;
    std::unique_ptr<QProcess> Launch(const Command &What,
                                     const QString &ErrorFile = {}) const override;
    XWindow FindWindow(qint64 Pid, const QString &Title, int TimeoutMs = 30000,
                       int PollMs = 20) const override;
    bool IsMapped(XWindow Window) const override;
    QRect ClientRect(XWindow Window) const override;
    QRect FrameRect(XWindow Window) const override;
    QImage Grab(XWindow Window, const QRect &Area) const override;
    void Click(QPoint ScreenPoint) const override;
    void Key(const char *KeySym, const char *Modifier = nullptr) const override;
    void RequestClose(XWindow Window) const override;
    void Resize(XWindow Window, QSize Size) const override;

    // True while a menu of the window manager's, or any other window that frames no client, is
    // on screen.
    bool MenuShown() const;
    // Asks the window manager to minimise the window, and to bring it back.
    void Minimise(XWindow Window) const;
    void Restore(XWindow Window) const;
    // Puts a plain window of our own over an area of the screen, above everything, and takes it
    // away again: what lay under it is exposed.
    XWindow Cover(const QRect &ScreenArea) const;
    void Uncover(XWindow Cover) const;

private:
    // True once the window manager has handled every event sent before this call.
    bool WindowManagerCaughtUp(int TimeoutMs) const;

    QString Name;
    XDisplay *Dpy = nullptr;
    std::unique_ptr<QProcess> Server;
    std::unique_ptr<QProcess> WindowManager;
};

// Starts an X server (Xvfb) with Arguments added, on a free display whose name (":N") goes to
// Name; Name stays empty if it did not start. It dies with the process that started it.
std::unique_ptr<QProcess> StartXServer(const QStringList &Arguments, QString &Name);

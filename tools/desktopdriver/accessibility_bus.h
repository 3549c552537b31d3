#pragma once

#include "socket_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

// What a screen reader's session has: a private session bus with the accessibility bus on it and
// the screen reader's switch on (programs then join the bus by themselves), and a client that
// reads what programs expose there, as the screen reader does (libatspi). One per process.
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Empty when the bus is up, else what went wrong.
    QString Error;
    // What a program's environment needs added to find the session bus.
    QProcessEnvironment Environment() const;
    // The folder of this session alone where the accessibility bus has its socket.
    QString RuntimeFolder() const { return Runtime.path(); }

    // An object as the bus shows it, with its children in their order.
    struct Node
    {
        QString Role; // as AT-SPI names it: "frame", "push button", "heading", ...
        QString Name;
        bool Focused = false;
        QString KeyBinding; // of its first action
        std::vector<Node> Children;
    };
    // The application of process Pid as the bus shows it now; none if it is not on the bus.
    std::optional<Node> Application(qint64 Pid) const;

    // From now on, notes the new name of every object of process Pid whose name changes.
    void WatchNameChanges(qint64 Pid);
    // The names noted so far, in order; delivers the events that have arrived first.
    QStringList NameChanges();

private:
    // The accessibility bus's socket goes under the runtime folder; everyone's default one is
    // shared by every session on the machine, and the launcher started last would take it.
    QTemporaryDir Runtime { SocketFolderTemplate() };
    std::unique_ptr<QProcess> SessionBus;
    QString Address;
};

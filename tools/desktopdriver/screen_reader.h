#pragma once

#include "accessibility_bus.h"
#include "desktop.h"
#include "socket_folder.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A real screen reader on one of our desktops: Orca on the session bus of an AccessibilityBus,
// speaking through speech-dispatcher and espeak-ng into a PulseAudio server with a silent sink (no
// sound card needed; without any sound output speech-dispatcher would hold Orca up). What it
// says is read from its debug log as it writes it. One per process.
class ScreenReader
{
public:
    ScreenReader(const Desktop &Session, const AccessibilityBus &Bus);
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // Empty once it has started speaking, else what went wrong.
    QString Error;
    // Whether Orca runs in a PID namespace of its own, where it sees no other Orca and none sees
    // it; where none can be made, a second Orca of the same user beside it would not start.
    bool OwnNamespace = false;

    // One text it spoke (without the spaces around it), and when it handed it to speech (as
    // Orca logged it).
    struct Utterance
    {
        QDateTime At;
        QString Text;
    };
    // Everything it has spoken so far, in order.
    std::vector<Utterance> Spoken() const;
    // The index of the first utterance from From on that Pattern (a regular expression) matches
    // whole, once it is spoken; -1 after TimeoutMs.
    int WaitUntilSaid(const QString &Pattern, int TimeoutMs, std::size_t From = 0) const;
    // The utterances from From on, as one line for messages.
    QString Said(std::size_t From = 0) const;

private:
    void ReadLog();

    QTemporaryDir Home;
    QTemporaryDir Runtime { SocketFolderTemplate() };
    std::unique_ptr<QProcess> Sound;
    std::unique_ptr<QProcess> Speech;
    std::unique_ptr<QProcess> Orca;
    // Orca writes its log to a terminal of ours: a terminal gets each line as it is written. We
    // hold its other end open too, so that it stays open while Orca has not opened it yet.
    std::atomic<int> Terminal = -1;
    int TerminalEnd = -1;
    std::thread Reader;
    mutable std::mutex Lock;
    std::vector<Utterance> Utterances;
};

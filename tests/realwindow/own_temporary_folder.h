#pragma once

#include <QString>

// Every temporary folder that a real-window test makes (a Wine prefix, the compositor's runtime,
// a screen reader's home) is made in one folder of the test's own under zirbolat-tests/ in the
// system's temporary folder (TMPDIR for the test process), which goes when the test ends. The
// test holds a lock on it for as long as it lives; a test that was killed leaves it behind,
// unlocked, and the next one removes it. Tests elsewhere on the machine, in other PID namespaces
// among them, keep theirs: a lock that a live process holds is seen from every namespace, where a
// process ID is not.
class OwnTemporaryFolder
{
public:
    OwnTemporaryFolder();
    ~OwnTemporaryFolder();
    OwnTemporaryFolder(const OwnTemporaryFolder &) = delete;
    OwnTemporaryFolder &operator=(const OwnTemporaryFolder &) = delete;

    QString Path() const { return FPath; }

private:
    QString FPath;
    int Lock = -1;
};

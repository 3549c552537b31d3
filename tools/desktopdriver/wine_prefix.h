#pragma once

#include "x_session.h"

#include <QTemporaryDir>

// A Wine prefix of its own in a temporary folder, for running a Windows build of the program in
// an X session: Windows 10 (which Qt 6 wants), no installer prompts, and a font of the family
// Arial (the metric-compatible Liberation Sans, renamed) that every text path finds. Its
// wineserver is ended when it goes.
class WinePrefix
{
public:
    explicit WinePrefix(const XSession &Session);
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // Empty when the prefix is ready, else what went wrong.
    QString Error;

    // Runs a Windows executable in this prefix.
    Command Run(const QString &Executable, const QStringList &Arguments = {}) const;
    // Installs a Windows setup (.msi) silently; false if the installer failed.
    bool Install(const QString &Setup);
    // Makes the programs started from now on see Version ("win10", "win11") as the Windows
    // version. False if the setting failed.
    bool SetWindowsVersion(const QString &Version);
    // Makes Family, 8.25 points, the system's message font, which Qt takes for its controls.
    // Wine's own is "MS Shell Dlg", an alias of a font not installed here, for which Qt searches
    // a fallback; Windows 10 and 11 name the installed "Segoe UI". False if the setting failed.
    bool SetMessageFont(const QString &Family);

private:
    // Runs a Wine command to its end; false if it failed or took longer than TimeoutMs.
    bool Wine(const QStringList &Arguments, int TimeoutMs);

    const XSession &Session;
    QTemporaryDir Folder;
    QProcessEnvironment Environment;
};

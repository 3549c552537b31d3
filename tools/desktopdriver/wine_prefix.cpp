#include "wine_prefix.h"

WinePrefix::WinePrefix(const XSession &Session) : Session(Session)
{
    if (!Folder.isValid()) {
        Error = QStringLiteral("no temporary folder for the Wine prefix");
        return;
    }
    Environment.insert(QStringLiteral("WINEPREFIX"), Folder.path());
    Environment.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    Environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    Environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    const QString fonts = QStringLiteral("HKCU\\Software\\Wine\\Fonts\\Replacements");
    if (!Wine({ QStringLiteral("wineboot"), QStringLiteral("--init") }, 120000)
        || !Wine({ QStringLiteral("reg"), QStringLiteral("add"),
                   QStringLiteral("HKCU\\Software\\Wine"), QStringLiteral("/v"),
                   QStringLiteral("Version"), QStringLiteral("/d"), QStringLiteral("win10"),
                   QStringLiteral("/f") },
                 60000)
        || !Wine({ QStringLiteral("reg"), QStringLiteral("add"), fonts, QStringLiteral("/v"),
                   QStringLiteral("Arial"), QStringLiteral("/d"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("/f") },
                 60000))
        Error = QStringLiteral("the Wine prefix could not be set up");
}

WinePrefix::~WinePrefix()
{
    QProcess server;
    server.setProcessEnvironment([this] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(Environment);
        return env;
    }());
    server.start(QStringLiteral("wineserver"), { QStringLiteral("-k") });
    server.waitForFinished(30000);
}

Command WinePrefix::Run(const QString &Executable) const
{
    return { QStringLiteral("wine"), { Executable }, Environment };
}

bool WinePrefix::Install(const QString &Setup)
{
    return Wine({ QStringLiteral("msiexec"), QStringLiteral("/i"), Setup, QStringLiteral("/qn") },
                120000);
}

bool WinePrefix::Wine(const QStringList &Arguments, int TimeoutMs)
{
    const auto process = Session.Launch(Command { QStringLiteral("wine"), Arguments, Environment });
    const bool ended = process->waitForFinished(TimeoutMs);
    return ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

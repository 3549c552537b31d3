/*
 * Builds a throwaway Wine prefix on an X session, with settings, a Windows version and fonts of
 * its own, and runs programs in it. Environment holds WINEPREFIX and the settings read from a
 * file, and goes with each Wine command, so it is filled before the first one. The setup commands
 * go through Wine, which waits and reports success, whereas Run only describes a command for the
 * caller to launch. The constructor returns at the first failure with Error set.
 */
#include "wine_prefix.h"

#include <QFile>

// Wine's settings for the tests, and what makes the prefix's Arial, in the sources.
extern const char WineSettings[], MakeArial[];

WinePrefix::WinePrefix(const XSession &Session) : Session(Session)
{
    if (!Folder.isValid()) {
        Error = QStringLiteral("no temporary folder for the Wine prefix");
        return;
    }
    Environment.insert(QStringLiteral("WINEPREFIX"), Folder.path());
    QFile settings(QString::fromUtf8(WineSettings));
    if (!settings.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Error = QStringLiteral("cannot read %1").arg(settings.fileName());
        return;
    }
    for (const QByteArray &line : settings.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Comments and lines without a name before the sign are skipped. Only the first sign
        // splits, so a value may contain more: A=b=c sets A to b=c.
        if (!line.startsWith('#') && equals > 0)
            Environment.insert(QString::fromUtf8(line.left(equals)),
                               QString::fromUtf8(line.mid(equals + 1)));
    }
    // Qt draws text through DirectWrite, as on Windows: the prefix gets fonts of the family Arial
    // (Liberation Sans renamed), which Wine's DirectWrite finds as it finds Windows' own.
    const QString fonts = Folder.filePath(QStringLiteral("drive_c/windows/Fonts"));
    const QString registration = Folder.filePath(QStringLiteral("arial.reg"));
    QProcess maker;
    // Runs beside wineboot to save time. Its result is collected further down, before the
    // registration file it writes is imported into the registry that wineboot has set up.
    maker.start(QStringLiteral("python3"), { QString::fromUtf8(MakeArial), fonts, registration });
    if (!Wine({ QStringLiteral("wineboot"), QStringLiteral("--init") }, 120000)
        || !SetWindowsVersion(QStringLiteral("win10"))) {
        Error = QStringLiteral("the Wine prefix could not be set up");
        return;
    }
    if (!maker.waitForFinished(60000) || maker.exitStatus() != QProcess::NormalExit
        || maker.exitCode() != 0) {
        Error = QStringLiteral("the prefix's Arial could not be made: ")
            + QString::fromLocal8Bit(maker.readAllStandardError());
        return;
    }
    if (!Wine({ QStringLiteral("reg"), QStringLiteral("import"), registration }, 60000))
        Error = QStringLiteral("the prefix's Arial could not be registered");
}

WinePrefix::~WinePrefix()
{
    // WINEPREFIX in the environment picks which wineserver to end, so other prefixes keep theirs.
    // It is done here because Folder, a member, still exists until this body has finished.
    QProcess server;
    server.setProcessEnvironment([this] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TMPDIR")); // as StartProgram does
        env.insert(Environment);
        return env;
    }());
    server.start(QStringLiteral("wineserver"), { QStringLiteral("-k") });
    server.waitForFinished(30000);
}

bool WinePrefix::SetMessageFont(const QString &Family)
{
    // A LOGFONTW: height -11 pixels (8.25 points at 96 dpi), normal weight, the default
    // character set, variable pitch in the Swiss family, then the face name in UTF-16, 32
    // characters with the closing zero.
    QByteArray font
        = QByteArray::fromHex("f5ffffff000000000000000000000000900100000000000100000022");
    QByteArray face(64, '\0');
    // At most 31 characters, so the last of the 32 places stays zero and closes the name.
    const QString name = Family.left(31);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Low byte first, as Windows stores UTF-16: A, U+0041, becomes 41 00.
        face[2 * i] = char(name[i].unicode() & 0xff);
        face[(2 * i) + 1] = char(name[i].unicode() >> 8);
    }
    font += face;
    return Wine({ QStringLiteral("reg"), QStringLiteral("add"),
                  QStringLiteral("HKCU\\Control Panel\\Desktop\\WindowMetrics"),
                  QStringLiteral("/v"), QStringLiteral("MessageFont"), QStringLiteral("/t"),
                  QStringLiteral("REG_BINARY"), QStringLiteral("/d"),
                  QString::fromLatin1(font.toHex()), QStringLiteral("/f") },
                60000);
}

bool WinePrefix::SetWindowsVersion(const QString &Version)
{
    // With /f reg replaces an existing value without asking, as nobody is there to answer.
    return Wine({ QStringLiteral("reg"), QStringLiteral("add"),
                  QStringLiteral("HKCU\\Software\\Wine"), QStringLiteral("/v"),
                  QStringLiteral("Version"), QStringLiteral("/d"), Version, QStringLiteral("/f") },
                60000);
}

Command WinePrefix::Run(const QString &Executable, const QStringList &Arguments) const
{
    return { QStringLiteral("wine"), QStringList { Executable } + Arguments, Environment };
}

bool WinePrefix::Install(const QString &Setup)
{
    // With /qn the installer shows no windows and asks nothing, so it can run unattended.
    return Wine({ QStringLiteral("msiexec"), QStringLiteral("/i"), Setup, QStringLiteral("/qn") },
                120000);
}

bool WinePrefix::Wine(const QStringList &Arguments, int TimeoutMs)
{
    const auto process = Session.Launch(Command { QStringLiteral("wine"), Arguments, Environment });
    const bool ended = process->waitForFinished(TimeoutMs);
    // The exit status and code count only once the process has ended; a timeout, a crash and a
    // non-zero code all give false.
    return ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

// A display that is missing, or named but unusable: the program says in one line what failed and
// how to choose a display, and ends with exit status 1, without an abort or a core file.

#include "real_window_fixture.h"
#include "x_session.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// An X authority file with one cookie that any display accepts.
QByteArray AuthorityWithCookie()
{
    const auto field = [](const QByteArray &Bytes) {
        const quint16 size = qToBigEndian(quint16(Bytes.size()));
        return QByteArray(reinterpret_cast<const char *>(&size), 2) + Bytes;
    };
    QByteArray cookie(16, '\0');
    for (char &c : cookie)
        c = char(QRandomGenerator::global()->bounded(256));
    return QByteArray("\xff\xff", 2) + field({}) + field({}) + field("MIT-MAGIC-COOKIE-1")
        + field(cookie);
}

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT

    QTemporaryDir Files;
    std::unique_ptr<QProcess> Refusing;
    QString RefusingName;

private slots:
    void initTestCase()
    {
        // A server that asks for a cookie the program does not have.
        QVERIFY(Files.isValid());
        QFile authority(Files.filePath(QStringLiteral("server-authority")));
        QVERIFY(authority.open(QIODevice::WriteOnly));
        authority.write(AuthorityWithCookie());
        authority.close();
        Refusing = StartXServer({ QStringLiteral("-auth"), authority.fileName() }, RefusingName);
        QVERIFY2(!RefusingName.isEmpty(), "Xvfb did not start");
    }

    void cleanupTestCase()
    {
        Refusing->terminate();
        Refusing->waitForFinished(10000);
    }

    void anUnusableDisplayEndsTheProgramWithOneLine_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("named"); // what the line must name
        QTest::newRow("no display at all") << QStringList() << "no display found";
        QTest::newRow("no server on the display") << QStringList { "DISPLAY=:4093" } << ":4093";
        QTest::newRow("a malformed display name")
            << QStringList { "DISPLAY=garbage:::" } << "garbage:::";
        QTest::newRow("a server that refuses the connection")
            << QStringList { "DISPLAY=refusing", "XAUTHORITY=/nonexistent" } << "connect";
        QTest::newRow("a missing Wayland socket")
            << QStringList { "WAYLAND_DISPLAY=/nonexistent/wayland-9" } << "wl_display";
        QTest::newRow("an unknown Qt platform")
            << QStringList { "QT_QPA_PLATFORM=bogus" } << "bogus";
    }

    void anUnusableDisplayEndsTheProgramWithOneLine()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, named);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY" })
            env.remove(QLatin1String(name));
        for (const QString &setting : environment) {
            QString value = setting.section(QLatin1Char('='), 1);
            if (value == QLatin1String("refusing"))
                value = RefusingName;
            env.insert(setting.section(QLatin1Char('='), 0, 0), value);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QString::fromUtf8(ZirbolatExecutable));
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());

        // Ended by itself, not by an abort signal: no core file either.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // The program's own line; a display library may have said one line before it.
        const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.size() <= 2, qPrintable(errors));
        const QString &line = lines.last();
        QVERIFY2(line.startsWith(QLatin1String("zirbolat: cannot open a window: ")),
                 qPrintable(errors));
        QVERIFY2(line.contains(named), qPrintable(errors));
        QVERIFY2(line.contains(QLatin1String("DISPLAY"))
                     && line.contains(QLatin1String("WAYLAND_DISPLAY"))
                     && line.contains(QLatin1String("QT_QPA_PLATFORM")),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QLatin1String("Reinstalling")), qPrintable(errors));
    }
};

REAL_WINDOW_TEST_MAIN(DisplayTest)
#include "display_test.moc"

// What the program carries besides code: the icon file in its sizes and formats, the PNGs, and
// the Windows resource script with the icon, the manifest and the version, compiled as a Windows
// build would.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The sources' resources, the resource script of this build and the compiler for it, if any.
extern const char ResourcesDirectory[], ResourceScript[], Windres[];

namespace {

// Built from a constant of another source file, so this relies on that constant being initialised
// at compile time, before any constructor runs.
const QString Resources = QString::fromUtf8(ResourcesDirectory);

// A file that cannot be opened reads as an empty array, the same as an empty file; the icon test
// therefore checks the size before it looks at the header.
QByteArray Read(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// There is no bounds check: Offset + 4 must lie within Bytes. The address need not be aligned, and
// the value is converted on a big-endian host.
quint32 At32(const QByteArray &Bytes, qsizetype Offset)
{
    return qFromLittleEndian<quint32>(Bytes.constData() + Offset);
}

quint16 At16(const QByteArray &Bytes, qsizetype Offset)
{
    return qFromLittleEndian<quint16>(Bytes.constData() + Offset);
}

// The text as it stands in a compiled resource: two bytes a character, without the terminator, so
// "MAINICON" gives 16 bytes. The array copies them, as the local string goes on return.
QByteArray Utf16(const char *Text)
{
    const QString text = QString::fromLatin1(Text);
    return { reinterpret_cast<const char *>(text.utf16()), text.size() * 2 };
}

} // namespace

class ResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void theIconFileHoldsSixImagesOf32Bits()
    {
        const QByteArray ico = Read(Resources + QStringLiteral("/zirbolat.ico"));
        QVERIFY(ico.size() > 6);
        QCOMPARE(At16(ico, 0), 0);
        QCOMPARE(At16(ico, 2), 1); // an icon, not a cursor
        QCOMPARE(At16(ico, 4), 6);
        QList<int> sizes;
        for (int i = 0; i < 6; ++i) {
            // The directory follows the 6-byte header in entries of 16 bytes: the first is at 6,
            // the sixth at 86.
            const qsizetype entry = 6 + (16 * i);
            // A width has one byte, which ends at 255, so 256 is stored as 0; the height follows
            // the same rule.
            const int size = ico[entry] == 0 ? 256 : quint8(ico[entry]);
            sizes << size;
            QCOMPARE(quint8(ico[entry + 1]), quint8(size == 256 ? 0 : size));
            QCOMPARE(At16(ico, entry + 6), 32); // bits per pixel
            // The entry gives the image's length at 8 and its place at 12. mid() stops at the end
            // of the file, so an entry pointing beyond it yields a shorter image, which the next
            // comparison catches.
            const QByteArray image = ico.mid(At32(ico, entry + 12), At32(ico, entry + 8));
            QCOMPARE(image.size(), qsizetype(At32(ico, entry + 8)));
            if (size == 256) {
                QVERIFY(image.startsWith("\x89PNG\r\n\x1a\n"));
                const QImage png = QImage::fromData(image, "PNG");
                QCOMPARE(png.size(), QSize(256, 256));
                QVERIFY(png.hasAlphaChannel());
            } else {
                QCOMPARE(At32(image, 0), 40u); // BITMAPINFOHEADER
                QCOMPARE(At32(image, 4), quint32(size));
                // For the 48 pixel image this is 96.
                QCOMPARE(At32(image, 8), quint32(2 * size)); // colour image and mask
                QCOMPARE(At16(image, 14), 32);
            }
        }
        QCOMPARE(sizes, QList<int>({ 256, 128, 64, 48, 32, 16 }));
    }

    void thePngsHaveTheirSizes()
    {
        for (const int size : { 16, 32, 48, 64, 128, 256 }) {
            // A PNG that is missing or unreadable gives a null image of size 0 by 0, which fails
            // the comparison.
            const QImage png(Resources + QStringLiteral("/icons/zirbolat-%1.png").arg(size));
            QCOMPARE(png.size(), QSize(size, size));
            QVERIFY(png.hasAlphaChannel());
        }
    }

    void theResourceScriptCompilesWithIconManifestAndVersion()
    {
        if (QByteArray(Windres).isEmpty())
            QSKIP(WINDRES_MISSING);
        QTemporaryDir output;
        QProcess windres;
        windres.start(QString::fromUtf8(Windres),
                      { QString::fromUtf8(ResourceScript), QStringLiteral("-O"),
                        QStringLiteral("res"), QStringLiteral("-o"),
                        output.filePath(QStringLiteral("zirbolat.res")) });
        // This also fails when the compiler could not be started.
        QVERIFY2(windres.waitForFinished(30000), qPrintable(windres.errorString()));
        QVERIFY2(windres.exitCode() == 0, windres.readAllStandardError().constData());
        const QByteArray res = Read(output.filePath(QStringLiteral("zirbolat.res")));
        QVERIFY(res.contains(Utf16("MAINICON")));
        QVERIFY(res.contains(Read(Resources + QStringLiteral("/icons/zirbolat-256.png"))));
        // The manifest is embedded byte for byte, so it is searched as plain text, where names and
        // version strings are searched as UTF-16.
        QVERIFY(res.contains("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
        QVERIFY(res.contains("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"));
        QVERIFY(
            res.contains("<assemblyIdentity version=\"" VERSION4 "\" processorArchitecture=\"*\""));
        QVERIFY(res.contains(Utf16("VS_VERSION_INFO")));
        QVERIFY(res.contains(Utf16(VERSION4)));
    }
};

QTEST_GUILESS_MAIN(ResourcesTest)
#include "resources_test.moc"

// Draws Zirbolat's icon, two red counter digits on a dark drum, at every size it ships in, and
// writes them as PNGs and as one Windows icon file (32 bits per pixel; the 256-pixel image
// PNG-compressed, the others as bitmaps).
//
//     make_icon OUTPUT_DIRECTORY
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>

namespace {

// This order is also the order of the images in the icon file. 256 is the largest side the
// directory can describe, since it gives each side one byte.
const int Sizes[] = { 256, 128, 64, 48, 32, 16 };

// The drawing is laid out once on a 256-unit square and the painter scales it: at Size 16 the
// factor is 0.0625, so the 240-unit drum comes out 15 pixels wide.
QImage DrawIcon(int Size)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(Size / 256.0, Size / 256.0);

    // The drum: a dark rounded housing.
    QLinearGradient housing(0, 0, 0, 256);
    housing.setColorAt(0, QColor(0x4a, 0x4f, 0x57));
    housing.setColorAt(1, QColor(0x1c, 0x1f, 0x24));
    painter.setPen(Qt::NoPen);
    painter.setBrush(housing);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // Two wheels showing their digits through windows.
    const char *digits[] = { "4", "2" };
    // The wheels span 34 to 124 and 132 to 222, which leaves 8 units between them and 34 on either
    // side.
    for (int i = 0; i < 2; ++i) {
        const QRectF wheel(34 + (i * 98), 44, 90, 168);
        QLinearGradient face(0, wheel.top(), 0, wheel.bottom());
        face.setColorAt(0, QColor(0xc8, 0xc8, 0xc8));
        face.setColorAt(0.5, QColor(0xfa, 0xfa, 0xfa));
        face.setColorAt(1, QColor(0xc8, 0xc8, 0xc8));
        painter.setBrush(face);
        painter.drawRoundedRect(wheel, 12, 12);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setBold(true);
        // In the painter's scaled units, so the digits shrink along with the wheels.
        font.setPixelSize(140);
        painter.setFont(font);
        painter.setPen(QColor(0xe0, 0x10, 0x10));
        painter.drawText(wheel, Qt::AlignCenter, QString::fromLatin1(digits[i]));
        // Without this the next wheel would be outlined in the digits' red.
        painter.setPen(Qt::NoPen);
    }
    return image;
}

QByteArray Png(const QImage &Image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return bytes;
}

// Icon files are little-endian, so the bytes are put in that order whatever the host's own.
void Put16(QByteArray &Out, int Value)
{
    char bytes[2];
    qToLittleEndian<quint16>(quint16(Value), bytes);
    Out.append(bytes, 2);
}

void Put32(QByteArray &Out, qint64 Value)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(Value), bytes);
    Out.append(bytes, 4);
}

// A 32-bit device-independent bitmap as an icon holds it: the header with twice the height, the
// pixels bottom-up in BGRA order, then an all-clear AND mask.
QByteArray Bitmap(const QImage &Image)
{
    const int size = Image.width();
    // The mask has one bit per pixel, each row padded to a multiple of 4 bytes: 4 bytes for 16
    // pixels, 8 for 48.
    const int maskRow = ((size + 31) / 32) * 4;
    QByteArray out;
    Put32(out, 40);
    Put32(out, size);
    Put32(out, qint64(size) * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    // Pixels and mask together: 1024 + 64 = 1088 bytes at size 16.
    Put32(out, (qint64(size) * size * 4) + (qint64(maskRow) * size));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = Image.pixel(x, y);
            out.append(char(qBlue(pixel))).append(char(qGreen(pixel))).append(char(qRed(pixel)));
            out.append(char(qAlpha(pixel)));
        }
    }
    out.append(QByteArray(qsizetype(maskRow) * size, '\0'));
    return out;
}

// Encodes the images first, because each directory entry must give its image's length and position
// before any image data is written.
QByteArray IconFile(const QList<QImage> &Images)
{
    QList<QByteArray> data;
    for (const QImage &image : Images)
        data << (image.width() == 256 ? Png(image) : Bitmap(image));
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, int(Images.size()));
    // The data starts after the 6-byte header and one 16-byte entry per image: at 102 for six
    // images.
    qint64 offset = 6 + (16 * Images.size());
    for (int i = 0; i < Images.size(); ++i) {
        const int size = Images[i].width();
        // A side of 256 does not fit in a byte; the format writes it as 0.
        out.append(char(size == 256 ? 0 : size)).append(char(size == 256 ? 0 : size));
        out.append(char(0)).append(char(0));
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, data[i].size());
        Put32(out, offset);
        offset += data[i].size();
    }
    // Must keep the order of the entries, or their offsets would point at the wrong images.
    for (const QByteArray &bytes : data)
        out.append(bytes);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object is made, which loads the platform plugin; with
    // this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QList<QImage> images;
    for (const int size : Sizes) {
        images << DrawIcon(size);
        // Saving does not create folders: without an existing "icons" folder in the output
        // directory, the run ends here with status 1.
        if (!images.last().save(output.filePath(QStringLiteral("icons/zirbolat-%1.png").arg(size))))
            return 1;
    }
    QFile ico(output.filePath(QStringLiteral("zirbolat.ico")));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(IconFile(images)) < 0)
        return 1;
    return 0;
}

#include "digit_images.h"

#include "expected_window.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool Matches(const QImage &A, const QImage &B, int Tolerance)
{
    if (A.size() != B.size())
        return false;
    for (int y = 0; y < A.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(A.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(B.constScanLine(y));
        for (int x = 0; x < A.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > Tolerance
                || std::abs(qGreen(a[x]) - qGreen(b[x])) > Tolerance
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > Tolerance)
                return false;
        }
    }
    return true;
}

// The pixels that are clearly red: the glyph without its anti-aliased edge.
std::vector<bool> Ink(const QImage &Image)
{
    const QImage pixels = Image.convertToFormat(QImage::Format_RGB32);
    std::vector<bool> ink;
    ink.reserve(std::size_t(pixels.width()) * std::size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            ink.push_back(qRed(line[x]) - std::max(qGreen(line[x]), qBlue(line[x])) > 128);
    }
    return ink;
}

// How many of A's ink pixels have no ink of B's within a pixel in any direction: two rasterisers
// draw the same glyph's edges a pixel apart, but a missing or extra stroke is far from any ink.
std::size_t InkAwayFrom(const std::vector<bool> &A, const std::vector<bool> &B, QSize Size)
{
    const auto at = [&](int X, int Y) {
        return (std::size_t(Y) * std::size_t(Size.width())) + std::size_t(X);
    };
    const auto inkAt = [&](int X, int Y) {
        return X >= 0 && Y >= 0 && X < Size.width() && Y < Size.height() && B[at(X, Y)];
    };
    std::size_t away = 0;
    for (int y = 0; y < Size.height(); ++y) {
        for (int x = 0; x < Size.width(); ++x) {
            if (!A[at(x, y)])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inkAt(x + dx, y + dy);
            }
            away += near ? 0 : 1;
        }
    }
    return away;
}

} // namespace

DigitImages::DigitImages(const QColor &Background)
    : DigitFont(QLatin1String(ExpectedWindow::DigitFamily)), Background(Background)
{
    DigitFont.setPixelSize(ExpectedWindow::DigitPixelHeight);
    const QFontMetrics metrics(DigitFont);
    Cell = QSize(metrics.horizontalAdvance(QLatin1Char('0')), metrics.height());
    for (int d = 0; d < 10; ++d) {
        QImage image(Cell, QImage::Format_ARGB32_Premultiplied);
        image.fill(Background);
        QPainter painter(&image);
        painter.setFont(DigitFont);
        painter.setPen(QColor(ExpectedWindow::DigitColor));
        painter.drawText(0, metrics.ascent(), QString::number(d));
        painter.end();
        Images.at(std::size_t(d)) = image.convertToFormat(QImage::Format_RGB32);
    }
}

char DigitImages::Read(const QImage &CellPixels, int Tolerance) const
{
    const QImage pixels = CellPixels.convertToFormat(QImage::Format_RGB32);
    for (int d = 0; d < 10; ++d) {
        if (Matches(pixels, Images.at(std::size_t(d)), Tolerance))
            return char('0' + d);
    }
    QImage blank(Cell, QImage::Format_RGB32);
    blank.fill(Background);
    return Matches(pixels, blank, Tolerance) ? ' ' : '?';
}

char DigitImages::ReadShape(const QImage &CellPixels) const
{
    if (CellPixels.size() != Cell)
        return '?';
    const std::vector<bool> ink = Ink(CellPixels);
    const auto inked = std::count(ink.begin(), ink.end(), true);
    if (inked == 0) {
        QImage blank(Cell, QImage::Format_RGB32);
        blank.fill(Background);
        return Matches(CellPixels.convertToFormat(QImage::Format_RGB32), blank, 24) ? ' ' : '?';
    }
    // The digit whose red pixels and the cell's lie closest: under a sixteenth of its own red
    // pixels may be more than a pixel away from the cell's and the other way round, and fewer
    // than half as many as for any other digit.
    std::array<std::size_t, 10> away {};
    std::array<std::size_t, 10> own {};
    for (std::size_t d = 0; d < 10; ++d) {
        const std::vector<bool> digit = Ink(Images.at(d));
        own.at(d) = std::size_t(std::ranges::count(digit, true));
        away.at(d) = InkAwayFrom(ink, digit, Cell) + InkAwayFrom(digit, ink, Cell);
    }
    std::array<std::size_t, 10> order { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::ranges::sort(order, [&](std::size_t A, std::size_t B) { return away.at(A) < away.at(B); });
    const std::size_t best = order[0];
    if (away.at(best) * 16 < own.at(best) && away.at(best) * 2 < away.at(order[1]))
        return char('0' + best);
    return '?';
}

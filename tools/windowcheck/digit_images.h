#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <array>

// The counter's digits as the window must show them (ExpectedWindow: red Arial with a 40 px
// character height), each on a cell of the window's background. Reads a digit back from the pixels of a cell.
class DigitImages
{
public:
    explicit DigitImages(const QColor &Background);

    QFont Font() const { return DigitFont; }
    QSize CellSize() const { return Cell; }
    const QImage &Digit(int Value) const { return Images.at(std::size_t(Value)); }

    // '0' to '9' for the digit whose picture the cell holds, ' ' for plain background, '?' for
    // anything else. Tolerance is the largest difference allowed in any colour channel.
    char Read(const QImage &CellPixels, int Tolerance = 0) const;
    // The same by shape, for text that another rasteriser drew (Windows under Wine): the clearly
    // red pixels must lie within a pixel of a digit's, and the digit's of theirs, but for a few.
    char ReadShape(const QImage &CellPixels) const;

private:
    QFont DigitFont;
    QSize Cell;
    QColor Background;
    std::array<QImage, 10> Images;
};

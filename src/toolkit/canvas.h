#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// A colour laid out as 0x00BBGGRR, or clDefault: the colour the surface would use by default.
using TColor = std::uint32_t;
inline constexpr TColor clDefault = 0x20000000;

struct TFont
{
    QString Name;
    int Size = 0; // points
    TColor Color = clDefault; // resolves to the window's text colour
};

struct TBrush
{
    TColor Color = clDefault; // resolves to the window's background colour
};

// Draws straight onto a widget, outside its paint events. Nothing that is drawn is kept: the next
// repaint of that area shows the widget's background again.
class TCanvas
{
public:
    explicit TCanvas(QWidget &Surface);

    TFont Font;
    TBrush Brush;

    // Draws Text with the top-left corner of its cell at client point (X, Y): the cell is filled
    // with the brush colour, the glyphs drawn in the font colour. It is on screen when this
    // returns.
    void TextOut(int X, int Y, const QString &Text);

    // Called by the surface's paint event for the region it paints: the background covers the
    // text there, and the text that TextOut is putting on screen is painted.
    void Paint(const QRegion &Region);

    // The text the surface shows now, as a reader takes it in: each text drawn, top to bottom
    // and left to right, separated by spaces ("0 5"); empty once repaints have covered it. While
    // the surface shows nothing (hidden, minimised), the texts last drawn on it: each text drawn
    // meanwhile takes the place of the one before it in its cell. A text drawn wholly outside the
    // surface is not shown.
    QString ShownText() const;
    // Where texts have been drawn, in client coordinates, whether shown now or not; empty
    // before the first.
    QRect TextArea() const { return Area; }
    // Called whenever ShownText changes.
    std::function<void()> OnShownTextChanged;

private:
    struct DrawnText
    {
        QRect Cell;
        QString Text;
    };

    void UpdateFont();

    QWidget &Surface;
    std::optional<DrawnText> Pending;
    // The texts on the surface now: not kept as pixels, only as what they say.
    std::vector<DrawnText> Shown;
    QRect Area;

    // The Qt font built from Font's name and size, rebuilt only when those change.
    QString CachedName;
    int CachedSize = -1;
    QFont CachedFont;
    QFontMetrics CachedMetrics { CachedFont };
};

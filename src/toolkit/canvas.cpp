#include "canvas.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

QColor Resolve(TColor Color, const QColor &Default)
{
    if (Color == clDefault)
        return Default;
    return { int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF) };
}

} // namespace

TCanvas::TCanvas(QWidget &Surface) : Surface(Surface)
{
    Font.Name = Surface.font().family();
    Font.Size = Surface.font().pointSize();
}

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    UpdateFont();
    const QRect cell(X, Y, CachedMetrics.horizontalAdvance(Text), CachedMetrics.height());
    // Qt paints only inside paint events: hand the text to a synchronous repaint of its cell,
    // which reaches the screen before repaint() returns, then forget it.
    Pending = DrawnText { cell, Text };
    Surface.repaint(cell);
    Pending.reset();
    // The text replaces what was drawn in its place, whether or not the repaint painted (a hidden
    // or minimised window paints nothing): the surface holds the latest state, not every one
    // drawn meanwhile. A cell wholly outside the client area shows nothing.
    std::erase_if(Shown, [&](const DrawnText &Drawn) { return cell.contains(Drawn.Cell); });
    if (cell.intersects(Surface.rect()))
        Shown.push_back({ cell, Text });
    Area |= cell;
    if (OnShownTextChanged)
        OnShownTextChanged();
}

void TCanvas::Paint(const QRegion &Region)
{
    // A repaint covers the texts it touches. TextOut's own repaint fills only its cell: a text
    // that the cell overlaps in part (at a high resolution the tens digit's cell reaches into the
    // units digit's) still shows; one in the same place is replaced by TextOut itself.
    const QRegion background = Pending ? Region.subtracted(Pending->Cell) : Region;
    const auto covered = std::erase_if(
        Shown, [&](const DrawnText &Drawn) { return background.intersects(Drawn.Cell); });
    // Text covered while TextOut paints is reported with the text that TextOut adds.
    if (covered > 0 && !Pending && OnShownTextChanged)
        OnShownTextChanged();
    if (!Pending)
        return;
    const QRect &cell = Pending->Cell;
    QPainter painter(&Surface);
    painter.fillRect(cell, Resolve(Brush.Color, Surface.palette().color(QPalette::Window)));
    painter.setFont(CachedFont);
    painter.setPen(Resolve(Font.Color, Surface.palette().color(QPalette::WindowText)));
    painter.drawText(cell.left(), cell.top() + CachedMetrics.ascent(), Pending->Text);
}

QString TCanvas::ShownText() const
{
    std::vector<DrawnText> inOrder = Shown;
    std::ranges::stable_sort(inOrder, [](const DrawnText &A, const DrawnText &B) {
        return std::pair(A.Cell.top(), A.Cell.left()) < std::pair(B.Cell.top(), B.Cell.left());
    });
    QStringList texts;
    for (const DrawnText &drawn : inOrder)
        texts << drawn.Text;
    return texts.join(QLatin1Char(' '));
}

void TCanvas::UpdateFont()
{
    if (Font.Name == CachedName && Font.Size == CachedSize)
        return;
    CachedName = Font.Name;
    CachedSize = Font.Size;
    CachedFont = QFont(Font.Name);
    // A size in points becomes a character height in pixels at the screen's resolution.
    CachedFont.setPixelSize(int(std::lround(Font.Size * Surface.logicalDpiY() / 72.0)));
    CachedMetrics = QFontMetrics(CachedFont);
}

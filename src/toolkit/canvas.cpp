#include "canvas.h"

#include <QPainter>
#include <QWidget>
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
    Pending = PendingText { cell, Text };
    Surface.repaint(cell);
    Pending.reset();
}

void TCanvas::PaintPendingText()
{
    if (!Pending)
        return;
    const QRect &cell = Pending->Cell;
    QPainter painter(&Surface);
    painter.fillRect(cell, Resolve(Brush.Color, Surface.palette().color(QPalette::Window)));
    painter.setFont(CachedFont);
    painter.setPen(Resolve(Font.Color, Surface.palette().color(QPalette::WindowText)));
    painter.drawText(cell.left(), cell.top() + CachedMetrics.ascent(), Pending->Text);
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

#pragma once

#include "accessibility.h"
#include "canvas.h"

#include <QWidget>

// A window with a drawing surface. Its controls and their wiring come from its design.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *Parent = nullptr);

    // Builds the form from its design; called once, after the form has been stored.
    virtual void LoadDesign() = 0;

    // The window's position on screen, as the design gives it (the frame's top-left corner).
    void setLeft(int Left) { move(Left, y()); }
    void setTop(int Top) { move(x(), Top); }

    TCanvas Canvas { *this };
    // What the canvas shows, for assistive technology.
    TCanvasText *const CanvasText;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    // Repaints what an expose uncovers, where Qt would put back the pixels it last showed.
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // A close request to the main form asks the application to end; the window stays shown.
    void closeEvent(QCloseEvent *Event) override;
};

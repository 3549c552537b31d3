#include "form.h"

#include "application.h"

#include <QCloseEvent>
#include <QExposeEvent>
#include <QPaintEvent>
#include <QWindow>

TForm::TForm(QWidget *Parent) : QWidget(Parent), CanvasText(new TCanvasText(*this))
{
    InstallAccessibility();
}

void TForm::paintEvent(QPaintEvent *Event)
{
    // The background comes from Qt; only text being drawn right now is painted on it.
    Canvas.Paint(Event->region());
}

void TForm::showEvent(QShowEvent *Event)
{
    // Installing the filter again on a later show replaces it; it is never there twice.
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    QWidget::showEvent(Event);
}

bool TForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != windowHandle() || Event->type() != QEvent::Expose)
        return QWidget::eventFilter(Watched, Event);
    // Qt serves an expose from the pixels it keeps for the window, digits drawn on the canvas
    // included. Let it, then paint the uncovered part afresh: background and controls only. The
    // exposed region is deprecated in favour of paint events, which Qt serves from those same
    // pixels without asking the window, and has no successor: it is read here all the same.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRegion exposed = static_cast<QExposeEvent *>(Event)->region();
    QT_WARNING_POP
    Watched->event(Event);
    if (windowHandle()->isExposed() && !exposed.isEmpty())
        repaint(exposed);
    return true;
}

void TForm::closeEvent(QCloseEvent *Event)
{
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}

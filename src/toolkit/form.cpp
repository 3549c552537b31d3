#include "form.h"

#include "application.h"

#include <QCloseEvent>

TForm::TForm(QWidget *Parent) : QWidget(Parent) { }

void TForm::paintEvent(QPaintEvent * /*Event*/)
{
    // The background comes from Qt; only text being drawn right now is painted on it.
    Canvas.PaintPendingText();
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

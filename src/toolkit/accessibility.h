#pragma once

#include <QObject>
#include <QString>

class TForm;

// The text a form's canvas shows, as an object that assistive technology can read: static text
// named by what the canvas shows ("0 5"), empty once a repaint has covered it. While assistive
// technology listens, what is shown is announced when the program next handles events: texts
// drawn one after another without a pause between them (the two digits of a state) make one
// announcement.
class TCanvasText : public QObject
{
    Q_OBJECT

public:
    explicit TCanvasText(TForm &Form);
    TForm &Form() const { return FForm; }

private:
    // Announces what the canvas shows, if that changed since the last announcement.
    void Announce();

    TForm &FForm;
    bool Announcing = false;
    QString Announced;
};

// Makes forms known to assistive technology as windows named by their title, with their controls
// and canvas text in reading order (top to bottom, left to right), and labels marked as headings
// as headings. Idempotent.
void InstallAccessibility();

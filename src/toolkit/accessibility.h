#pragma once

#include <QObject>
#include <QString>

class TForm;

// The text a form's canvas shows, as an object that assistive technology can read: static text
// named by what the canvas shows ("0 5"), empty once a repaint has covered it. While assistive
// technology listens, a change of that name is reported when the program next handles events:
// texts drawn one after another without a pause between them (the two digits of a state) make
// one change. Screen readers read the name on review; they speak a change only of the object
// that has the focus, which this one never has.
class TCanvasText : public QObject
{
    Q_OBJECT

public:
    explicit TCanvasText(TForm &Form);
    TForm &Form() const { return FForm; }

    // Has a listening screen reader say what the canvas shows now, once it has finished what it
    // is saying. Qt before 6.8 has no announcements: there this does nothing.
    void AnnounceShown();

private:
    // Reports a new name, if the name changed since it was last reported.
    void ReportNameChange();

    TForm &FForm;
    bool Reporting = false;
    QString Reported;
};

// Makes forms known to assistive technology as windows named by their title, with their controls
// and canvas text in reading order (top to bottom, left to right), and labels marked as headings
// as headings. Idempotent.
void InstallAccessibility();

#pragma once

#include "toolkit/form.h"
#include "ui_uzirbolat.h"

// The main window: a heading, the Start button that runs the counter and the Close button.
class Tfzirbolat : public TForm, public Ui::Tfzirbolat
{
    Q_OBJECT

public:
    // Start clicks during a run nest a further run inside it. Each level holds a few kilobytes of
    // stack; past this many runs at once further clicks are ignored until a run ends.
    static constexpr int MaxNestedRuns = 40;

    using TForm::TForm;
    void LoadDesign() override;
    // The counter's digits: "ARIAL" of 30 points, red. Stays on the canvas after a run.
    void SetDigitFont();

public slots:
    // Counts the two digits from 0 0 to 9 9 on the window, one state every 100 ms.
    void bstartClick(QObject *Sender);

private:
    int NestedRuns = 0;
};

extern Tfzirbolat *fzirbolat;

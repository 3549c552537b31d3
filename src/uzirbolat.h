#pragma once

#include "toolkit/form.h"

class TBitBtn;
class TButton;
class TLabel;

// The main window: a heading, the Start button that runs the counter and the Close button.
class Tfzirbolat : public TForm
{
    Q_OBJECT

public:
    // The controls, as the design creates them.
    TBitBtn *BitBtn1 = nullptr; // Close
    TButton *bstart = nullptr;
    TLabel *Label1 = nullptr; // the heading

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

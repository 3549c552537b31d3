#include "uzirbolat.h"

#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/sysutils.h"
#include "toolkit/tick.h"

#include "ui_uzirbolat.h"

#include <QScopeGuard>
#include <cstdint>

Tfzirbolat *fzirbolat = nullptr;

void Tfzirbolat::LoadDesign()
{
    Ui::Tfzirbolat design;
    design.setupUi(this);
    BitBtn1 = design.BitBtn1;
    bstart = design.bstart;
    Label1 = design.Label1;
}

void Tfzirbolat::SetDigitFont()
{
    Canvas.Font.Name = QStringLiteral("ARIAL");
    Canvas.Font.Size = 30;
    Canvas.Font.Color = 255; // 0x00BBGGRR: red
}

void Tfzirbolat::bstartClick(QObject * /*Sender*/)
{
    // Waits until the tick has moved past MS milliseconds from now, dispatching events all the
    // while so that the window stays responsive. It polls on purpose: no sleep, no timer. The
    // deadline is judged on the tick read before each dispatch, and a wrap of the 32-bit tick
    // neither shortens nor lengthens the wait. TStart holds the deadline (the tick at the start
    // plus MS), TEnde the tick read at the start of the latest turn.
    const auto Pause = [](std::int32_t MS) {
        const std::uint32_t TStart = std::uint32_t(GetTickCount64()) + std::uint32_t(MS);
        std::uint32_t TEnde = 0;
        do {
            TEnde = std::uint32_t(GetTickCount64());
            Application->ProcessMessages();
        } while (std::int32_t(TEnde - TStart) <= 0);
    };

    if (NestedRuns == MaxNestedRuns)
        return;
    ++NestedRuns;
    const auto endRun = qScopeGuard([this] { --NestedRuns; });

    SetDigitFont();
    // The digits are drawn straight onto the window and not kept: a repaint shows the background.
    // Z is the tens digit, E the units digit.
    for (std::uint8_t Z = 0; Z <= 9; ++Z) {
        for (std::uint8_t E = 0; E <= 9; ++E) {
            Pause(100);
            Canvas.TextOut(100, 100, IntToStr(Z));
            Canvas.TextOut(130, 100, IntToStr(E));
            // A screen reader says the first state, each new tens digit and the last: ten
            // states a second are more than speech can follow.
            if (E == 0 || (Z == 9 && E == 9))
                CanvasText->AnnounceShown();
        }
    }
}

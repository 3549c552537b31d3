// A test build of the program whose run draws no state from 3 0 to 7 0: the window's calls of
// TCanvas::TextOut are routed here by the linker (--wrap), which holds back each tens digit until
// its units digit comes and drops both for those states. The screen keeps 2 9 for their time and
// goes on at 7 1, as a program that skipped them would; every watch of a run must catch it.
#include "toolkit/canvas.h"

#include <QString>

// The linker's names for the original and for the one it calls instead (the Itanium C++ ABI's
// name of TCanvas::TextOut(int, int, const QString &); a member function is called as one that
// takes the object first). The linker chooses these names, reserved as they are.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void __real__ZN7TCanvas7TextOutEiiRK7QString(TCanvas *Canvas, int X, int Y,
                                                         const QString &Text);

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void __wrap__ZN7TCanvas7TextOutEiiRK7QString(TCanvas *Canvas, int X, int Y,
                                                         const QString &Text)
{
    static QString tens;
    if (X == 100) {
        tens = Text;
        return;
    }
    const int state = (tens + Text).toInt();
    if (state >= 30 && state <= 70)
        return;
    __real__ZN7TCanvas7TextOutEiiRK7QString(Canvas, 100, Y, tens);
    __real__ZN7TCanvas7TextOutEiiRK7QString(Canvas, X, Y, Text);
}

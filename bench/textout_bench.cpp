// Times single TextOut calls on the main window, on whichever platform Qt is given, and prints
// "median p99" in microseconds.
#include "expected_window.h"
#include "shown_main_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    if (!ShowMainWindow())
        return 1;
    fzirbolat->SetDigitFont();

    const QString digits[] = { QStringLiteral("3"), QStringLiteral("8") };
    std::vector<double> micros;
    for (int i = 0; i < 3200; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fzirbolat->Canvas.TextOut(ExpectedWindow::Tens.x(), ExpectedWindow::Tens.y(),
                                  digits[i % 2]);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 200) // warm-up
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        Application->ProcessMessages();
    }
    std::ranges::sort(micros);
    std::printf("%.1f %.1f\n", micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
    return 0;
}

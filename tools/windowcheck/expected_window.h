#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// What the main window must look like and what it must tell a screen reader, as the tests, the
// benchmarks and the demo check it. Kept apart from the program's design on purpose: a wrong
// number there is caught here.
namespace ExpectedWindow {

inline constexpr char Title[] = "Zirbolat";
inline constexpr QPoint Position { 453, 144 }; // the frame's top-left corner on screen
inline constexpr QSize ClientSize { 434, 326 };

inline constexpr QRect Heading { 34, 16, 313, 24 };
inline constexpr QRect StartButton { 38, 53, 113, 30 };
inline constexpr QRect CloseButton { 276, 265, 131, 33 };
// The heading's character height, internal leading excluded.
inline constexpr int HeadingPixelHeight = 21;

// The top-left corners of the two digit cells.
inline constexpr QPoint Tens { 100, 100 };
inline constexpr QPoint Units { 130, 100 };
// The digits: Arial, 30 points (a 40 px character height at 96 dpi), pure red.
inline constexpr char DigitFamily[] = "Arial";
inline constexpr int DigitPointSize = 30;
inline constexpr int DigitPixelHeight = 40;
inline constexpr QRgb DigitColor = 0xffff0000;
// A run: its states, each drawn after a wait that lasts more than StepMs by the tick, so that a
// run lasts more than ShortestRunMs. On a tick of a millisecond a wait lasts ShortestStepMs at
// least.
inline constexpr int States = 100;
inline constexpr int StepMs = 100;
inline constexpr int ShortestRunMs = States * StepMs;
inline constexpr int ShortestStepMs = StepMs + 1;
// A point that shows the window's background, away from every control and digit.
inline constexpr QPoint Background { 10, 200 };

// Arial, or the font metric-compatible with it that Linux systems have in its place.
inline bool IsArialMetric(const QString &Family)
{
    return Family == QLatin1String("Arial") || Family == QLatin1String("Liberation Sans");
}

// What a screen reader hears of a run, in order: the first state, each new tens digit and the
// last ("0 0", "1 0", … "9 0", "9 9").
inline QStringList AnnouncedStates()
{
    QStringList states;
    for (int tens = 0; tens <= 9; ++tens)
        states << QStringLiteral("%1 0").arg(tens);
    return states << QStringLiteral("9 9");
}

} // namespace ExpectedWindow

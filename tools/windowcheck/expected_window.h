#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// What the main window must look like, as the tests, the benchmarks and the demo read it. Kept
// apart from the program's design on purpose: a wrong number there is caught here.
namespace ExpectedWindow {

inline constexpr char Title[] = "Zirbolat";
inline constexpr QPoint Position { 453, 144 }; // the frame's top-left corner on screen
inline constexpr QSize ClientSize { 434, 326 };

inline constexpr QRect Heading { 34, 16, 313, 24 };
inline constexpr QRect StartButton { 38, 53, 113, 30 };
inline constexpr QRect CloseButton { 276, 265, 131, 33 };

// The top-left corners of the two digit cells.
inline constexpr QPoint Tens { 100, 100 };
inline constexpr QPoint Units { 130, 100 };
// A point that shows the window's background, away from every control and digit.
inline constexpr QPoint Background { 10, 200 };

} // namespace ExpectedWindow

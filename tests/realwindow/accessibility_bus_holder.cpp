// A stand-in for a second screen reader's session on the same machine: brings up a session bus
// with the accessibility bus on it, says so, and keeps them until its input ends.

#include "accessibility_bus.h"

#include <cstdio>

int main()
{
    const AccessibilityBus bus;
    std::printf("%s\n", bus.Error.isEmpty() ? "up" : qPrintable(bus.Error));
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    return 0;
}

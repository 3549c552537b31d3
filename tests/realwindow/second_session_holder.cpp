// A stand-in for a second test's screen reader session on the same machine: brings up a session
// bus with the accessibility bus on it and, given "reader", an X server with Orca reading it;
// says "up" once they are (or what went wrong), and keeps them until its input ends.

#include "accessibility_bus.h"
#include "screen_reader.h"
#include "x_session.h"

#include <cstdio>
#include <cstring>

namespace {

QString BringUp(bool WithReader)
{
    const AccessibilityBus bus;
    if (!bus.Error.isEmpty())
        return bus.Error;
    std::unique_ptr<XSession> x;
    std::unique_ptr<ScreenReader> reader;
    if (WithReader) {
        x = std::make_unique<XSession>();
        if (!x->Error.isEmpty())
            return x->Error;
        reader = std::make_unique<ScreenReader>(*x, bus);
        if (!reader->Error.isEmpty())
            return reader->Error;
    }
    std::printf("up\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    const QString error = BringUp(argc > 1 && std::strcmp(argv[1], "reader") == 0);
    if (!error.isEmpty()) {
        std::printf("%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

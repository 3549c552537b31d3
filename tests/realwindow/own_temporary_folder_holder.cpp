// A stand-in for a real-window test: makes its temporary folder its own, says where it is, and
// holds it until its input ends.

#include "own_temporary_folder.h"

#include <cstdio>

int main()
{
    const OwnTemporaryFolder folder;
    std::printf("%s\n", qPrintable(folder.Path()));
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    return 0;
}

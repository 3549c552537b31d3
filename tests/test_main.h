#pragma once

#include "toolkit/application.h"

#include <QTest>

// Runs a Qt Test class with the program's own application object, so that errors escaping
// handlers take the program's path.
#define ZIRBOLAT_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication application(argc, argv);                                                      \
        if (!application.Initialize())                                                             \
            return 1;                                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#pragma once

#include <QGuiApplication>
#include <QTest>

// The test process itself only renders reference digits, offscreen; the programs it starts get
// the X server.
#define REAL_WINDOW_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QGuiApplication application(argc, argv);                                                   \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// The main() of the widget tests: each runs under the program's own application object, so the
// tests see its German texts, its tool-tip timing and icon, and the backstop in notify() that shows
// an exception escaping an event in the error box.
#pragma once

#include "app/application.h"

#include <QTest>

#define KESTA_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Application application(argc, argv);                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

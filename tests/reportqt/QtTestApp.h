#pragma once
// One QApplication for the whole test program (gtest_main owns main), on
// the offscreen platform so the tests run without a display.

#include <QApplication>
#include <QByteArray>

inline QApplication& QtTestApp()
{
    static int argc = 1;
    static char name[] = "test_reportqt";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        return new QApplication(argc, argv);
    }();
    return *app;
}

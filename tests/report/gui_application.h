#pragma once

// Painting a PDF needs a GUI application; the offscreen platform needs no display.

#include <QGuiApplication>

namespace quarvo::testing {

inline QGuiApplication& gui_application() {
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

}  // namespace quarvo::testing

#pragma once

// What the window tests share: one QApplication on the offscreen platform, an operator that
// records instead of showing message boxes, and a window over a data folder of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/operator.h"
#include "serial/port_devices.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tests/ui/recording_operator.h"
#include "ui/window/download.h"

namespace quarvo::testing {

inline QApplication& qt_application() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The operator's own choice of serial devices stays out of reach of the tests.
        static QTemporaryDir settings;
        keep_settings_in(settings.path());
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Esc pressed in `window`, made the active window first, on the control that has the focus: whether
// the window went.
inline bool closed_by_escape(QWidget* window) {
    QPointer<QWidget> guard(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    return guard.isNull() || !guard->isVisible();
}

using testing_support::file_bytes;

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string fixture_dump() {
    return file_bytes(testing_support::test_path("QUARVO_FIXTURES") + "/radar_short.log");
}

class WindowTest : public ::testing::Test {
  public:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        options.data_dir = folder.path();
        window = std::make_unique<Download>(options, op);
    }

    std::filesystem::path data_dir() const { return folder.path().toStdString(); }
    std::filesystem::path log_path() const { return data_dir() / "radar.log"; }

    // The control of that name; a missing one fails the test.
    template <class T = QWidget>
    T* control(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (found == nullptr) throw std::runtime_error("no control " + name.toStdString());
        return found;
    }

    bool shown(const QString& name) const { return !control(name)->isHidden(); }

    // The window after "Process the old "radar.log" file." on the given dump.
    void reload(const std::string& dump) {
        write_file(log_path(), dump);
        window->reload_survey_log();
    }

    QTemporaryDir folder;
    WindowOptions options;
    RecordingOperator op;
    std::unique_ptr<Download> window;
};

}  // namespace quarvo::testing

#pragma once

// What the download tests share: a window whose two ports are real pseudo-terminals standing for
// the cable to the sign, and a clock that only the test moves on.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <stdexcept>
#include <string>

#include "dump/capture.h"
#include "serial/mscomm.h"
#include "tests/event_loop.h"
#include "tests/serial/pty_pair.h"
#include "tests/ui/sign_dumps.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"

namespace quarvo::testing {

using testing_support::wait_until;

inline const std::string port_unavailable = "Port locked or unavailable, select another port";
inline const QString missing_device = QStringLiteral("/nonexistent-quarvo/ttyS1");

// Whether each control of the shows-and-hides table is shown ('S') or hidden ('H'), in the
// table's order with Modify and Shape7 apart.
inline constexpr const char* table_columns[] = {
    "CommPanel", "ProcessPanel", "BlockPanel", "FinishPanel", "txtTerm",
    "SaveLog",   "Modify",       "Shape7",     "ModifyFrame", "Command14"};

class DownloadTest : public WindowTest {
  public:
    void SetUp() override {
        options.port1 = line1.device();
        options.port2 = line2.device();
        WindowTest::SetUp();
        install_clock();
    }
    // The window lets go of the lines before they close.
    void TearDown() override { window.reset(); }

    // A new window over other devices, as the command line would give it.
    void make_window(const QString& port1, const QString& port2) {
        window.reset();
        options.port1 = port1;
        options.port2 = port2;
        window = std::make_unique<Download>(options, op);
        install_clock();
    }

    // The window dates received characters by `now`, which only the test moves on.
    void install_clock() {
        window->set_clock([this] { return now; });
    }
    // "Process The Imported Data" once the line has been quiet long enough not to be asked.
    void process() {
        now += std::chrono::seconds(2);
        click("Process_Data");
    }

    std::string visibility() const {
        std::string v;
        for (const char* name : table_columns) v += shown(QLatin1String(name)) ? 'S' : 'H';
        return v;
    }

    QString caption(const char* name) const { return control<QLabel>(QLatin1String(name))->text(); }
    std::string count() const { return caption("BlockText").toStdString(); }
    const CaptureBuffer& buffer() const { return window->capture_buffer(); }
    const MSComm& port() const { return window->serial_port(); }

    void choose_port(int index) { control<QRadioButton>(element_name("Option1", index))->click(); }
    void click(const char* name) { control<QPushButton>(QLatin1String(name))->click(); }

    // Sends on the line and waits until the window has appended all of it.
    void send(const PtyPair& line, const std::string& bytes) {
        const std::size_t expected = buffer().size() + bytes.size();
        ASSERT_TRUE(line.write(bytes));
        ASSERT_TRUE(wait_until([&] { return buffer().size() >= expected; }))
            << buffer().size() << " of " << expected;
    }

    PtyPair line1;
    PtyPair line2;
    std::chrono::steady_clock::time_point now{};
};

}  // namespace quarvo::testing

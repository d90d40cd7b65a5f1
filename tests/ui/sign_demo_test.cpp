// The live demo as the README runs it: the sign simulator on a pseudo-terminal behind one fixed
// link, quarvo's window started once on that link, and two surveys downloaded, finished and
// stored in a row through "<< Download Another File".

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dump/records.h"
#include "serial/mscomm.h"
#include "tests/event_loop.h"
#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"

namespace quarvo::testing {
namespace {

using testing_support::wait_until;

class SignDemo : public WindowTest {
  public:
    void TearDown() override {
        window.reset();
        if (sign.state() != QProcess::NotRunning) {
            sign.kill();
            sign.waitForFinished();
        }
    }

    void click(const char* name) { control<QPushButton>(QLatin1String(name))->click(); }
    QString caption(const char* name) const { return control<QLabel>(QLatin1String(name))->text(); }
    void press_enter_at_the_sign() { ASSERT_EQ(sign.write("\n"), 1); }
    // "Process The Imported Data" once the line has been quiet long enough not to be asked.
    void process() {
        now += std::chrono::seconds(2);
        click("Process_Data");
    }

    // The operator's entries and "Process Data To Database >>"; the count of records the
    // finished capture holds.
    std::size_t store() {
        control<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Rd at 5th"));
        control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("North"));
        control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("School"));
        const auto records =
            extract_vehicle_records(window->capture_buffer(), window->read_survey_header());
        click("Command2");
        return records.ok() ? records->size() : 0;
    }

    QProcess sign;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(SignDemo, TwoSurveysOfOneSimulatorRunGoThroughTheWindowInARow) {
    const QString link = folder.filePath(QStringLiteral("quarvo-sign"));
    sign::DumpOptions first;
    first.seed = 21;
    first.records = 400;
    const auto dump1 = sign::generate_dump(first).value();
    const auto second = sign::next_survey(first, dump1).value();
    const auto dump2 = sign::generate_dump(second).value();

    sign.start(QString::fromStdString(testing_support::test_path("QUARVO_SIGN_EXE")),
               {"--pty", "--link", link, "--repeat", "2", "--seed", "21", "--records", "400",
                "--baud", "57600"});
    ASSERT_TRUE(sign.waitForReadyRead(10000)) << sign.readAllStandardError().toStdString();
    const QString device = QString::fromLocal8Bit(sign.readLine()).trimmed();
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/pts/"))) << device.toStdString();
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), device);

    // quarvo --port1 <link>, started once for both surveys.
    options.port1 = link;
    window = std::make_unique<Download>(options, op);
    window->set_clock([this] { return now; });
    window->load();

    click("Command7");
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Open For Download"));
    press_enter_at_the_sign();
    ASSERT_TRUE(
        wait_until([&] { return window->capture_buffer().size() >= dump1.text.size(); }, 30000));
    EXPECT_TRUE(window->capture_buffer() == dump1.text);
    EXPECT_GE(caption("BlockText").toInt(), 1);
    process();
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "060901-A");
    EXPECT_EQ(window->read_survey_header().Input_Start_Time, "14:05");
    const std::size_t stored1 = store();
    ASSERT_GT(stored1, 0u);

    // The next survey comes down the same link without a restart.
    click("Command3");
    EXPECT_TRUE(window->serial_port().PortOpen());
    click("Command7");
    EXPECT_TRUE(window->capture_buffer().empty());
    press_enter_at_the_sign();
    ASSERT_TRUE(
        wait_until([&] { return window->capture_buffer().size() >= dump2.text.size(); }, 30000));
    EXPECT_TRUE(window->capture_buffer() == dump2.text);
    process();
    const std::string batch2 = second.month + second.day + second.year + "-A";
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, batch2);
    EXPECT_NE(batch2, "060901-A");
    const std::size_t stored2 = store();
    ASSERT_GT(stored2, 0u);
    EXPECT_EQ(op.messages, (std::vector<std::string>{std::to_string(stored1) + " records added",
                                                     std::to_string(stored2) + " records added"}));

    // The sign closes its line after one more Enter, and takes its link with it.
    press_enter_at_the_sign();
    ASSERT_TRUE(sign.waitForFinished(10000));
    EXPECT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

}  // namespace
}  // namespace quarvo::testing

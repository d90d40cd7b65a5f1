#include "serial/port_devices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/serial/pty_pair.h"

namespace quarvo {
namespace {

SerialDevice listed(const char* location, const char* description = "") {
    SerialDevice d;
    d.system_location = QLatin1String(location);
    d.name = QFileInfo(d.system_location).fileName();
    d.description = QLatin1String(description);
    return d;
}

SerialDevice usb(const char* location, std::uint16_t vendor, std::uint16_t product) {
    SerialDevice d = listed(location, "FT232R USB UART");
    d.manufacturer = QStringLiteral("FTDI");
    d.vendor_id = vendor;
    d.product_id = product;
    return d;
}

const QString standard1 = standard_port_device(1);
const QString standard2 = standard_port_device(2);
const QString usb0 = QStringLiteral("/dev/ttyUSB0");

struct StartCase {
    const char* name;
    std::vector<SerialDevice> present;
    PortDeviceChoice command_line;
    PortDeviceChoice saved;
    PortDevices expected;
};
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class PortDevicesAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PortDevicesAtStart, FollowTheCommandLineThenTheSavedChoiceThenTheFirstStartPick) {
    const StartCase& c = GetParam();
    EXPECT_EQ(choose_port_devices(c.command_line, c.saved, c.present), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortDevicesAtStart,
    ::testing::Values(
        StartCase{"NothingPresentGivesTheStandardDevices", {}, {}, {}, {standard1, standard2}},
        StartCase{"TheOneAdapterStandsInForAMissingStandardPort",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001), listed("/dev/ttyS1")},
                  {},
                  {},
                  {usb0, standard2}},
        StartCase{"APresentStandardPortKeepsPort1",
                  {listed("/dev/ttyS0"), usb("/dev/ttyUSB0", 0x0403, 0x6001)},
                  {},
                  {},
                  {standard1, standard2}},
        StartCase{"TwoAdaptersAreAGuessSoNeitherIsTaken",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001), usb("/dev/ttyACM0", 0x2341, 0x0043)},
                  {},
                  {},
                  {standard1, standard2}},
        StartCase{"ADeviceWithoutUSBIdsIsNoAdapter",
                  {listed("/dev/ttyAMA0", "Built-in UART")},
                  {},
                  {},
                  {standard1, standard2}},
        StartCase{"ASavedDeviceWinsOverThePick",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001)},
                  {},
                  {QStringLiteral("/dev/ttyUSB7"), std::nullopt},
                  {QStringLiteral("/dev/ttyUSB7"), standard2}},
        StartCase{"TheAdapterSavedForPort2IsNotTakenForPort1",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001)},
                  {},
                  {std::nullopt, usb0},
                  {standard1, usb0}},
        StartCase{"TheCommandLineWinsOverTheSavedChoice",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001)},
                  {QStringLiteral("/tmp/quarvo-sign"), QStringLiteral("/dev/pts/3")},
                  {QStringLiteral("/dev/ttyUSB7"), QStringLiteral("/dev/ttyUSB8")},
                  {QStringLiteral("/tmp/quarvo-sign"), QStringLiteral("/dev/pts/3")}},
        StartCase{"ACommandLinePort2LeavesThePickToPort1",
                  {usb("/dev/ttyUSB0", 0x0403, 0x6001)},
                  {std::nullopt, QStringLiteral("/dev/pts/3")},
                  {},
                  {usb0, QStringLiteral("/dev/pts/3")}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SerialDevices, SayWhatTheyAre) {
    EXPECT_EQ(device_summary(usb("/dev/ttyUSB0", 0x0403, 0x6001)),
              QStringLiteral("/dev/ttyUSB0 (FT232R USB UART, FTDI, USB 0403:6001)"));
    EXPECT_EQ(usb_ids_text(usb("/dev/ttyACM0", 0x2341, 0x43)), QStringLiteral("2341:0043"));
    EXPECT_EQ(device_summary(listed("/dev/ttyS0")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(device_summary(unlisted_device(QStringLiteral("/nonexistent-quarvo/sign"))),
              QStringLiteral("/nonexistent-quarvo/sign"));
    EXPECT_EQ(usb_ids_text(listed("/dev/ttyS0")), QString());
}

// Paths the system does not list, as the device dialog shows them.
TEST(SerialDevices, UnlistedPathsAreDescribedFromTheFileSystem) {
    PtyPair line;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("quarvo-sign"));
    const QString dangling = folder.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QFile::link(line.device(), link));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nothing")), dangling));

    struct Case {
        QString path;
        QString description;
    };
    const Case cases[] = {
        {line.device(), QStringLiteral("pseudo-terminal")},
        {link, QStringLiteral("link to %1, a pseudo-terminal").arg(line.device())},
        {dangling, QStringLiteral("link to %1, which is not there")
                       .arg(folder.filePath(QStringLiteral("nothing")))},
        {folder.filePath(QStringLiteral("missing")), QStringLiteral("not found")},
        {folder.path(), QStringLiteral("not listed as a serial port")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SerialDevice device = unlisted_device(c.path);
        EXPECT_FALSE(device.listed);
        EXPECT_EQ(device.system_location, c.path);
        EXPECT_EQ(device.description, c.description);
    }

    // Listed devices come first and as listed; each other path once, in order.
    const std::vector<SerialDevice> present = {usb("/dev/ttyUSB0", 0x0403, 0x6001)};
    const std::vector<SerialDevice> all =
        devices_with(present, {usb0, link, line.device(), link, QString()});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], present[0]);
    EXPECT_EQ(all[1].system_location, link);
    EXPECT_EQ(all[2].system_location, line.device());
    EXPECT_EQ(device_at(usb0, present), present[0]);
    EXPECT_EQ(device_at(link, present).description, cases[1].description);
}

// The user's settings in a folder of the test's own, as a start of the program finds them.
class SavedPortDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        keep_settings_in(folder.path());
    }
    QString settings_file() const { return folder.filePath(QStringLiteral("quarvo/quarvo.ini")); }

    QTemporaryDir folder;
};

TEST_F(SavedPortDevices, TheChoiceSurvivesARestartAndTheCommandLineOnlyHoldsForItsRun) {
    EXPECT_EQ(saved_port_devices(), PortDeviceChoice{});
    const PortDevices before = port_devices_at_start({});
    EXPECT_EQ(before[1], standard2);

    ASSERT_TRUE(save_port_device(1, QStringLiteral("/tmp/quarvo-sign")).ok());
    ASSERT_TRUE(save_port_device(2, QStringLiteral("/dev/ttyUSB1")).ok());
    // On disk for the next run, not only in this process's cache of the settings.
    QFile written(settings_file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << settings_file().toStdString();
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("port1=/tmp/quarvo-sign")) << text.toStdString();
    EXPECT_TRUE(text.contains("port2=/dev/ttyUSB1")) << text.toStdString();
    EXPECT_EQ(saved_port_devices(), (PortDeviceChoice{QStringLiteral("/tmp/quarvo-sign"),
                                                      QStringLiteral("/dev/ttyUSB1")}));
    EXPECT_EQ(port_devices_at_start({}),
              (PortDevices{QStringLiteral("/tmp/quarvo-sign"), QStringLiteral("/dev/ttyUSB1")}));

    const PortDevices given = port_devices_at_start({QStringLiteral("/dev/pts/9"), std::nullopt});
    EXPECT_EQ(given, (PortDevices{QStringLiteral("/dev/pts/9"), QStringLiteral("/dev/ttyUSB1")}));
    EXPECT_EQ(saved_port_devices()[0], QStringLiteral("/tmp/quarvo-sign"));
}

TEST_F(SavedPortDevices, ASettingsFileThatCannotBeWrittenIsSaidInTheOperatorsWords) {
    // A plain file where the settings folder would go.
    const QString blocker = folder.filePath(QStringLiteral("blocked"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    keep_settings_in(blocker);
    const auto saved = save_port_device(2, QStringLiteral("/dev/ttyUSB0"));
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("Comm port #2 could not be saved in " + blocker.toStdString() +
                                 "/quarvo/quarvo.ini"),
              std::string::npos)
        << saved.error();
    EXPECT_EQ(saved_port_devices(), PortDeviceChoice{});
}

}  // namespace
}  // namespace quarvo

// The device behind each port, seen and changed in "Serial Devices", kept between runs and
// overridden by the command line.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "serial/mscomm.h"
#include "tests/event_loop.h"
#include "tests/serial/pty_pair.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"
#include "ui/window/port_devices_dialog.h"

namespace quarvo::testing {
namespace {

using testing_support::wait_until;

SerialDevice adapter(const char* location) {
    SerialDevice d;
    d.system_location = QLatin1String(location);
    d.name = d.system_location.section(QLatin1Char('/'), -1);
    d.description = QStringLiteral("FT232R USB UART");
    d.manufacturer = QStringLiteral("FTDI");
    d.vendor_id = 0x0403;
    d.product_id = 0x6001;
    return d;
}

// One row of the device list: its columns, in order.
using Row = std::vector<QString>;

std::vector<Row> rows_of(const PortDevicesDialog& dialog) {
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("DeviceList"));
    std::vector<Row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        Row row;
        for (int column = 0; column < list->columnCount(); ++column)
            row.push_back(list->topLevelItem(i)->text(column));
        rows.push_back(row);
    }
    return rows;
}

template <class T>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return found;
}

class PortDevicesDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        link = folder.filePath(QStringLiteral("quarvo-sign"));
        ASSERT_TRUE(QFile::link(line.device(), link));
    }

    PtyPair line;
    QTemporaryDir folder;
    QString link;
};

TEST_F(PortDevicesDialogTest, EscClosesItAsCancelDoes) {
    PortDevicesDialog dialog({line.device(), QStringLiteral("/nonexistent-quarvo/ttyS1")},
                             [] { return std::vector<SerialDevice>{}; });
    dialog.show();
    child<QLineEdit>(dialog, "DevicePath")->setFocus();
    EXPECT_TRUE(closed_by_escape(&dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PortDevicesDialogTest, ALongDevicePathDoesNotWidenItPastTheScreen) {
    QString path = QStringLiteral("/dev/serial/by-id/");
    while (path.size() < 300) path += QStringLiteral("usb-FTDI_FT232R_USB_UART_A600");
    PortDevicesDialog dialog({line.device(), QStringLiteral("/nonexistent-quarvo/ttyS1")},
                             [] { return std::vector<SerialDevice>{}; });
    dialog.show();
    child<QLineEdit>(dialog, "DevicePath")->setText(path);
    child<QPushButton>(dialog, "UseForPort1")->click();
    QCoreApplication::processEvents();
    auto* shown = child<QLabel>(dialog, "Port1Device");
    EXPECT_TRUE(shown->text().startsWith(path)) << shown->text().toStdString();
    // Whole in its tooltip.
    EXPECT_EQ(shown->toolTip(), shown->text());
    const QRect available = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.minimumSizeHint().width(), available.width());
    EXPECT_LE(dialog.frameGeometry().width(), available.width());
}

TEST_F(PortDevicesDialogTest, ListsTheDevicesPresentAPseudoTerminalAndAPathTypedIn) {
    int listings = 0;
    std::vector<SerialDevice> present = {adapter("/dev/ttyUSB0")};
    PortDevicesDialog dialog({line.device(), QStringLiteral("/nonexistent-quarvo/ttyS1")}, [&] {
        ++listings;
        return present;
    });
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(rows_of(dialog),
              (std::vector<Row>{
                  {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001", ""},
                  {line.device(), "pseudo-terminal", "", "", "Comm port #1"},
                  {"/nonexistent-quarvo/ttyS1", "not found", "", "", "Comm port #2"},
              }));
    EXPECT_EQ(child<QLabel>(dialog, "Port1Device")->text(), line.device());

    // Choosing a row puts its device in the path field.
    auto* list = child<QTreeWidget>(dialog, "DeviceList");
    list->setCurrentItem(list->topLevelItem(0));
    auto* path = child<QLineEdit>(dialog, "DevicePath");
    EXPECT_EQ(path->text(), QStringLiteral("/dev/ttyUSB0"));
    child<QPushButton>(dialog, "UseForPort2")->click();
    EXPECT_EQ(rows_of(dialog)[0].back(), QStringLiteral("Comm port #2"));
    EXPECT_EQ(path->text(), QStringLiteral("/dev/ttyUSB0"));

    // Any path can be typed in, a link to the sign's line for one.
    path->setText(QStringLiteral("  ") + link + QStringLiteral(" "));
    child<QPushButton>(dialog, "UseForPort1")->click();
    EXPECT_EQ(dialog.chosen(), (PortDevices{link, QStringLiteral("/dev/ttyUSB0")}));
    EXPECT_EQ(
        rows_of(dialog),
        (std::vector<Row>{
            {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001", "Comm port #2"},
            {link, "link to " + line.device() + ", a pseudo-terminal", "", "", "Comm port #1"},
            {line.device(), "pseudo-terminal", "", "", ""},
            {"/nonexistent-quarvo/ttyS1", "not found", "", "", ""},
        }));
    // Which device each port uses now, and which it will use.
    EXPECT_EQ(child<QLabel>(dialog, "Port1Device")->text(), link + "  (now " + line.device() + ")");
    EXPECT_EQ(child<QLabel>(dialog, "Port2Device")->text(),
              QStringLiteral("/dev/ttyUSB0 (FT232R USB UART, FTDI, USB 0403:6001)  (now "
                             "/nonexistent-quarvo/ttyS1)"));

    // An empty field chooses nothing.
    path->clear();
    EXPECT_FALSE(child<QPushButton>(dialog, "UseForPort1")->isEnabled());
    dialog.use_for_port(1);
    EXPECT_EQ(dialog.chosen()[0], link);

    // An adapter plugged in meanwhile shows after "Refresh".
    present.push_back(adapter("/dev/ttyUSB1"));
    child<QPushButton>(dialog, "RefreshDevices")->click();
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(rows_of(dialog)[1][0], QStringLiteral("/dev/ttyUSB1"));
}

// The window's side: "Devices..." in the port panel, the tooltips, the settings.
class WindowPortDevices : public WindowTest {
  public:
    void SetUp() override {
        options.port1 = line.device();
        options.port2 = QStringLiteral("/nonexistent-quarvo/ttyS1");
        WindowTest::SetUp();
        keep_settings_in(folder.filePath(QStringLiteral("settings")));
        ASSERT_TRUE(QFile::link(other.device(), link()));
    }
    void TearDown() override { window.reset(); }

    QString link() const { return folder.filePath(QStringLiteral("quarvo-sign")); }
    QString tooltip(int option) const {
        return control(element_name("Option1", option))->toolTip();
    }

    // Presses "Devices..." and lets `act` work the modal dialog.
    void in_the_dialog(const std::function<void(PortDevicesDialog&)>& act) {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PortDevicesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            acted = true;
        });
        control<QPushButton>("Devices")->click();
        EXPECT_TRUE(acted);
    }

    // Sends on the line and waits until the window has all of it.
    bool arrives(const PtyPair& pair, const std::string& bytes) {
        const std::size_t expected = window->capture_buffer().size() + bytes.size();
        return pair.write(bytes) &&
               wait_until([&] { return window->capture_buffer().size() >= expected; });
    }

    PtyPair line;
    PtyPair other;
};

TEST_F(WindowPortDevices, TheDevicesButtonCoversNoDesignedControlOfThePortPanel) {
    auto* devices = control<QPushButton>("Devices");
    EXPECT_EQ(devices->text(), QStringLiteral("Devices..."));
    EXPECT_EQ(devices->parentWidget(), control("CommPanel"));
    EXPECT_EQ(devices->geometry(), to_pixels({2340, 1620, 1065, 330}));
    EXPECT_TRUE(devices->parentWidget()->rect().contains(devices->geometry()));
    for (QWidget* designed :
         devices->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (designed == devices) continue;
        EXPECT_FALSE(designed->geometry().intersects(devices->geometry()))
            << designed->objectName().toStdString();
    }
    EXPECT_EQ(tooltip(0), line.device());
    EXPECT_EQ(tooltip(1), QStringLiteral("/nonexistent-quarvo/ttyS1"));
}

TEST_F(WindowPortDevices, AChoiceInTheDialogIsUsedAtTheNextOpeningAndAfterARestart) {
    control<QPushButton>("Command7")->click();
    ASSERT_TRUE(window->serial_port().PortOpen());
    ASSERT_TRUE(arrives(line, "before"));
    // "<< Download Another File" opens the port again and shows the port panel, "Devices..."
    // with it: the download panel no longer covers it.
    window->finish_download();
    window->rearm_download();
    ASSERT_TRUE(window->serial_port().PortOpen());

    in_the_dialog([&](PortDevicesDialog& dialog) {
        child<QLineEdit>(dialog, "DevicePath")->setText(link());
        child<QPushButton>(dialog, "UseForPort1")->click();
        dialog.accept();
    });
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(window->port_devices(), (PortDevices{link(), options.port2}));
    EXPECT_EQ(tooltip(0), link());
    // Only the changed port is saved.
    EXPECT_EQ(saved_port_devices(), (PortDeviceChoice{link(), std::nullopt}));

    // The open port stays on its device until the next opening.
    ASSERT_TRUE(arrives(line, " still"));
    control<QPushButton>("Command7")->click();
    ASSERT_TRUE(arrives(other, "through the link"));
    EXPECT_EQ(window->capture_buffer(), "through the link");

    // The next start finds the choice; a device on the command line wins for its run only.
    window.reset();
    const PortDevices restarted = port_devices_at_start({});
    EXPECT_EQ(restarted[0], link());
    options.port1 = restarted[0];
    options.port2 = restarted[1];
    window = std::make_unique<Download>(options, op);
    EXPECT_EQ(tooltip(0), link());
    control<QPushButton>("Command7")->click();
    ASSERT_TRUE(arrives(other, "after a restart"));

    window.reset();
    const PortDevices given = port_devices_at_start({line.device(), std::nullopt});
    EXPECT_EQ(given[0], line.device());
    options.port1 = given[0];
    window = std::make_unique<Download>(options, op);
    in_the_dialog([](PortDevicesDialog& dialog) { dialog.accept(); });
    EXPECT_EQ(saved_port_devices()[0], link());
    EXPECT_EQ(window->port_devices()[0], line.device());
}

TEST_F(WindowPortDevices, CancelChangesNothing) {
    in_the_dialog([&](PortDevicesDialog& dialog) {
        child<QLineEdit>(dialog, "DevicePath")->setText(link());
        child<QPushButton>(dialog, "UseForPort2")->click();
        dialog.reject();
    });
    EXPECT_EQ(window->port_devices(), (PortDevices{line.device(), options.port2}));
    EXPECT_EQ(saved_port_devices(), PortDeviceChoice{});
}

}  // namespace
}  // namespace quarvo::testing

#pragma once

// Which device stands behind "Comm port #1" and "#2": the standard device of each port, the
// serial devices the system lists, the pick at a first start, and the choice kept between runs.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace quarvo {

// COM1 and COM2 on Windows, /dev/ttyS0 and /dev/ttyS1 elsewhere; port is 1 or 2.
QString standard_port_device(int port);

// One serial device, as the system lists it or as a path it does not list.
struct SerialDevice {
    QString system_location;  // what a port opens: "/dev/ttyUSB0", "COM3", "/tmp/quarvo-sign"
    QString name;             // "ttyUSB0"
    QString description;      // "FT232R USB UART"; for an unlisted path what the file is
    QString manufacturer;
    std::optional<std::uint16_t> vendor_id;  // USB adapters only
    std::optional<std::uint16_t> product_id;
    // False for a path the system does not list: a pseudo-terminal, a link, a path typed in.
    bool listed = true;

    bool is_usb() const { return vendor_id.has_value(); }
    // Whether opening `device` opens this one; a link to it is a device of its own.
    bool is(const QString& device) const;
    friend bool operator==(const SerialDevice&, const SerialDevice&) = default;
};

// "0403:6001" for a USB adapter, empty otherwise.
QString usb_ids_text(const SerialDevice& device);

// The location, then what the system lists about it: "/dev/ttyUSB0 (FT232R USB UART, FTDI, USB
// 0403:6001)"; an unlisted path alone.
QString device_summary(const SerialDevice& device);

// The serial devices the system lists now (QSerialPortInfo).
std::vector<SerialDevice> present_serial_devices();

// A path the system does not list, described from the file system: a pseudo-terminal, a link
// and where it leads, or not found.
SerialDevice unlisted_device(const QString& path);

// The entry of `devices` that `path` opens, or `path` described as unlisted.
SerialDevice device_at(const QString& path, const std::vector<SerialDevice>& devices);

// The devices listed, then each of `paths` that none of them is, once, in the order given.
std::vector<SerialDevice> devices_with(std::vector<SerialDevice> listed,
                                       const std::vector<QString>& paths);

// The device behind each port, port 1 first.
using PortDevices = std::array<QString, 2>;
// A device for some ports: from the command line, or from the settings.
using PortDeviceChoice = std::array<std::optional<QString>, 2>;

// Port 1 at a start with nothing chosen for it: the one USB adapter present when the standard
// device is not present (a laptop's /dev/ttyS0 without a UART behind it counts as not present)
// and exactly one adapter is, other than `port2`'s device; otherwise nothing.
std::optional<QString> first_start_device(const std::vector<SerialDevice>& present,
                                          const QString& port2);

// For each port the device given on the command line, else the one saved, else for port 1 the
// first-start pick, else the standard device.
PortDevices choose_port_devices(const PortDeviceChoice& command_line, const PortDeviceChoice& saved,
                                const std::vector<SerialDevice>& present);

// The devices chosen in the window, kept in the user's settings of the application (an INI file,
// ~/.config/quarvo/quarvo.ini on Linux); a port without a saved device has none.
PortDeviceChoice saved_port_devices();
// Fails with the operator's words when the settings file cannot be written.
Result<Done, std::string> save_port_device(int port, const QString& device);

// The user's settings live in `folder` from here on instead of the user's configuration folder:
// for tests, which must leave the operator's choice alone.
void keep_settings_in(const QString& folder);

// The devices of a start of the window: choose_port_devices over the saved choice and the devices
// present. Nothing is saved, so the command line only holds for this run.
PortDevices port_devices_at_start(const PortDeviceChoice& command_line);

}  // namespace quarvo

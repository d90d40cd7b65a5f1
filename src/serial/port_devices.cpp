#include "serial/port_devices.h"
#include "text/latin1_text.h"

#include <QCollator>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace quarvo {
namespace {

QSettings user_settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quarvo"),
                     QStringLiteral("quarvo"));
}

QString settings_key(int port) {
    return QStringLiteral("ports/port%1").arg(port);
}

bool is_pseudo_terminal(const QFileInfo& file) {
    return file.canonicalFilePath().startsWith(QStringLiteral("/dev/pts/"));
}

}  // namespace

QString standard_port_device(int port) {
#ifdef Q_OS_WIN
    return port == 2 ? QStringLiteral("COM2") : QStringLiteral("COM1");
#else
    return port == 2 ? QStringLiteral("/dev/ttyS1") : QStringLiteral("/dev/ttyS0");
#endif
}

bool SerialDevice::is(const QString& device) const {
    return device == system_location || (!name.isEmpty() && device == name);
}

QString usb_ids_text(const SerialDevice& device) {
    if (!device.vendor_id) return {};
    return QStringLiteral("%1:%2")
        .arg(*device.vendor_id, 4, 16, QLatin1Char('0'))
        .arg(device.product_id.value_or(0), 4, 16, QLatin1Char('0'));
}

QString device_summary(const SerialDevice& device) {
    QStringList known;
    // What an unlisted path is can change while the program runs; what a listed device is cannot.
    if (device.listed && !device.description.isEmpty()) known << device.description;
    if (!device.manufacturer.isEmpty()) known << device.manufacturer;
    if (device.is_usb()) known << QStringLiteral("USB ") + usb_ids_text(device);
    if (known.isEmpty()) return device.system_location;
    return device.system_location + QStringLiteral(" (") + known.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

std::vector<SerialDevice> present_serial_devices() {
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice device;
        device.system_location = info.systemLocation();
        device.name = info.portName();
        device.description = info.description();
        device.manufacturer = info.manufacturer();
        if (info.hasVendorIdentifier()) device.vendor_id = info.vendorIdentifier();
        if (info.hasProductIdentifier()) device.product_id = info.productIdentifier();
        devices.push_back(std::move(device));
    }
    // ttyS2 before ttyS10, as a person counts.
    QCollator order;
    order.setNumericMode(true);
    std::sort(devices.begin(), devices.end(), [&](const SerialDevice& a, const SerialDevice& b) {
        return order.compare(a.system_location, b.system_location) < 0;
    });
    return devices;
}

SerialDevice unlisted_device(const QString& path) {
    SerialDevice device;
    device.system_location = path;
    device.listed = false;
    const QFileInfo file(path);
    device.name = file.fileName();
    if (file.isSymLink()) {
        const QString target = QStringLiteral("link to ") + file.symLinkTarget();
        device.description = !file.exists() ? target + QStringLiteral(", which is not there")
                             : is_pseudo_terminal(file)
                                 ? target + QStringLiteral(", a pseudo-terminal")
                                 : target;
    } else {
        device.description = !file.exists() ? QStringLiteral("not found")
                             : is_pseudo_terminal(file)
                                 ? QStringLiteral("pseudo-terminal")
                                 : QStringLiteral("not listed as a serial port");
    }
    return device;
}

SerialDevice device_at(const QString& path, const std::vector<SerialDevice>& devices) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const SerialDevice& d) { return d.is(path); });
    return found != devices.end() ? *found : unlisted_device(path);
}

std::vector<SerialDevice> devices_with(std::vector<SerialDevice> listed,
                                       const std::vector<QString>& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const bool known = std::any_of(listed.begin(), listed.end(),
                                       [&](const SerialDevice& d) { return d.is(path); });
        if (!known) listed.push_back(unlisted_device(path));
    }
    return listed;
}

std::optional<QString> first_start_device(const std::vector<SerialDevice>& present,
                                          const QString& port2) {
    const QString standard = standard_port_device(1);
    if (std::any_of(present.begin(), present.end(),
                    [&](const SerialDevice& d) { return d.is(standard); }))
        return std::nullopt;
    std::optional<QString> adapter;
    for (const SerialDevice& device : present) {
        if (!device.is_usb() || device.is(port2)) continue;
        if (adapter) return std::nullopt;  // two adapters: which one the sign hangs on is a guess
        adapter = device.system_location;
    }
    return adapter;
}

PortDevices choose_port_devices(const PortDeviceChoice& command_line, const PortDeviceChoice& saved,
                                const std::vector<SerialDevice>& present) {
    PortDevices chosen;
    for (int port = 1; port <= 2; ++port) {
        const std::size_t i = static_cast<std::size_t>(port - 1);
        chosen[i] = command_line[i].value_or(saved[i].value_or(standard_port_device(port)));
    }
    if (!command_line[0] && !saved[0]) {
        if (auto adapter = first_start_device(present, chosen[1])) chosen[0] = *adapter;
    }
    return chosen;
}

PortDeviceChoice saved_port_devices() {
    QSettings settings = user_settings();
    PortDeviceChoice saved;
    for (int port = 1; port <= 2; ++port) {
        const QString device = settings.value(settings_key(port)).toString();
        if (!device.isEmpty()) saved[static_cast<std::size_t>(port - 1)] = device;
    }
    return saved;
}

Result<Done, std::string> save_port_device(int port, const QString& device) {
    QSettings settings = user_settings();
    settings.setValue(settings_key(port), device);
    settings.sync();
    if (settings.status() == QSettings::NoError) return Done{};
    return fail("The device of Comm port #" + std::to_string(port) + " could not be saved in " +
                to_latin1(settings.fileName()) + "; it holds until quarvo ends.");
}

void keep_settings_in(const QString& folder) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

PortDevices port_devices_at_start(const PortDeviceChoice& command_line) {
    return choose_port_devices(command_line, saved_port_devices(), present_serial_devices());
}

}  // namespace quarvo

// The window's serial download: "OK", every receive event, "Process The Imported Data" and
// "<< Download Another File" handed to the download session, with the port's status and the
// block count shown; and the device behind each port, chosen with "Devices...".

#include <QTextEdit>

#include <array>
#include <cstdint>
#include <vector>

#include "serial/mscomm.h"
#include "ui/window/block_counter.h"
#include "ui/window/download.h"
#include "ui/window/download_panel.h"
#include "ui/window/finish_panel.h"
#include "ui/window/port_devices_dialog.h"
#include "ui/window/port_panel.h"

namespace quarvo {
namespace {

QString port_status(const MSComm& comm) {
    return QStringLiteral("Communication Port #%1 Open For Download").arg(comm.CommPort());
}

QString closed_port_status(const MSComm& comm) {
    return QStringLiteral("Communication Port #%1 Closed").arg(comm.CommPort());
}

// Once the device is gone, the status must not say the port is open.
QString lost_port_status(const MSComm& comm) {
    return QStringLiteral("Communication Port #%1 Is No Longer Available").arg(comm.CommPort());
}

}  // namespace

void Download::start_download() {
    // A port that cannot be opened leaves the port panel for another choice.
    if (session_->open(port_panel_->port_choice()))
        download_panel_->show_port_status(port_status(session_->port()));
}

void Download::receive_data() {
    session_->receive();
}

void Download::show_lost_port() {
    download_panel_->show_port_status(lost_port_status(session_->port()));
}

void Download::finish_download() {
    if (!session_->finish()) return;
    block_counter_->reset();
    download_panel_->show_port_status(closed_port_status(session_->port()));
    // Pressed again, the button shows the finished capture again, its marks as they were.
    show_capture();
    extract_header_into_window();
}

void Download::rearm_download() {
    port_panel_put_away_ = false;
    block_counter_->reset();
    // The finish panel's dump goes with it, before a port that cannot be opened is told. Without
    // an open port the block counter and the status would promise data that cannot come: the
    // window is left as after an "OK" that failed, the header emptied all the same.
    txtTerm->clear();
    finish_panel_->clear_dump_fields();
    if (session_->rearm()) download_panel_->show_port_status(port_status(session_->port()));
}

PortDevices Download::port_devices() const {
    return {session_->port().device(1), session_->port().device(2)};
}

void Download::open_port_devices() {
    PortDevicesDialog dialog(port_devices(), present_serial_devices, this);
    if (dialog.exec() == QDialog::Accepted) use_port_devices(dialog.chosen());
}

void Download::use_port_devices(const PortDevices& chosen) {
    MSComm& comm = session_->port();
    for (std::int16_t port = 1; port <= 2; ++port) {
        const QString& device = chosen[static_cast<std::size_t>(port - 1)];
        // Only a change is saved, so a device given on the command line stays out of the
        // settings.
        if (device.isEmpty() || device == comm.device(port)) continue;
        comm.set_device(port, device);
        auto saved = save_port_device(port, device);
        if (!saved) operator_.tell(saved.error());
    }
    show_port_devices();
}

void Download::show_port_devices() {
    const std::vector<SerialDevice> present = present_serial_devices();
    std::array<QString, 2> summaries;
    for (std::int16_t port = 1; port <= 2; ++port)
        summaries[static_cast<std::size_t>(port - 1)] =
            device_summary(device_at(session_->port().device(port), present));
    port_panel_->show_port_devices(summaries);
}

}  // namespace quarvo

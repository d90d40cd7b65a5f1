// The window's serial download: the port opened for the sign, every receive event appended to the
// capture and counted, the capture finished, and the port opened again for the next dump; and the
// device behind each port, chosen with "Devices...".

#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/dump_end.h"
#include "serial/mscomm.h"
#include "text/latin1_text.h"
#include "ui/block_counter.h"
#include "ui/download.h"
#include "ui/download_panel.h"
#include "ui/finish_panel.h"
#include "ui/line_status.h"
#include "ui/port_devices_dialog.h"
#include "ui/port_panel.h"

namespace quarvo {
namespace {

constexpr const char* port_unavailable = "Port locked or unavailable, select another port";
constexpr const char* still_arriving_question =
    "Characters are still arriving from the sign. Process the data received so far?";
// A sign that is sending keeps the line busy: 960 characters a second at 9600 baud.
constexpr std::chrono::seconds arrival_pause{2};
// A pause this long after data tells the operator the dump is over; longer than the one above,
// so that by then "Process The Imported Data" no longer asks.
constexpr std::chrono::seconds quiet_pause{3};
// How often a quiet line is looked at: the message comes at most this late after the pause.
constexpr std::chrono::milliseconds line_watch_interval{250};

// The line the sign sends on, set before every opening; the first refusal ends the chain.
Result<Done, PortError> open_for_download(MSComm& comm) {
    Result<Done, PortError> step = Done{};
    if (comm.PortOpen()) step = comm.PortOpen(false);
    if (step) step = comm.RThreshold(1);
    if (step) step = comm.Settings("9600,n,8,1");
    if (step) step = comm.Handshaking(0);
    if (step) step = comm.InBufferCount(0);
    if (step) step = comm.InputLen(0);
    if (step) step = comm.PortOpen(true);
    return step;
}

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

void Download::close_port_if_open() {
    // Closing cannot be refused; it keeps what waits, which the next opening empties.
    if (MSComm1->PortOpen()) (void)MSComm1->PortOpen(false);
}

bool Download::characters_still_arriving() const {
    return MSComm1->PortOpen() && received_.last() && clock_() - *received_.last() < arrival_pause;
}

void Download::forget_received() {
    received_.clear();
    capture_at_risk_ = false;
    early_end_ = EarlyEnd::None;
    line_watch_->stop();
    line_status_->hide_progress();
}

void Download::show_received() {
    line_status_->show_progress(received_.text());
    line_status_->show_stopped(received_.quiet_for(quiet_pause, clock_()));
}

void Download::watch_line() {
    // Nothing more can come once the port is closed, and the progress goes with the download
    // panel.
    if (!MSComm1->PortOpen() || download_panel_->isHidden()) {
        line_watch_->stop();
        return;
    }
    show_received();
    if (received_.quiet_for(quiet_pause, clock_())) line_watch_->stop();
}

void Download::start_download() {
    close_port_if_open();
    capture_buffer_.clear();
    capture_finished_ = false;
    forget_received();
    capture_origin_ = {};
    line_status_->show_early_end(EarlyEnd::None);
    finish_panel_->hide();
    block_counter_->hide();
    txtTerm->hide();
    const std::int16_t port = port_panel_->port_choice();

    Result<Done, PortError> opened = MSComm1->CommPort(port);
    if (opened) opened = open_for_download(*MSComm1);
    if (!opened) {
        // The port panel stays shown for another choice; nothing done so far is undone.
        operator_.tell(port_unavailable);
        return;
    }
    capture_origin_.source = to_latin1(MSComm1->device(MSComm1->CommPort()));
    download_panel_->show_port_status(port_status(*MSComm1));
    download_panel_->show();
    block_counter_->show();
    port_panel_->hide();
}

void Download::receive_data() {
    const std::int16_t event = MSComm1->CommEvent();
    if (event == comm_event_device_lost) {
        // The layer has closed the port and delivered every character that came before. After
        // "<< Download Another File" the download panel is gone and "OK" is the way on; no
        // download is cut short then.
        download_panel_->show_port_status(lost_port_status(*MSComm1));
        line_watch_->stop();
        if (!download_panel_->isHidden() && early_end_ == EarlyEnd::None)
            early_end_ = EarlyEnd::LineLost;
        std::string message = MSComm1->error_text();
        if (!download_panel_->isHidden())
            message += "\nPress \"Process The Imported Data\" to finish what has arrived.";
        operator_.tell(message);
        return;
    }
    if (event != comm_event_receive) return;
    block_counter_->show();
    do {
        const std::string input = MSComm1->Input();
        if (!input.empty()) {
            received_.add(input.size(), clock_());
            capture_at_risk_ = true;
            capture_finished_ = false;
        }
        capture_buffer_ += input;
        block_counter_->count_block();
    } while (MSComm1->InBufferCount() != 0);
    if (received_.characters() == 0 || download_panel_->isHidden()) return;
    show_received();
    if (!line_watch_->isActive()) line_watch_->start(line_watch_interval);
}

void Download::finish_download() {
    // Finishing closes the port and loses the rest of a survey still on its way; No leaves the
    // download going on as it was.
    if (characters_still_arriving()) {
        if (!operator_.ask(still_arriving_question)) return;
        if (early_end_ == EarlyEnd::None) early_end_ = EarlyEnd::ProcessedWhileSending;
    }
    // What arrived decides, read before the end marks change it: a dump that the sign ended did
    // not end early, whatever the line did after it or the answer above.
    if (holds_whole_dump(capture_buffer_)) early_end_ = EarlyEnd::None;
    block_counter_->reset();
    block_counter_->hide();
    SaveLog->show();
    close_port_if_open();
    download_panel_->show_port_status(closed_port_status(*MSComm1));
    // The dump view takes the progress's place.
    line_watch_->stop();
    line_status_->hide_progress();
    // Pressed again, the button shows the finished capture again, its marks as they were.
    if (!capture_finished_) mark_capture_end(capture_buffer_);
    capture_finished_ = true;
    show_capture();
    finish_panel_->show();
    finish_panel_->show_modify_button();
    extract_header_into_window();
    capture_origin_.received_at = utc_timestamp(std::chrono::system_clock::now());
    capture_origin_.early_end = early_end_;
    line_status_->show_early_end(early_end_);
}

void Download::rearm_download() {
    download_panel_->hide();
    port_panel_->show();
    block_counter_->reset();
    block_counter_->show();
    finish_panel_->hide();
    txtTerm->hide();
    SaveLog->hide();
    finish_panel_->hide_modify_button();
    line_status_->show_early_end(EarlyEnd::None);
    line_status_->hide_progress();

    const bool opened = open_for_download(*MSComm1).ok();
    // The capture stays until "OK", but what arrived before this opening is given up with the
    // finish panel; only what comes now is at risk.
    if (opened) forget_received();
    // Without an open port the block counter and the status would promise data that cannot come;
    // the window is left as after an "OK" that failed, the header emptied all the same.
    if (opened) {
        download_panel_->show_port_status(port_status(*MSComm1));
    } else {
        block_counter_->hide();
    }
    txtTerm->clear();
    finish_panel_->clear_dump_fields();
    if (!opened) operator_.tell(port_unavailable);
}

PortDevices Download::port_devices() const {
    return {MSComm1->device(1), MSComm1->device(2)};
}

void Download::open_port_devices() {
    PortDevicesDialog dialog(port_devices(), present_serial_devices, this);
    if (dialog.exec() == QDialog::Accepted) use_port_devices(dialog.chosen());
}

void Download::use_port_devices(const PortDevices& chosen) {
    for (std::int16_t port = 1; port <= 2; ++port) {
        const QString& device = chosen[static_cast<std::size_t>(port - 1)];
        // Only a change is saved, so a device given on the command line stays out of the
        // settings.
        if (device.isEmpty() || device == MSComm1->device(port)) continue;
        MSComm1->set_device(port, device);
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
            device_summary(device_at(MSComm1->device(port), present));
    port_panel_->show_port_devices(summaries);
}

}  // namespace quarvo

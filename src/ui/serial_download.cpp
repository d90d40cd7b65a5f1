// The serial download: the port opened for the sign, every receive event appended to the capture
// and counted, the capture finished, and the port opened again for the next dump.

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "dump/values.h"
#include "serial/mscomm.h"
#include "ui/controls.h"
#include "ui/download.h"

namespace quarvo {
namespace {

constexpr const char* port_unavailable = "Port locked or unavailable, select another port";
constexpr const char* still_arriving_question =
    "Characters are still arriving from the sign. Process the data received so far?";
// A sign that is sending keeps the line busy: 960 characters a second at 9600 baud.
constexpr std::chrono::seconds arrival_pause{2};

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

// Once the device is gone, the status must not say the port is open.
QString lost_port_status(const MSComm& comm) {
    return QStringLiteral("Communication Port #%1 Is No Longer Available").arg(comm.CommPort());
}

}  // namespace

void Download::build_download() {
    MSComm1 = new MSComm(options_.port1, options_.port2, this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    show_port_devices();
    connect(MSComm1, &MSComm::OnComm, this, &Download::receive_data);
    connect(Command7, &QPushButton::clicked, this, &Download::start_download);
    connect(Process_Data, &QPushButton::clicked, this, &Download::finish_download);
    connect(Command3, &QPushButton::clicked, this, &Download::rearm_download);
}

void Download::close_port_if_open() {
    // Closing cannot be refused; it keeps what waits, which the next opening empties.
    if (MSComm1->PortOpen()) (void)MSComm1->PortOpen(false);
}

bool Download::characters_still_arriving() const {
    return MSComm1->PortOpen() && last_arrival_ && clock_() - *last_arrival_ < arrival_pause;
}

void Download::start_download() {
    close_port_if_open();
    capture_buffer_.clear();
    last_arrival_.reset();
    FinishPanel->hide();
    BlockPanel->hide();
    txtTerm->hide();
    const std::int16_t port = !Option1[0]->isChecked() && Option1[1]->isChecked() ? 2 : 1;

    Result<Done, PortError> opened = MSComm1->CommPort(port);
    if (opened) opened = open_for_download(*MSComm1);
    if (!opened) {
        // The port panel stays shown for another choice; nothing done so far is undone.
        operator_.tell(port_unavailable);
        return;
    }
    Label2->setText(port_status(*MSComm1));
    ProcessPanel->show();
    BlockPanel->show();
    CommPanel->hide();
}

void Download::receive_data() {
    const std::int16_t event = MSComm1->CommEvent();
    if (event == comm_event_device_lost) {
        // The layer has closed the port and delivered every character that came before. After
        // "<< Download Another File" the download panel is gone and "OK" is the way on.
        Label2->setText(lost_port_status(*MSComm1));
        std::string message = MSComm1->error_text();
        if (!ProcessPanel->isHidden())
            message += "\nPress \"Process The Imported Data\" to finish what has arrived.";
        operator_.tell(message);
        return;
    }
    if (event != comm_event_receive) return;
    BlockPanel->show();
    do {
        const std::string input = MSComm1->Input();
        if (!input.empty()) last_arrival_ = clock_();
        capture_buffer_ += input;
        // The caption is only ever written as a count, so it always reads as a number.
        const auto count = parse_number(to_latin1(BlockText->text()));
        BlockText->setText(from_latin1(number_text((count ? *count : 0) + 1)));
    } while (MSComm1->InBufferCount() != 0);
}

void Download::finish_download() {
    // Finishing closes the port and loses the rest of a survey still on its way; No leaves the
    // download going on as it was.
    if (characters_still_arriving() && !operator_.ask(still_arriving_question)) return;
    BlockText->setText(QStringLiteral("0"));
    BlockPanel->hide();
    SaveLog->show();
    close_port_if_open();
    mark_capture_end(capture_buffer_);
    show_capture();
    FinishPanel->show();
    Modify->show();
    Shape7->show();
    extract_header_into_window();
}

void Download::rearm_download() {
    ProcessPanel->hide();
    CommPanel->show();
    BlockText->setText(QStringLiteral("0"));
    BlockPanel->show();
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{FinishPanel, txtTerm, SaveLog, Modify, Shape7})
        hidden->hide();

    const bool opened = open_for_download(*MSComm1).ok();
    // Without an open port the block counter and the status would promise data that cannot come;
    // the window is left as after an "OK" that failed, the header emptied all the same.
    if (opened) {
        Label2->setText(port_status(*MSComm1));
    } else {
        BlockPanel->hide();
    }
    txtTerm->clear();
    for (Caption* field : {Input_Batch_Date, Input_Start_Time, Input_Batch_Number,
                           Input_Location_Code, Input_Cutoff_Set, Input_Alarm_Set})
        field->clear();
    Input_Location->clear();
    Input_Posted_Speed->clear();
    if (!opened) operator_.tell(port_unavailable);
}

}  // namespace quarvo

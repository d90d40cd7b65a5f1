#include "ui/window/download_session.h"

#include <QTimer>

#include <string>
#include <utility>

#include "dump/dump_end.h"
#include "dump/survey_log.h"
#include "serial/mscomm.h"
#include "text/latin1_text.h"
#include "ui/window/survey_log_messages.h"

namespace quarvo {
namespace {

constexpr const char* port_unavailable = "Port locked or unavailable, select another port";
constexpr const char* still_arriving_question =
    "Characters are still arriving from the sign. Process the data received so far?";
constexpr const char* reload_question =
    "The data received from the sign has not been saved or stored. Replace it with the old "
    "\"radar.log\" file?";
constexpr const char* process_hint =
    "\nPress \"Process The Imported Data\" to finish what has arrived.";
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

}  // namespace

DownloadSession::DownloadSession(const QString& port1, const QString& port2, Operator& op,
                                 QObject* parent)
    : QObject(parent),
      operator_(op),
      MSComm1(new MSComm(port1, port2, this)),
      line_watch_(new QTimer(this)) {
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    connect(MSComm1, &MSComm::OnComm, this, &DownloadSession::receive);
    connect(line_watch_, &QTimer::timeout, this, &DownloadSession::watch_line);
}

bool DownloadSession::watching_line() const {
    return line_watch_->isActive();
}

void DownloadSession::enter(Stage stage) {
    stage_ = stage;
    emit stage_changed(stage);
}

void DownloadSession::close_port_if_open() {
    // Closing cannot be refused; it keeps what waits, which the next opening empties.
    if (MSComm1->PortOpen()) (void)MSComm1->PortOpen(false);
}

void DownloadSession::forget_received() {
    received_.clear();
    sign_stopped_ = false;
    at_risk_ = false;
    early_end_ = EarlyEnd::None;
    line_watch_->stop();
}

bool DownloadSession::characters_still_arriving() const {
    return MSComm1->PortOpen() && received_.last() && clock_() - *received_.last() < arrival_pause;
}

bool DownloadSession::open(std::int16_t port) {
    close_port_if_open();
    capture_.clear();
    finished_ = false;
    forget_received();
    origin_ = {};
    Result<Done, PortError> opened = MSComm1->CommPort(port);
    if (opened) opened = open_for_download(*MSComm1);
    if (!opened) {
        // The failed port stays handed to CommPort, so that the next re-arm tries it again.
        enter(Stage::Idle);
        operator_.tell(port_unavailable);
        return false;
    }
    origin_.source = to_latin1(MSComm1->device(MSComm1->CommPort()));
    enter(Stage::Receiving);
    return true;
}

void DownloadSession::receive() {
    const std::int16_t event = MSComm1->CommEvent();
    if (event == comm_event_device_lost) {
        lose_line();
        return;
    }
    if (event != comm_event_receive) return;
    do {
        const std::string input = MSComm1->Input();
        if (!input.empty()) {
            received_.add(input.size(), clock_());
            at_risk_ = true;
            finished_ = false;
        }
        capture_ += input;
        emit block_read();
    } while (MSComm1->InBufferCount() != 0);
    // After the re-arm the characters join the capture, but no download is in hand to watch.
    if (received_.characters() == 0 || !downloading()) return;
    look_at_line();
    if (!line_watch_->isActive()) line_watch_->start(line_watch_interval);
}

void DownloadSession::look_at_line() {
    sign_stopped_ = received_.quiet_for(quiet_pause, clock_());
    emit progress_changed();
}

void DownloadSession::watch_line() {
    // Nothing more can come once the port is closed.
    if (!MSComm1->PortOpen() || !downloading()) {
        line_watch_->stop();
        return;
    }
    look_at_line();
    if (sign_stopped_) line_watch_->stop();
}

void DownloadSession::lose_line() {
    // The layer has closed the port and delivered every character that came before. After the
    // re-arm "OK" is the way on; no download is cut short then.
    line_watch_->stop();
    if (downloading() && early_end_ == EarlyEnd::None) early_end_ = EarlyEnd::LineLost;
    emit line_lost();
    std::string message = MSComm1->error_text();
    if (downloading()) message += process_hint;
    operator_.tell(message);
}

bool DownloadSession::finish() {
    // Finishing closes the port and loses the rest of a survey still on its way; No leaves the
    // download going on as it was.
    if (characters_still_arriving()) {
        if (!operator_.ask(still_arriving_question)) return false;
        if (early_end_ == EarlyEnd::None) early_end_ = EarlyEnd::ProcessedWhileSending;
    }
    // What arrived decides, read before the end marks change it: a dump that the sign ended did
    // not end early, whatever the line did after it or the answer above.
    if (holds_whole_dump(capture_)) early_end_ = EarlyEnd::None;
    close_port_if_open();
    line_watch_->stop();
    if (!finished_) mark_capture_end(capture_);
    finished_ = true;
    origin_.received_at = utc_timestamp(std::chrono::system_clock::now());
    origin_.early_end = early_end_;
    enter(Stage::Finished);
    return true;
}

bool DownloadSession::rearm() {
    const bool opened = open_for_download(*MSComm1).ok();
    // What arrived before this opening is given up with the finish panel; only what comes now is
    // at risk.
    if (opened) forget_received();
    enter(opened ? Stage::Listening : Stage::Idle);
    if (!opened) operator_.tell(port_unavailable);
    return opened;
}

bool DownloadSession::reload(const std::filesystem::path& path) {
    // The port listens again after the re-arm: characters neither saved nor stored are never
    // replaced without a question.
    if (at_risk_ && !operator_.ask(reload_question)) return false;
    // Read first: a file that cannot be read leaves everything as it was.
    auto read = read_survey_log(path);
    if (!read) {
        operator_.tell(reload_failure_message(path, read.error()));
        return false;
    }
    close_port_if_open();
    capture_ = std::move(*read);
    // The saved file is the capture now: nothing of it is at risk, and it ended as it was saved.
    forget_received();
    origin_ = {shown_path(path), utc_timestamp(std::chrono::system_clock::now()), EarlyEnd::None};
    // The file's text, a line end longer than what was saved, is a capture of its own.
    mark_capture_end(capture_);
    finished_ = true;
    enter(Stage::Reloaded);
    return true;
}

bool DownloadSession::save(const std::filesystem::path& path) {
    operator_.set_pointer(Pointer::Hourglass);
    // The new file replaces the old one only once it is complete.
    auto saved = save_survey_log(path, capture_);
    operator_.set_pointer(Pointer::Arrow);
    if (saved) {
        at_risk_ = false;
        return true;
    }
    operator_.tell(save_failure_message(path, saved.error()));
    return false;
}

StoreOutcome DownloadSession::store(const SurveyHeader& header, const DatabaseLocation& location,
                                    DataSource& Data1) {
    StoreOutcome stored = store_survey(header, capture_, origin_, location, Data1, operator_);
    if (stored.import.status == ImportStatus::Stored) at_risk_ = false;
    return stored;
}

}  // namespace quarvo

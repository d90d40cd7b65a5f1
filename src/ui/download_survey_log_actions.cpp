// The window's saved copy of a survey dump: "radar.log" in the data folder, saved with "Save this
// file as "radar.log"" and reloaded with "Process the old "radar.log" file.".

#include <QDir>
#include <QPushButton>

#include <chrono>
#include <system_error>

#include "dump/survey_log.h"
#include "ui/block_counter.h"
#include "ui/controls.h"
#include "ui/download.h"
#include "ui/finish_panel.h"
#include "ui/line_status.h"
#include "ui/port_panel.h"

namespace quarvo {
namespace {

constexpr const char* reload_question =
    "The data received from the sign has not been saved or stored. Replace it with the old "
    "\"radar.log\" file?";

std::string shown_path(const std::filesystem::path& path) {
    return to_latin1(QDir::toNativeSeparators(QString::fromStdU16String(path.u16string())));
}

std::string lower_first(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The folder is checked by name, since a save into a folder that does not exist fails with the
// reason of a file the operator never heard of.
std::string save_failure_reason(const std::filesystem::path& folder, const FileFailure& failure) {
    std::error_code code;
    const auto status = std::filesystem::status(folder, code);
    if (!std::filesystem::exists(status))
        return "the folder " + shown_path(folder) + " does not exist";
    if (!std::filesystem::is_directory(status)) return shown_path(folder) + " is not a folder";
    return lower_first(failure.reason);
}

}  // namespace

std::filesystem::path Download::survey_log_path() const {
    return std::filesystem::path(options_.data_dir.toStdU16String()) / "radar.log";
}

void Download::reload_survey_log() {
    // The port listens again after "<< Download Another File": characters neither saved nor
    // stored are never replaced without a question.
    if (capture_at_risk_ && !operator_.ask(reload_question)) return;
    const std::filesystem::path path = survey_log_path();
    // Read first: a file that cannot be read leaves the window as it was.
    auto read = read_survey_log(path);
    if (!read) {
        operator_.tell("The saved survey file " + shown_path(path) + " cannot be read: " +
                       lower_first(read.error().reason) + ".\nNothing has been changed.");
        return;
    }
    port_panel_->hide();
    block_counter_->hide();
    capture_buffer_.clear();
    close_port_if_open();
    capture_buffer_ = std::move(*read);
    // The saved file is the capture now: nothing of it is at risk, and it ended as it was saved.
    forget_received();
    capture_origin_ = {shown_path(path), utc_timestamp(std::chrono::system_clock::now()),
                       EarlyEnd::None};
    line_status_->show_early_end(EarlyEnd::None);
    // The file's text, a line end longer than what was saved, is a capture of its own.
    mark_capture_end(capture_buffer_);
    capture_finished_ = true;
    show_capture();
    finish_panel_->show();
    finish_panel_->show_modify_button();
    SaveLog->show();
    extract_header_into_window();
}

void Download::save_survey_log() {
    const std::filesystem::path path = survey_log_path();
    operator_.set_pointer(Pointer::Hourglass);
    // The new file replaces the old one only once it is complete.
    auto saved = quarvo::save_survey_log(path, capture_buffer_);
    operator_.set_pointer(Pointer::Arrow);
    if (saved) capture_at_risk_ = false;
    if (!saved) {
        operator_.tell("The survey could not be saved as " + shown_path(path) + ": " +
                       save_failure_reason(path.parent_path(), saved.error()) +
                       ".\nThe survey is still here: you can save it again or process it to the "
                       "database.");
    }
}

}  // namespace quarvo

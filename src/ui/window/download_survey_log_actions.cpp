// The window's saved copy of a survey dump: "radar.log" in the data folder, saved with "Save this
// file as "radar.log"" and reloaded with "Process the old "radar.log" file.".

#include "ui/window/download.h"

namespace quarvo {

std::filesystem::path Download::survey_log_path() const {
    return std::filesystem::path(options_.data_dir.toStdU16String()) / "radar.log";
}

void Download::reload_survey_log() {
    if (!session_->reload(survey_log_path())) return;
    show_capture();
    extract_header_into_window();
}

void Download::save_survey_log() {
    session_->save(survey_log_path());
}

}  // namespace quarvo

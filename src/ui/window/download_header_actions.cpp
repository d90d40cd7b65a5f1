// The window's operations on the survey header: the fields read and written through the finish
// panel, the header read from a finished capture, the trailer hook, and the header modification
// panel's two buttons.

#include "ui/window/download.h"
#include "ui/window/finish_panel.h"
#include "ui/window/header_editor_panel.h"

namespace quarvo {

SurveyHeader Download::read_survey_header() const {
    return finish_panel_->survey_header();
}

void Download::write_survey_header(const SurveyHeader& header) {
    finish_panel_->show_survey_header(header);
}

void Download::extract_header_into_window() {
    SurveyHeader header = read_survey_header();
    extract_survey_header(session_->capture(), header);
    write_survey_header(header);
}

void Download::compose_batch_number() {
    SurveyHeader header = read_survey_header();
    quarvo::compose_batch_number(header);
    write_survey_header(header);
}

void Download::open_header_editor() {
    // Over the panels of any stage, and none of them changes under it.
    header_editor_->show();
    header_editor_->clear_boxes();
}

void Download::apply_header_edits() {
    SurveyHeader header = read_survey_header();
    header_editor_->apply_boxes(header);
    write_survey_header(header);
    header_editor_->hide();
}

}  // namespace quarvo

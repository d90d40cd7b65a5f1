// The window's side of the survey database: the data sources opened at load, the import of the
// finished capture with the summary of its batch as its last step, and the stored surveys' reports.

#include "database/data_source.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "ui/controls/controls.h"
#include "ui/documents/report_launcher.h"
#include "ui/window/download.h"
#include "ui/window/finish_panel.h"

namespace quarvo {

void Download::open_data_sources() {
    auto where = database_location(options_.data_dir, options_.database_url);
    if (!where) {
        database_problem_ = where.error().message();
        operator_.tell(database_problem_);
        return;
    }
    database_ = *where;

    Data1 = std::make_unique<DataSource>(*database_, QStringLiteral("Summary"));
    summary_labels_->bind(*Data1);
    Data7 = std::make_unique<DataSource>(*database_, QStringLiteral("Radar"));
    finish_panel_->bind_radar_mode(*Data7);

    // A database that cannot be made or lacks a table is told once; the window stays usable for
    // downloading and saving, and each import tells again what stands in its way.
    if (auto prepared = prepare_database(*database_); !prepared) {
        operator_.tell(prepared.error().message());
        return;
    }
    for (DataSource* source : {Data1.get(), Data7.get()})
        if (auto opened = source->open(); !opened) operator_.tell(opened.error().message());
}

void Download::import_survey() {
    if (!database_) {
        operator_.tell(database_problem_);
        return;
    }
    const SurveyHeader header = read_survey_header();
    // The capture is kept with the survey, with where it came from and how its download ended;
    // the summary through the hidden labels.
    const StoreOutcome stored = session_->store(header, *database_, *Data1);
    if (stored.import.status != ImportStatus::Stored) return;
    // The window's buttons stay in reach for the next download.
    report_launcher()->open_report(header.Input_Batch_Number,
                                   ReportLauncher::Placement::BesideWindow);
}

ReportLauncher* Download::report_launcher() {
    if (reports_ == nullptr && database_) reports_ = new ReportLauncher(*database_, this);
    return reports_;
}

void Download::open_survey_reports() {
    if (ReportLauncher* reports = report_launcher())
        reports->open_survey_list();
    else
        operator_.tell(database_problem_);
}

}  // namespace quarvo

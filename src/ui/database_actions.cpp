// The window's side of the survey database: the data sources opened at load, and the import of
// the finished capture with the summary of its batch as its last step.

#include <QComboBox>

#include "database/data_source.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "summary/summary.h"
#include "ui/controls.h"
#include "ui/download.h"
#include "ui/report_launcher.h"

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
    for (std::size_t i = 0; i < summary_labels.size(); ++i) {
        Caption* label = summary_label_controls_[i];
        Data1->bind(
            summary_labels[i].field,
            [label](const std::string& text) { label->setText(from_latin1(text)); },
            [label] { return to_latin1(label->text()); });
    }
    Data7 = std::make_unique<DataSource>(*database_, QStringLiteral("Radar"));
    QComboBox* mode = Combo1;
    Data7->bind(
        "Radar_Mode", [mode](const std::string& text) { mode->setEditText(from_latin1(text)); },
        [mode] { return to_latin1(mode->currentText()); });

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
    SummaryStatus summarised = SummaryStatus::Failed;
    const ImportOutcome outcome = quarvo::import_survey(
        header, capture_buffer_, *database_, operator_, summary_step(header, *Data1, summarised));
    if (outcome.status != ImportStatus::Stored) return;
    report_launcher()->open_report(header.Input_Batch_Number);
}

}  // namespace quarvo

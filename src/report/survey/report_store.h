#pragma once

// Reading a stored batch for its report, and the list of stored surveys to choose one from. Each
// call given a location opens its own connection and closes it at its end, so it may run on any
// thread, and reads one snapshot of the database (read_snapshot.h): a writer committing meanwhile
// is seen whole or not at all. A call given a connection reads in the caller's snapshot.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/kept_figures.h"
#include "report/survey/report.h"

namespace quarvo {

enum class ReportProblem {
    NotStored,  // no Header row holds the batch number
    Database,   // the database could not do its part
};

struct ReportFailure {
    ReportProblem problem = ReportProblem::Database;
    std::string message;  // in the operator's words, Latin-1
    // The database's failure behind a Database problem, for a read inside a caller's transaction
    // that must hand it on.
    std::optional<DatabaseFailure> cause = std::nullopt;
};

// The batch's Header row, its last Summary row and one pass over its Veh_Data rows, all selected
// by the exact batch number.
// Only the vehicles of `period` count in the figures (report.h, ReportBuilder::restrict_to).
Result<SurveyReport, ReportFailure> load_survey_report(const DatabaseLocation& location,
                                                       const std::string& batch,
                                                       const StudyPeriod& period = {});
Result<SurveyReport, ReportFailure> load_survey_report(Connection& connection,
                                                       const std::string& batch,
                                                       const StudyPeriod& period = {});

// The batch's Header row alone, for what reads the vehicles in record order itself.
Result<StoredRow, ReportFailure> load_header(Connection& connection, const std::string& batch);

// Every Veh_Data row of the batch in record order (by Offset, then as stored), its fields those of
// veh_data_fields in that order. Returns the number of rows.
Result<std::size_t, DatabaseFailure> visit_batch_vehicles(
    Connection& connection, const std::string& batch,
    const std::function<void(const StoredRow&)>& visit);

struct StoredSurvey {
    std::string batch;
    std::string date;  // the Header's Date as stored
    std::string time;
    std::string location;
    std::size_t vehicles = 0;
    // How its download ended, from its raw dump's row: empty when complete, the reason when it
    // ended early; none for a survey stored without a raw dump.
    std::optional<std::string> early_end;
    // The Header fields that decide its figures, to tell the figures kept with it from stale ones.
    FiguresSource source;
};

// Every stored survey, the latest start first; in a snapshot of its own, or in the caller's.
Result<std::vector<StoredSurvey>, DatabaseFailure> stored_surveys(const DatabaseLocation& location);
Result<std::vector<StoredSurvey>, DatabaseFailure> stored_surveys(Connection& connection);

}  // namespace quarvo

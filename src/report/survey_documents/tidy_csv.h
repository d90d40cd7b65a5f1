#pragma once

// CSV files of one shape from the first row to the last, for a spreadsheet or a script to read
// without splitting a cell: dates and times as ISO 8601 ("2001-06-09T14:05"), one value a cell,
// a heading row first (RFC 4180 as csv_file.h has it). Beside the first edition's files, which
// stay as they are.

#include <QString>

#include <cstddef>
#include <string>

#include "base/result.h"
#include "database/database_location.h"
#include "report/survey/report.h"
#include "report/survey/report_intervals.h"
#include "report/survey/report_store.h"

namespace quarvo {

struct ExportFailure {
    ReportProblem problem = ReportProblem::Database;  // NotStored, or a database or file failure
    QString message;                                  // in the operator's words
};

// "2001-06-09T14:05".
std::string iso_minute(const SurveyMoment& moment);

// One row per interval of `minutes` (divides_the_day) and direction, "all" first: interval_start,
// direction, vehicles, measured, mean, p50, p85, over_limit, over_limit_percent, partial. Returns
// the number of rows below the heading.
Result<std::size_t, ExportFailure> write_intervals_csv(const DatabaseLocation& location,
                                                       const std::string& batch, int minutes,
                                                       const QString& path);

// One row per vehicle in record order: date_time (empty when its Time or Date does not read),
// then its Veh_Data fields as stored. Returns the number of vehicles.
Result<std::size_t, ExportFailure> write_vehicles_csv(const DatabaseLocation& location,
                                                      const std::string& batch,
                                                      const QString& path);

}  // namespace quarvo

#pragma once

// The report's CSV files (csv_file.h, a header row first): the batch's vehicle records as
// stored, and the report's figures.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_location.h"
#include "report/rendering/csv_file.h"
#include "report/survey/report.h"

namespace quarvo {

// Where the figures go beside the vehicle records: "survey.csv" gives "survey-figures.csv".
QString figures_csv_path(const QString& records_path);

// Why the records cannot go to `path`: the figures go beside them, so it must name a file (or
// nothing yet), not a device or a pipe. None when it can.
std::optional<QString> records_path_refusal(const QString& path);

// Every Veh_Data row of the batch in record order, under the header row Batch_Number, Offset,
// Veh_Direction, Speed, Time, Date; a null field is empty. Returns the number of rows written.
// The file is replaced only once every row is written. Failures are in the operator's words; a
// batch no longer stored is one, rather than a file without rows. Read in one snapshot of its
// own, or in the caller's.
Result<std::size_t, QString> write_records_csv(const DatabaseLocation& location,
                                               const std::string& batch, const QString& path);
Result<std::size_t, QString> write_records_csv(Connection& connection, const std::string& batch,
                                               const QString& path);

// The survey, every figure of every direction, the histogram, the hourly volume, the speeds of
// each hour, the days and the average day, the peak hours, the quarter hours, the speed classes
// by hour, the weekdays and weekends, the stored summary and the notes, one value a record under
// Section, Figure, Direction, Value, Unit, Share (%).
Result<Done, QString> write_figures_csv(const SurveyReport& report, const QString& path);

}  // namespace quarvo

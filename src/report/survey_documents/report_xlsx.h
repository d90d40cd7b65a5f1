#pragma once

// The survey report as a workbook (xlsx_book.h): a sheet for each section (the survey and its
// period, the figures, the charts, the speeds by hour, the days, the average day, the speed
// histogram, the stored summary, the notes) and the batch's vehicles in record order, read from
// the database as the workbook is written. Charts are the spreadsheet's own, drawn from the
// sheets' cells: the vehicles and the speeds of each clock hour, and the speed histogram.

#include <QString>

#include <cstdint>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_location.h"
#include "report/rendering/xlsx_book.h"
#include "report/survey/report.h"

namespace quarvo {

// Vehicles on one sheet, below its heading row; more go on "Vehicles (2)" and so on.
inline constexpr std::uint32_t vehicles_a_sheet = sheet_rows_at_most - 1;

// The file appears at `path` only when complete; failures are in the operator's words, a batch
// no longer stored among them. The vehicles are read in one snapshot of their own, or in the
// caller's, where the report was read.
Result<Done, QString> write_report_workbook(const DatabaseLocation& location,
                                            const SurveyReport& report, const QString& path,
                                            std::uint32_t vehicles_per_sheet = vehicles_a_sheet);
Result<Done, QString> write_report_workbook(Connection& connection, const SurveyReport& report,
                                            const QString& path,
                                            std::uint32_t vehicles_per_sheet = vehicles_a_sheet);

}  // namespace quarvo

#include "report/survey_documents/tidy_csv.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "database/read_snapshot.h"
#include "database/schema.h"
#include "dump/values.h"
#include "report/rendering/csv_file.h"
#include "report/rendering/figure_table.h"
#include "report/survey/survey_figure_table.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Where each field of a vehicle row stands in veh_data_fields.
constexpr std::size_t direction_field = 2;
constexpr std::size_t speed_field = 3;
constexpr std::size_t time_field = 4;
constexpr std::size_t date_field = 5;

Failure<ExportFailure> stop(const ReportFailure& failure) {
    return fail(ExportFailure{failure.problem, from_latin1(failure.message)});
}

Failure<ExportFailure> stop(const DatabaseFailure& failure) {
    return fail(ExportFailure{ReportProblem::Database, from_latin1(failure.message())});
}

Failure<ExportFailure> file_stop(const CsvFile& file) {
    return fail(ExportFailure{ReportProblem::Database, file.failure()});
}

// The figure as the texts write it, a number cell.
CsvCell figure_cell(const FigureCell& cell) {
    return CsvCell::number(figure_text(cell).value);
}

std::vector<CsvCell> interval_row(const ClockInterval& interval, ReportDirection d) {
    const auto g = static_cast<std::size_t>(d);
    const HourSpeeds& speeds = interval.speeds[g];
    const FigureText over = figure_text(measured_share(speeds.measured, speeds.over_limit));
    return {iso_minute(interval.start),
            d == ReportDirection::All ? std::string("all") : std::string(direction_sign(d)),
            figure_cell(FigureCell::count(interval.vehicles[g])),
            figure_cell(FigureCell::count(speeds.measured)),
            figure_cell(cell_of(speeds.mean, FigureCell::decimal)),
            figure_cell(cell_of(speeds.p50, FigureCell::speed)),
            figure_cell(cell_of(speeds.p85, FigureCell::speed)),
            CsvCell::number(over.value),
            CsvCell::number(over.share),
            interval.partial ? "yes" : "no"};
}

}  // namespace

std::string iso_minute(const SurveyMoment& moment) {
    // As the patterns "0000" and "00" write them, without their general machinery: a file of
    // every vehicle writes one for each.
    std::string text;
    text.reserve(16);
    const auto put = [&text](int value, std::size_t places) {
        if (value < 0)
            return static_cast<void>(text += format_number(value, places == 4 ? "0000" : "00"));
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const auto written = static_cast<std::size_t>(end - digits);
        if (written < places) text.append(places - written, '0');
        text.append(digits, written);
    };
    put(moment.date.year, 4);
    text += '-';
    put(moment.date.month, 2);
    text += '-';
    put(moment.date.day, 2);
    text += 'T';
    put(moment.hour, 2);
    text += ':';
    put(moment.minute, 2);
    return text;
}

Result<std::size_t, ExportFailure> write_intervals_csv(const DatabaseLocation& location,
                                                       const std::string& batch, int minutes,
                                                       const QString& path) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return stop(snapshot.error());
    Connection& connection = snapshot->connection();
    auto header = load_header(connection, batch);
    if (!header) return stop(header.error());
    IntervalBuilder builder(minutes, batch, std::move(*header));
    auto visited = visit_batch_vehicles(connection, batch, [&](const StoredRow& row) {
        builder.add(row[direction_field].value, row[speed_field].value, row[time_field].value,
                    row[date_field].value);
    });
    if (!visited) return stop(visited.error());

    CsvFile file(path);
    if (!file.open()) return file_stop(file);
    file.add({"interval_start", "direction", "vehicles", "measured", "mean", "p50", "p85",
              "over_limit", "over_limit_percent", "partial"});
    // Written as they are worked out: the intervals of a long survey are never held at once.
    std::size_t rows = 0;
    std::move(builder).visit_intervals([&](const ClockInterval& interval) {
        for (ReportDirection d : report_directions) file.add(interval_row(interval, d));
        rows += report_groups;
    });
    if (!file.commit()) return file_stop(file);
    return rows;
}

Result<std::size_t, ExportFailure> write_vehicles_csv(const DatabaseLocation& location,
                                                      const std::string& batch,
                                                      const QString& path) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return stop(snapshot.error());
    Connection& connection = snapshot->connection();
    auto header = load_header(connection, batch);
    if (!header) return stop(header.error());
    const int start_year = header_year(*header);

    CsvFile file(path);
    if (!file.open()) return file_stop(file);
    std::vector<CsvCell> heading{"date_time"};
    heading.insert(heading.end(), veh_data_fields.begin(), veh_data_fields.end());
    file.add(heading);
    // Whether each field of the rows is a number, from the first row's names.
    std::vector<bool> numbers;
    std::optional<std::string> last_time;
    std::optional<std::string> last_date;
    std::string date_time;
    auto visited = visit_batch_vehicles(connection, batch, [&](const StoredRow& row) {
        if (numbers.empty())
            for (const StoredField& field : row)
                numbers.push_back(is_vehicle_number_field(field.name));
        const std::optional<std::string>& time = row[time_field].value;
        const std::optional<std::string>& date = row[date_field].value;
        // The vehicles of a minute follow one another: its date and time are read once.
        if (time != last_time || date != last_date) {
            std::optional<SurveyMoment> moment;
            if (time && date) moment = record_moment(*time, *date, start_year);
            date_time = moment ? iso_minute(*moment) : std::string();
            last_time = time;
            last_date = date;
        }
        file.cell(date_time);
        for (std::size_t i = 0; i < row.size(); ++i)
            file.cell(row[i].value ? std::string_view(*row[i].value) : std::string_view(),
                      numbers[i]);
        file.end_record();
    });
    // Without commit the half-written file is dropped and an older one stays as it was.
    if (!visited) return stop(visited.error());
    if (!file.commit()) return file_stop(file);
    return *visited;
}

}  // namespace quarvo

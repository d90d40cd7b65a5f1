/*
 * Turns a survey into two CSV files: its stored vehicle rows, streamed from the database as they
 * are read, and its worked-out figures, written from a SurveyReport already in memory. The figures
 * have six columns, and each add_ helper appends the records of one or two sections to the CsvFile
 * that write_figures_csv opened. The line lists come from the report's own figure functions, so
 * the helpers decide only which cells a value fills and when a record is left out. Both writers
 * open the file, add records and then commit, and nothing counts as written before the commit
 * succeeds.
 */
#include "report/survey_documents/report_csv.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "database/connection.h"
#include "database/read_snapshot.h"
#include "database/schema.h"
#include "dump/values.h"
#include "report/rendering/csv_file.h"
#include "report/rendering/saved_file.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/report_store.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// The total over the directions has no sign of its own, so it gets the word "all"; direction_sign
// is asked only about the others.
std::string direction_column(ReportDirection d) {
    return d == ReportDirection::All ? std::string("all") : std::string(direction_sign(d));
}

std::string yes_no(bool yes) {
    return yes ? "yes" : "no";
}

// Every value of the lines, one record each; `prefix` goes before each line's label.
void add_lines(CsvFile& file, const std::string& section, const std::vector<FigureLine>& lines,
               const std::string& prefix = {}) {
    // One figure becomes up to one record for each direction. The share goes in the same record as
    // its value and may be empty on its own.
    for (const FigureLine& line : lines)
        for (ReportDirection d : report_directions) {
            // The enum's value is the index into values and shares here and in the helpers below,
            // so the order of ReportDirection and the order of those arrays have to change
            // together.
            const auto g = static_cast<std::size_t>(d);
            // An empty value means the figure does not exist for this direction, and no record is
            // written: a line with a value only for the total gives a single record marked "all".
            if (line.values[g].empty()) continue;
            file.add({section, prefix + line.label, direction_column(d),
                      CsvCell::number(line.values[g]), line.unit, CsvCell::number(line.shares[g])});
        }
}

// A gap is one record of its section: its days, or the hours of a gap of hours, named by its
// dates.
void add_gap(CsvFile& file, const std::string& section, const VehicleGap& gap) {
    // A gap belongs to the survey and not to a direction, so that column stays empty in both
    // records. The unit column is what tells a gap of 3 hours from one of 3 days.
    if (!gap.whole_days) {
        file.add({section, "No vehicle from " + gap_dates(gap), "",
                  number_text(static_cast<double>(gap.hours)), "hours", ""});
        return;
    }
    file.add({section, "No vehicle from " + gap_dates(gap), "",
              CsvCell::number(number_text(static_cast<double>(gap.days))), "days", ""});
}

// Unlike add_lines, this writes a record for every direction even when its value is empty, so each
// listed hour has the same number of records.
void add_hourly_volume(CsvFile& file, const SurveyReport& report) {
    for (const FigureLine& line : hourly_lines(report)) {
        if (line.gap) {
            // A line that stands for a gap holds only an index into report.gaps; it has to be
            // handled before its values are read as an hour's.
            add_gap(file, "Hourly volume", report.gaps[*line.gap]);
            continue;
        }
        for (ReportDirection d : report_directions)
            file.add({"Hourly volume", line.label, direction_column(d),
                      CsvCell::number(line.values[static_cast<std::size_t>(d)]), "", ""});
    }
}

// Each hour's figures by direction, then whether it has few vehicles and whether it is partial.
void add_hourly_speeds(CsvFile& file, const SurveyReport& report) {
    const std::string section = "Hourly speeds";
    for (const HourLines& hour : hourly_speed_lines(report)) {
        if (hour.gap) {
            add_gap(file, section, report.gaps[*hour.gap]);
            continue;
        }
        // The columns have no place for the hour, so its label goes before each figure's name.
        // Without it the same figure of two hours could not be told apart.
        const std::string prefix = hour.label + ": ";
        add_lines(file, section, hour.figures, prefix);
        // The limit in the label comes from few_vehicles_below, so the text follows the constant.
        // A script that looks for the exact label has to follow it too.
        for (ReportDirection d : report_directions)
            file.add({section,
                      prefix + "Fewer than " +
                          number_text(static_cast<double>(few_vehicles_below)) + " measured",
                      direction_column(d), yes_no(hour.few_vehicles[static_cast<std::size_t>(d)]),
                      "", ""});
        // Whether the hour is partial holds for all directions alike, hence one record with an
        // empty direction.
        file.add({section, prefix + "Partial hour", "", yes_no(hour.partial), "", ""});
    }
}

void add_days(CsvFile& file, const SurveyReport& report) {
    const std::string section = "Daily volume";
    std::size_t listed = 0;  // the days of report.daily, the gaps between them aside
    for (const FigureLine& day : daily_lines(report)) {
        if (day.gap) {
            add_gap(file, section, report.gaps[*day.gap]);
            continue;
        }
        add_lines(file, section, {day});
        // The counter moves only for real days, since a gap has already gone on to the next line.
        // For day, gap, day the second day is the third line but daily.days[1]. This needs
        // daily_lines to list the days in the order of report.daily.days.
        file.add({section, day.label + ": Partial day", "",
                  yes_no(report.daily.days[listed++].partial), "", ""});
    }
    // As worked out, as the JSON gives them: a script reads this file.
    for (const auto& [label, value] : daily_summary_lines(report, DayFigures::Kept))
        file.add({section, label, "all", CsvCell::number(value), "", ""});
    add_lines(file, "Average day", average_day_lines(report, DayFigures::Kept));
}

// Each quarter hour's vehicles by direction, as the hourly volume; a gap is one record.
void add_quarter_hours(CsvFile& file, const SurveyReport& report) {
    // As with the hourly volume, a record is written for every direction of a listed quarter hour,
    // an empty value included.
    for (const FigureLine& line : quarter_hour_lines(report)) {
        if (line.gap) {
            add_gap(file, "Quarter-hour volume", report.gaps[*line.gap]);
            continue;
        }
        for (ReportDirection d : report_directions)
            file.add({"Quarter-hour volume", line.label, direction_column(d),
                      CsvCell::number(line.values[static_cast<std::size_t>(d)]), "", ""});
    }
}

// For every hour and direction with a measured vehicle: its total, then each class's vehicles
// with, as its share, the per cent of the total at or below the class.
void add_speed_classes(CsvFile& file, const SurveyReport& report) {
    const std::string section = "Speed classes by hour";
    for (const SpeedClassRow& row : speed_class_rows(report)) {
        // The row holds the hour as an index into report.hourly.hours, so it has to be read with
        // the same report that speed_class_rows was given.
        const std::string prefix = hour_label(report.hourly.hours[row.hour]) + ": ";
        const std::string direction = direction_column(row.direction);
        // The total comes before the classes because their shares are per cents of it. With a
        // total of 40 and classes of 10, 20 and 10 vehicles, the shares read 25.0, 75.0 and 100.0:
        // they add up from class to class.
        file.add({section, prefix + "Vehicles with a measured speed", direction,
                  CsvCell::number(number_text(static_cast<double>(row.total))), "", ""});
        for (const SpeedClassCell& cell : row.classes)
            file.add({section, prefix + speed_class_label(cell), direction,
                      CsvCell::number(number_text(static_cast<double>(cell.vehicles))), "",
                      CsvCell::number(one_decimal(cell.cumulative_percent))});
    }
}

void add_week_parts(CsvFile& file, const SurveyReport& report) {
    const std::string section = "Weekdays and weekends";
    for (const auto& [label, value] : week_part_lines(report, DayFigures::Kept))
        file.add({section, label, "all", CsvCell::number(value), "", ""});
    // The two parts of the week are checked separately: an hour with a weekday average but no
    // weekend one gives one record, and an hour with neither gives none.
    for (const WeekPartHour& hour : week_part_hour_lines(report, DayFigures::Kept)) {
        if (!hour.weekday.empty())
            file.add({section, "Average weekday: " + hour.label, "all",
                      CsvCell::number(hour.weekday), "", ""});
        if (!hour.weekend_day.empty())
            file.add({section, "Average weekend day: " + hour.label, "all",
                      CsvCell::number(hour.weekend_day), "", ""});
    }
}

}  // namespace

// Both paths are named in the message, so the operator sees where the figures would have gone as
// well. The two-argument arg fills both places in one pass, so a "%2" inside the first path is not
// taken for a place to fill.
std::optional<QString> records_path_refusal(const QString& path) {
    if (is_file_or_new(path)) return std::nullopt;
    return QStringLiteral(
               "%1 is not a file: the vehicle records go there and their figures beside "
               "them, as %2. Give the path of a file.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(figures_csv_path(path)));
}

QString figures_csv_path(const QString& records_path) {
    const QFileInfo info(records_path);
    const QString suffix = info.suffix();
    // Only the last extension is split off: "north.site.csv" gives "north.site-figures.csv", and a
    // name without an extension, "survey", gives "survey-figures" with no dot at its end.
    QString name = info.completeBaseName() + QStringLiteral("-figures");
    if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
    const QString folder = info.path();
    // QFileInfo gives "." as the folder of a bare file name. The result then stays bare too, while
    // a path typed as "./survey.csv" keeps its "./", so the figures' path reads the way the
    // records' path was given.
    return folder == QLatin1String(".") && !records_path.startsWith(QLatin1String("./"))
               ? name
               : QDir(folder).filePath(name);
}

Result<std::size_t, QString> write_records_csv(const DatabaseLocation& location,
                                               const std::string& batch, const QString& path) {
    // The snapshot lives until the other overload has returned, so the check for the batch and the
    // reading of its rows see the same state of the database.
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return fail(from_latin1(snapshot.error().message()));
    return write_records_csv(snapshot->connection(), batch, path);
}

Result<std::size_t, QString> write_records_csv(Connection& connection, const std::string& batch,
                                               const QString& path) {
    // Only whether the header loads matters here; its contents are not used. The check comes
    // before the file is opened, so a missing batch leaves the path untouched.
    if (auto header = load_header(connection, batch); !header)
        return fail(from_latin1(header.error().message));
    CsvFile file(path);
    if (!file.open()) return fail(file.failure());
    // The column names come from veh_data_fields while the cells below follow the order of the
    // fields in each visited row, so the two orders have to agree.
    file.add(std::vector<CsvCell>(veh_data_fields.begin(), veh_data_fields.end()));
    // One vector serves every row and is cleared at the start of each, which keeps its storage
    // instead of allocating it again for each vehicle.
    std::vector<CsvCell> fields;
    auto visited = visit_batch_vehicles(connection, batch, [&](const StoredRow& row) {
        fields.clear();
        for (const StoredField& field : row)
            fields.push_back(vehicle_field_cell(field.name, field.value));
        file.add(fields);
    });
    // Without commit the half-written file is dropped and an older one stays as it was.
    if (!visited) return fail(from_latin1(visited.error().message()));
    // Adding a row reports nothing here, so this is where a failed write reaches the caller.
    if (!file.commit()) return fail(file.failure());
    return *visited;
}

// Every record has the six cells of the header row, with empty text where a column does not apply.
// The first cell names the section, which is how a reader tells apart equal labels, such as a
// day's figures and the survey's.
Result<Done, QString> write_figures_csv(const SurveyReport& report, const QString& path) {
    CsvFile file(path);
    if (!file.open()) return fail(file.failure());
    file.add({"Section", "Figure", "Direction", "Value", "Unit", "Share (%)"});
    // A study period stands first: every figure below is of it.
    for (const auto& [label, value] : period_lines(report))
        file.add({"Study period", label, "", CsvCell::number(value), "", ""});
    // The stored header values go in as plain text, not through CsvCell::number as the figures do.
    for (const auto& [label, value] : header_lines(report))
        file.add({"Survey", label, "", value, "", ""});
    add_download_and_corrections_records(file, report);
    add_lines(file, "Figures", figure_lines(report));
    add_lines(file, "Headways", headway_lines(report));
    add_lines(file, "Free-flowing vehicles", free_flow_lines(report));
    // A bin's value is its vehicles: the unit of its speeds is the survey's, not the value's.
    for (const FigureLine& line : histogram_lines(report))
        file.add({"Speed histogram", line.label, "all", CsvCell::number(line.values[0]), "",
                  CsvCell::number(line.shares[0])});
    add_hourly_volume(file, report);
    add_hourly_speeds(file, report);
    add_days(file, report);
    add_lines(file, "Peak hours", peak_hour_lines(report));
    add_quarter_hours(file, report);
    add_speed_classes(file, report);
    add_week_parts(file, report);
    for (const StoredSummaryLine& line : stored_summary_lines(report))
        file.add({"Stored survey summary", line.caption + " (" + line.column + ")", "", line.value,
                  "", ""});
    // A note is a whole sentence and stands in the Figure column with the value left empty.
    for (const std::string& note : report_notes(report)) file.add({"Notes", note, "", "", "", ""});
    if (!file.commit()) return fail(file.failure());
    return Done{};
}

}  // namespace quarvo

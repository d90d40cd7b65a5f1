/*
 * Writes the survey report as a workbook: a sheet for each section, a sheet of charts drawn from
 * two of them, and the batch's vehicles on as many sheets as they need. The sections are filled
 * from the SurveyReport alone, while the vehicles are read from the database through the
 * connection during the write. write_report_workbook adds the section sheets in order and keeps
 * pointers to them, then adds the charts, then the vehicles, and saves the book last. Cells go
 * into a row from left to right until end_row, so a sheet's headings and its row code must agree
 * in number and order.
 */
#include "report/survey_documents/report_xlsx.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "database/read_snapshot.h"
#include "dump/values.h"
#include "report/rendering/figure_xlsx.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/report_store.h"
#include "report/survey/speed_classes.h"
#include "report/survey/survey_figure_table.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Each section is a sheet of its own, written by one function; a new section of the report is
// one more function and one more entry in the list of write_report_workbook.
using SheetWriter = void (*)(XlsxSheet&, const SurveyReport&);

// The unit in brackets for headings, such as " (km/h)", with its leading space. A report without a
// unit gets an empty string, so that no empty brackets are printed.
std::string unit_suffix(const SurveyReport& r) {
    return r.unit.empty() ? std::string() : " (" + r.unit + ")";
}

// The unit as it follows a number in running text, such as " km/h" after a limit.
std::string speed_words(const SurveyReport& r) {
    return r.unit.empty() ? std::string() : " " + r.unit;
}

// A first heading and then one for each group in the order of report_directions. The sheets that
// use it write their counts in the same group order.
std::vector<std::string> group_headings(const SurveyReport& r, std::string first,
                                        std::string_view suffix = {}) {
    std::vector<std::string> headings{std::move(first)};
    for (ReportDirection d : report_directions)
        headings.push_back(r.group_words(d) + std::string(suffix));
    return headings;
}

// The type of cell a Header field becomes. Text keeps the field as it is; the other kinds go
// through the sheet's functions for stored numbers, dates and clock times.
enum class FieldKind { Text, Number, Date, Time };

// Writes exactly one cell whatever the kind and leaves the row open, because survey_sheet ends it.
void header_field(XlsxSheet& sheet, const SurveyReport& r, const char* field, FieldKind kind) {
    const std::string value = r.header_text(field);
    switch (kind) {
        case FieldKind::Date:
            sheet.stored_date(value);
            return;
        case FieldKind::Time:
            sheet.stored_clock(value);
            return;
        case FieldKind::Number:
            sheet.stored(value);
            return;
        case FieldKind::Text:
            break;
    }
    sheet.text(value);
}

// The survey as its Header row describes it, then the time it runs and what it holds.
void survey_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    // Label on the sheet, column of the Header row, kind of cell. The two names can differ: the
    // posted speed limit is read from Violation_Alert and the high speed cutoff from Blank_Speed.
    static constexpr std::tuple<const char*, const char*, FieldKind> fields[] = {
        {"Location", "Location", FieldKind::Text},
        {"Location code", "Location_Code", FieldKind::Text},
        {"Start date", "Date", FieldKind::Date},
        {"Start time", "Time", FieldKind::Time},
        {"Direction of traffic", "Direction", FieldKind::Text},
        {"Zone", "Zone", FieldKind::Text},
        {"Posted speed limit", "Violation_Alert", FieldKind::Number},
        {"Radar mode", "Radar_Mode", FieldKind::Text},
        {"High speed cutoff", "Blank_Speed", FieldKind::Number},
        {"High speed alarm", "Alarm_Speed", FieldKind::Number},
    };
    sheet.heading({"Item", "Value"});
    sheet.text("Batch number").text(r.batch).end_row();
    for (const auto& [label, field, kind] : fields) {
        sheet.text(label);
        header_field(sheet, r, field, kind);
        sheet.end_row();
    }
    sheet.text("Speed unit").text(r.unit).end_row();
    const HourlyVolume& hourly = r.hourly;
    // The start, the last vehicle and the time covered exist only when there are clock hours.
    // Without them these rows are left out, while the counts below are still written.
    if (!hourly.hours.empty()) {
        sheet.text("Survey starts").moment(hourly.start).end_row();
        sheet.text("Start taken from")
            .text(hourly.starts_at_header ? "the Header's Date and Time" : "the first vehicle")
            .end_row();
        sheet.text("Minute of the last vehicle").moment(hourly.last_vehicle).end_row();
        sheet.text("Minutes covered").number(static_cast<double>(hourly.covered_minutes)).end_row();
        sheet.text("Clock hours").count(hourly.hours.size()).end_row();
    }
    sheet.text("Vehicles").count(r.group(ReportDirection::All).vehicles).end_row();
    sheet.text("Vehicles without a readable clock time").count(hourly.without_clock).end_row();
    sheet.text("Complete days").count(r.daily.complete_days).end_row();
    sheet.text("Average daily traffic (vehicles a complete day)")
        .number(r.daily.average_daily_traffic, CellFormat::Whole)
        .end_row();
    // Both parts of the week have the same type, so one loop writes the two rows through a pointer
    // to each.
    for (const auto& [label, part] :
         {std::pair{"Average weekday traffic (Monday to Friday)", &r.daily.weekdays},
          std::pair{"Average weekend day traffic (Saturday and Sunday)", &r.daily.weekend_days}})
        sheet.text(label).number(part->average_daily_traffic, CellFormat::Whole).end_row();
    // The study period the figures are worked out over, how the download went and the
    // corrections of the header, as the report's first page states them.
    for (const auto& [label, value] : period_lines(r)) sheet.text(label).text(value).end_row();
    if (const std::string download = download_line(r); !download.empty())
        sheet.text("Download").text(download).end_row();
    // A row for each correction, all with the same label. A reader of the sheet must not take the
    // labels in the first column as unique.
    for (const std::string& correction : correction_lines(r))
        sheet.text("Correction").text(correction).end_row();
}

// One line of the figures: its label and unit, then the figure of each group, then each
// group's share of its measured vehicles where the figure is one.
void figure_row(XlsxSheet& sheet, const std::string& label, const std::string& unit,
                const std::vector<FigureCell>& cells) {
    sheet.text(label).text(unit);
    for (const FigureCell& cell : cells) put_figure(sheet, cell);
    for (const FigureCell& cell : cells) put_share(sheet, cell);
    sheet.end_row();
}

void figures_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    // The headings become "Figure", "Unit", the groups and then the groups again with " (%)".
    // figure_row fills them in that order: label, unit, all figures, all shares.
    std::vector<std::string> headings = group_headings(r, "Figure");
    headings.insert(headings.begin() + 1, "Unit");
    for (ReportDirection d : report_directions) headings.push_back(r.group_words(d) + " (%)");
    sheet.heading(headings);
    for (const FigureRow& row : survey_figure_table(r).rows) {
        // Figures that do not apply to this survey get no row, so the number of a row on this
        // sheet is not fixed. Look a figure up by its label.
        if (!row.applies) continue;
        if (row.kind != FigureKind::Range) {
            figure_row(sheet, row.label, row.unit, row.cells);
            continue;
        }
        // A range of speeds is a number at each end.
        std::vector<FigureCell> low;
        // A range cell holds two speeds, which are split here into two rows so that both ends stay
        // numbers. A range from 40 to 50 gives 40 in the row "from" and 50 in the row "up to, not
        // including".
        std::vector<FigureCell> high;
        for (const FigureCell& cell : row.cells) {
            auto [from, to] = range_ends(cell);
            low.push_back(from);
            high.push_back(to);
        }
        figure_row(sheet, row.label + ": from", row.unit, low);
        figure_row(sheet, row.label + ": up to, not including", row.unit, high);
    }
}

// Columns of the speeds by hour: the hour, its label, whether partial, then these for each group.
constexpr std::uint16_t hour_columns = 3;
// The columns of one group: vehicles, measured, mean, p50, p85, over the limit, its share, and the
// mark for few vehicles. The headings and the cells in hourly_sheet follow this order, and a
// change to it has to reach the offsets the charts use.
constexpr std::uint16_t hour_group_columns = 8;
// The charts take their hour labels from this column of text, since column 0 holds the hour as a
// date and time.
constexpr std::uint16_t hour_label_column = 1;
constexpr std::uint16_t hour_mean_offset = 2;

// Columns count from 0. The mean of group 0 is in 3 + 0 * 8 + 2 = 5, and the vehicles of group 1
// are in 3 + 1 * 8 + 0 = 11.
std::uint16_t hour_column(std::size_t group, std::uint16_t offset) {
    return static_cast<std::uint16_t>(hour_columns + group * hour_group_columns + offset);
}

void hourly_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    std::vector<std::string> headings{"Hour", "Clock hour", "Partial hour"};
    const std::string unit = unit_suffix(r);
    // With a limit of 50 and the unit km/h the heading reads "over 50 km/h". Without a limit the
    // two columns stay, under general words, so that each group keeps its eight columns and
    // hour_column holds.
    const std::string over =
        r.limit ? "over " + number_text(*r.limit) + speed_words(r) : std::string("over the limit");
    for (ReportDirection d : report_directions) {
        const std::string g = d == ReportDirection::All ? "All" : std::string(direction_sign(d));
        const std::array<std::string, hour_group_columns> figures = {
            "vehicles",
            "measured",
            "mean" + unit,
            "p50" + unit,
            "p85" + unit,
            over,
            over + " (%)",
            "fewer than " + number_text(static_cast<double>(few_vehicles_below)) + " measured"};
        for (const std::string& figure : figures) {
            std::string heading = g + ": ";
            heading += figure;
            headings.push_back(std::move(heading));
        }
    }
    sheet.heading(headings);
    for (const ClockHour& hour : r.hourly.hours) {
        sheet.moment({hour.date, hour.hour, 0}).text(hour_label(hour)).boolean(hour.partial);
        const FigureTable figures = hour_figure_table(r, hour);
        for (std::size_t g = 0; g < report_groups; ++g) {
            // The keys name rows of the hour's figure table and stand in the order of the
            // headings. They write five of the group's eight cells.
            for (const char* key : {"vehicles", "measured", "mean", "p50", "p85"})
                put_figure(sheet, figures.cell(key, g));
            // One figure fills two columns, first as a number of vehicles and then as a share. The
            // mark for few measured vehicles closes the group.
            const FigureCell over_limit = figures.cell("over_limit", g);
            put_figure(sheet, over_limit);
            put_share(sheet, over_limit).boolean(hour.speeds[g].few_vehicles());
        }
        sheet.end_row();
    }
}

// One row for each day with its vehicles in the order of the groups. The mark at the end tells
// partial days apart, which matters to anyone who averages the column.
void days_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    std::vector<std::string> headings = group_headings(r, "Date");
    headings.emplace_back("Partial day");
    sheet.heading(headings);
    for (const SurveyDay& day : r.daily.days) {
        sheet.date(day.date);
        for (std::size_t vehicles : day.vehicles) sheet.count(vehicles);
        sheet.boolean(day.partial).end_row();
    }
}

void average_day_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    sheet.heading({"Clock hour", "Mean vehicles over the complete days",
                   "Mean vehicles over the complete weekdays",
                   "Mean vehicles over the complete weekend days"});
    const auto& all = r.daily.average_day;
    const auto& weekdays = r.daily.weekdays.average_day;
    const auto& weekend = r.daily.weekend_days.average_day;
    // The three averages are independent of each other, and one of them is enough to write the 24
    // rows. With none the sheet keeps its headings only.
    if (!all && !weekdays && !weekend) return;
    // A missing average is passed on as no value and not as 0, which would read as an hour without
    // traffic.
    const auto at = [](const std::optional<std::array<double, 24>>& day, std::size_t h) {
        return day ? std::optional<double>((*day)[h]) : std::nullopt;
    };
    for (std::size_t h = 0; h < 24; ++h)
        sheet.clock(static_cast<int>(h), 0)
            .number(at(all, h), CellFormat::OneDecimal)
            .number(at(weekdays, h), CellFormat::OneDecimal)
            .number(at(weekend, h), CellFormat::OneDecimal)
            .end_row();
}

// A row for each quarter hour of the survey, as the clock hours run.
void quarter_hours_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    sheet.heading(group_headings(r, "Quarter hour"));
    // Only the quarters the survey covers get a row. An hour with first_quarter 2 and last_quarter
    // 3 gives two rows, so an absent quarter is told apart from one with 0 vehicles.
    for (const ClockHour& hour : r.hourly.hours)
        for (int q = hour.first_quarter; q <= hour.last_quarter; ++q) {
            sheet.moment(quarter_start(hour, q));
            for (std::size_t vehicles : hour.quarters[static_cast<std::size_t>(q)])
                sheet.count(vehicles);
            sheet.end_row();
        }
}

// The AM and the PM peak hour of each group: its first minute, vehicles and peak hour factor.
void peak_hours_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    // Six or eight rows would depend on the groups: the AM hours come first, one for each
    // direction, then the PM hours.
    sheet.heading({"Peak hour", "Direction", "Starts", "Vehicles", "Peak hour factor"});
    for (const auto& [name, hours] :
         {std::pair{"AM", &r.peak_hours.am}, std::pair{"PM", &r.peak_hours.pm}})
        for (ReportDirection d : report_directions) {
            // The enumerator's value is the index into the array of groups, so the order of
            // ReportDirection and that of the stored peaks belong together.
            const std::optional<PeakHour>& peak = (*hours)[static_cast<std::size_t>(d)];
            sheet.text(name).text(d == ReportDirection::All ? std::string("all")
                                                            : std::string(direction_sign(d)));
            // A group without a peak hour keeps its row with the name and the direction, and its
            // other cells are not written.
            if (peak)
                sheet.moment(peak->start)
                    .count(peak->vehicles)
                    .number(peak->peak_hour_factor, CellFormat::TwoDecimals);
            sheet.end_row();
        }
}

// One row for each clock hour and group with a measured vehicle: the vehicles of each class and
// the share at or below it.
void speed_classes_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    std::vector<std::string> headings{"Hour", "Direction", "Vehicles with a measured speed"};
    // The classes are listed twice, first for the vehicles and then for the shares. The two loops
    // over the cells below must follow in the same order.
    for (std::size_t c = 0; c < r.speed_classes; ++c)
        headings.push_back(speed_class_label(speed_class(r, c)) + unit_suffix(r));
    for (std::size_t c = 0; c < r.speed_classes; ++c)
        headings.push_back("at or below " + speed_class_label(speed_class(r, c)) + " (%)");
    sheet.heading(headings);
    for (const SpeedClassRow& row : speed_class_rows(r)) {
        const ClockHour& hour = r.hourly.hours[row.hour];
        sheet.moment({hour.date, hour.hour, 0})
            .text(row.direction == ReportDirection::All
                      ? std::string("all")
                      : std::string(direction_sign(row.direction)))
            .count(row.total);
        // A row may hold fewer classes than the report. The rest are filled up here, because the
        // shares follow in the same row and would otherwise slide to the left.
        for (std::size_t c = 0; c < r.speed_classes; ++c)
            c < row.classes.size() ? sheet.count(row.classes[c].vehicles) : sheet.count(0);
        // Above the last class a row holds, nothing more is added, so the cumulative share is 100.
        // With eight classes in the report and five in the row, the classes 6 to 8 get 0 vehicles
        // and 100.0.
        for (std::size_t c = 0; c < r.speed_classes; ++c)
            sheet.number(c < row.classes.size() ? row.classes[c].cumulative_percent : 100.0,
                         CellFormat::OneDecimal);
        sheet.end_row();
    }
}

void histogram_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    const std::string unit = unit_suffix(r);
    sheet.heading(
        {"Speeds" + unit, "Above" + unit, "Up to" + unit, "Vehicles", "Share of the measured (%)"});
    const std::size_t measured = r.group(ReportDirection::All).measured;
    for (const HistogramBin& bin : r.histogram) {
        sheet.text(bin_label(bin)).number(bin.low);
        // The open-ended bin has no upper speed. Its blank cell keeps the vehicles in column 3,
        // where the histogram chart looks for them.
        bin.open_ended ? sheet.blank() : sheet.number(bin.high);
        put_share(sheet.count(bin.vehicles), measured_share(measured, bin.vehicles)).end_row();
    }
}

void stored_summary_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    sheet.heading({stored_summary_heading, "Column", "Stored value"});
    for (const StoredSummaryLine& line : stored_summary_lines(r)) {
        sheet.text(line.caption).text(line.column);
        // The limit as typed is text: " 025 " is not the number 25.
        (line.column == "Posted_Limit" ? sheet.text(line.value) : sheet.stored(line.value))
            .end_row();
    }
}

void notes_sheet(XlsxSheet& sheet, const SurveyReport& r) {
    sheet.heading({"Note"});
    for (const std::string& note : report_notes(r)) sheet.text(note).end_row();
}

// Places the charts below each other on one sheet, at rows 1, 23 and 45. The series point to cells
// of the other sheets by row and column, starting at row 1 since row 0 holds the headings. A
// survey without hours gets no hourly charts, and one without histogram bins no histogram.
void add_charts(XlsxBook& book, XlsxSheet& charts, const XlsxSheet& hours,
                const XlsxSheet& histogram, const SurveyReport& r) {
    // Drawn from the first sheet of the hours, should they go on to more.
    const auto last_hour = static_cast<std::uint32_t>(
        std::min<std::size_t>(r.hourly.hours.size(), sheet_rows_at_most - 1));
    if (last_hour > 0) {
        book.add_chart(
            charts, 1, 1,
            {ChartKind::Columns,
             "Vehicles by clock hour",
             "Clock hour",
             "Vehicles",
             {{"All vehicles", &hours, 1, last_hour, hour_label_column, hour_column(0, 0)}}});
        ChartSpec speeds{
            ChartKind::Lines, "Speeds by clock hour", "Clock hour", "Speed" + unit_suffix(r), {}};
        // The numbers are steps from the mean's offset: mean, p50 and p85 of group 0 are in the
        // columns 5, 6 and 7. They have to stay neighbours in hourly_sheet for this to hold.
        for (const auto& [name, offset] : {std::pair{"Mean", 0}, {"p50", 1}, {"p85", 2}})
            speeds.series.push_back(
                {name, &hours, 1, last_hour, hour_label_column,
                 hour_column(0, static_cast<std::uint16_t>(hour_mean_offset + offset))});
        book.add_chart(charts, 23, 1, speeds);
    }
    const auto last_bin = static_cast<std::uint32_t>(r.histogram.size());
    // The bins are read from histogram_sheet, with the labels in column 0 and the vehicles in
    // column 3.
    if (last_bin > 0)
        book.add_chart(charts, 45, 1,
                       {ChartKind::Columns,
                        "Speed histogram",
                        "Speed" + unit_suffix(r),
                        "Vehicles",
                        {{"All vehicles", &histogram, 1, last_bin, 0, 3}}});
}

// The headings are repeated on each sheet of vehicles. The order is that of the cells written in
// vehicle_sheets, not that of the stored row, where Time and Date come after Speed but
// Batch_Number comes first.
const std::vector<std::string> vehicle_headings = {"Date and time", "Offset", "Veh_Direction",
                                                   "Speed",         "Time",   "Date"};

// Every vehicle in record order: its minute as the report reads it, then its fields as stored.
Result<Done, QString> vehicle_sheets(XlsxBook& book, Connection& connection, const SurveyReport& r,
                                     std::uint32_t per_sheet) {
    // The loaded header serves only as a check that it can be read; the year comes from the
    // report's own header. A failure here ends the work before a sheet of vehicles is added.
    if (auto header = load_header(connection, r.batch); !header)
        return fail(from_latin1(header.error().message));
    const int start_year = header_year(r.header);
    XlsxSheet* sheet = nullptr;
    int sheets = 0;
    auto visited = visit_batch_vehicles(connection, r.batch, [&](const StoredRow& row) {
        // Sheets are begun only when a vehicle needs one, so a batch that just fills its sheets
        // leaves no empty one behind. The names run "Vehicles", "Vehicles (2)", "Vehicles (3)".
        if (sheet == nullptr || sheet->row() > per_sheet) {
            ++sheets;
            sheet = &book.add_sheet(sheets == 1 ? std::string("Vehicles")
                                                : "Vehicles (" + number_text(sheets) + ")");
            sheet->heading(vehicle_headings);
        }
        // Batch_Number, Offset, Veh_Direction, Speed, Time, Date.
        const std::optional<std::string>& time = row[4].value;
        const std::optional<std::string>& date = row[5].value;
        // The moment stays empty when the time or the date is null or record_moment cannot make
        // one of them. The vehicle is still listed, with a blank first cell and its fields as
        // stored.
        std::optional<SurveyMoment> moment;
        if (time && date) moment = record_moment(*time, *date, start_year);
        moment ? sheet->moment(*moment) : sheet->blank();
        sheet->stored(row[1].value).text(row[2].value.value_or(std::string()));
        sheet->stored(row[3].value);
        sheet->text(time.value_or(std::string())).text(date.value_or(std::string())).end_row();
    });
    if (!visited) return fail(from_latin1(visited.error().message()));
    // A batch without vehicles still gets its sheet with the headings, so a reader of the workbook
    // finds "Vehicles" in each case.
    if (sheet == nullptr) book.add_sheet("Vehicles").heading(vehicle_headings);
    return Done{};
}

}  // namespace

Result<Done, QString> write_report_workbook(const DatabaseLocation& location,
                                            const SurveyReport& report, const QString& path,
                                            std::uint32_t vehicles_per_sheet) {
    // The snapshot owns the connection and lives until the other overload has returned. A caller
    // that already has a connection uses that overload directly and can read the report and the
    // vehicles through the same one.
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return fail(from_latin1(snapshot.error().message()));
    return write_report_workbook(snapshot->connection(), report, path, vehicles_per_sheet);
}

Result<Done, QString> write_report_workbook(Connection& connection, const SurveyReport& report,
                                            const QString& path, std::uint32_t vehicles_per_sheet) {
    XlsxBook book;
    // The order here is the order of the sheets. "Charts" has no writer because it needs the hours
    // and the histogram, which come after it; the empty sheet holds its place and is filled below.
    const std::pair<const char*, SheetWriter> sections[] = {
        {"Survey", survey_sheet},
        {"Figures", figures_sheet},
        {"Charts", nullptr},
        {"Speeds by hour", hourly_sheet},
        {"Speed classes by hour", speed_classes_sheet},
        {"15 minutes", quarter_hours_sheet},
        {"Peak hours", peak_hours_sheet},
        {"Days", days_sheet},
        {"Average day", average_day_sheet},
        {"Speed histogram", histogram_sheet},
        {"Stored summary", stored_summary_sheet},
        {"Notes", notes_sheet},
    };
    // The keys are views of the string literals above, which last as long as the program. The
    // pointers are used after more sheets have been added, so the book must not move a sheet once
    // it is made.
    std::map<std::string_view, XlsxSheet*> sheets;
    for (const auto& [name, write] : sections) {
        XlsxSheet& sheet = book.add_sheet(name);
        if (write != nullptr) write(sheet, report);
        sheets[name] = &sheet;
    }
    // The names must match the list exactly. The map's operator[] would add a null pointer for an
    // unknown name, and that pointer is dereferenced here.
    add_charts(book, *sheets["Charts"], *sheets["Speeds by hour"], *sheets["Speed histogram"],
               report);
    // Saving comes last, so a failure to read the vehicles returns before save is called for
    // `path`.
    if (auto vehicles = vehicle_sheets(book, connection, report, vehicles_per_sheet); !vehicles)
        return vehicles;
    return book.save(path);
}

}  // namespace quarvo

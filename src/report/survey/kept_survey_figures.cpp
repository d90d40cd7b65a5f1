/*
 * Reduces a survey's report to KeptFigures and stores them in the database. Both routes end in
 * survey_figures: keep_survey_figures loads the report from the stored rows, while
 * figures_of_records builds it from the records of a capture without touching the database.
 * with_kept_figures starts the second route on another thread and, in the import's last step, uses
 * its result only if the stored header agrees, falling back on the first route otherwise. The two
 * agree only as long as the builder is fed the same texts as the import stores.
 */
#include "report/survey/kept_survey_figures.h"

#include <future>
#include <memory>
#include <utility>

#include "database/schema.h"
#include "database/survey_rows.h"
#include "dump/records.h"
#include "report/survey/report_store.h"
#include "report/survey/survey_figure_table.h"

namespace quarvo {
namespace {

// The first field of that name is taken. A row without one gives no value rather than an empty
// text.
std::optional<std::string> stored_value(const StoredRow& row, std::string_view name) {
    for (const StoredField& field : row)
        if (field.name == name) return field.value;
    return std::nullopt;
}

// The figures as the report gives them (survey_figure_table), for one group.
KeptGroup group_of(const FigureTable& figures, ReportDirection direction) {
    // The enum's number serves as the column of the figure table here and as the index of the
    // per-direction arrays in survey_figures, so the order of ReportDirection must fit both.
    const auto g = static_cast<std::size_t>(direction);
    KeptGroup group;
    group.direction = direction == ReportDirection::All ? std::string("all")
                                                        : std::string(direction_sign(direction));
    group.vehicles = static_cast<std::size_t>(figures.cell("vehicles", g).value());
    group.measured = static_cast<std::size_t>(figures.cell("measured", g).value());
    group.mean = number_of(figures.cell("mean", g));
    group.p50 = number_of(figures.cell("percentiles.p50", g));
    group.p85 = number_of(figures.cell("percentiles.p85", g));
    // An empty cell means there is no such figure, so the count and its percentage are both left
    // at their defaults; they are set together or not at all.
    if (const FigureCell over = figures.cell("over_limit", g); !over.empty()) {
        group.over_limit = static_cast<std::size_t>(over.value());
        group.over_limit_percent = over.percent();
    }
    // Keeps "no figure" apart from a count of zero: an empty cell stays none, while a cell of 0
    // becomes 0.
    auto count = [&](std::string_view key) -> std::optional<std::size_t> {
        const auto value = number_of(figures.cell(key, g));
        if (!value) return std::nullopt;
        return static_cast<std::size_t>(*value);
    };
    group.free_flowing = count("free_flowing.vehicles");
    group.free_flowing_mean = number_of(figures.cell("free_flowing.mean", g));
    group.free_flowing_p50 = number_of(figures.cell("free_flowing.p50", g));
    group.free_flowing_p85 = number_of(figures.cell("free_flowing.p85", g));
    if (const FigureCell over = figures.cell("free_flowing.over_limit", g); !over.empty()) {
        group.free_flowing_over_limit = static_cast<std::size_t>(over.value());
        group.free_flowing_over_limit_percent = over.percent();
    }
    return group;
}

// The Header row as the import stores it from `header` (survey_import.cpp, store_header).
StoredRow stored_header_of(const SurveyHeader& header) {
    // The pointers must stand in the order of header_fields, as the loop below pairs them by
    // index. The assertion compares only the number of entries: two swapped ones would still
    // compile and put each text under the other's name.
    const std::string* values[] = {
        &header.Input_Batch_Number, &header.Input_Location_Code, &header.Input_Location,
        &header.Input_Batch_Date,   &header.Input_Start_Time,    &header.Input_Posted_Speed,
        &header.Input_Cutoff_Set,   &header.Input_Alarm_Set,     &header.Combo1,
        &header.Input_Direction,    &header.Input_Zone};
    static_assert(std::size(values) == header_fields.size());
    StoredRow row;
    for (std::size_t i = 0; i < header_fields.size(); ++i)
        row.push_back({header_fields[i], *values[i]});
    return row;
}

}  // namespace

// with_kept_figures compares these four values to decide whether figures worked out ahead may be
// kept. If the figures come to depend on another Header field, it has to be added here, or a
// difference in it would go unnoticed.
FiguresSource figures_source_of(const StoredRow& header) {
    return {stored_value(header, "Radar_Mode"), stored_value(header, "Violation_Alert"),
            stored_value(header, "Date"), stored_value(header, "Time")};
}

KeptFigures survey_figures(const SurveyReport& report) {
    KeptFigures figures;
    figures.batch = report.batch;
    figures.source = figures_source_of(report.header);
    // The survey's start and its last vehicle are known only when a vehicle has a clock time;
    // the figures alone list no hour.
    if (report.daily.calendar_days > 0) {
        const SurveyMoment& start = report.hourly.start;
        const SurveyMoment& last = report.hourly.last_vehicle;
        figures.start_minute = clock_minute_of(start.date, start.hour * 60 + start.minute);
        // The end is exclusive, hence the 1 added: a last vehicle at 14:03 is minute 843 of its
        // day, and the end is minute 844. A survey that starts and ends within one minute thus
        // still lasts one minute.
        figures.end_minute = clock_minute_of(last.date, last.hour * 60 + last.minute) + 1;
        figures.first_day = start.date;
        figures.last_day = last.date;
        figures.calendar_days = report.daily.calendar_days;
    }
    figures.average_daily_traffic = report.daily.average_daily_traffic;
    figures.unit = report.unit;
    figures.posted_limit = report.limit;
    // Worked out once and read for every direction below.
    const FigureTable table = survey_figure_table(report);
    for (ReportDirection direction : report_directions) {
        figures.groups.push_back(group_of(table, direction));
        // back() is the group just pushed, so this has to follow the push_back.
        figures.groups.back().average_daily_traffic =
            report.daily.group_average_daily_traffic[static_cast<std::size_t>(direction)];
        // Kept beside the free-flowing vehicles' figures, though no output lists it: those of
        // their speeds are of these.
        if (figures.groups.back().free_flowing)
            figures.groups.back().free_flowing_measured =
                report.free_flowing[static_cast<std::size_t>(direction)].measured;
    }
    return figures;
}

Result<Done, DatabaseFailure> keep_survey_figures(Connection& connection,
                                                  const std::string& batch) {
    // Asked before the report is loaded, so that a database without the table costs one question
    // and counts as done.
    auto kept = figures_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto report = load_survey_report(connection, batch);
    if (!report) {
        // A batch that is no longer stored is no failure: whatever figures are still kept for it
        // are removed, and the outcome of that is returned.
        if (report.error().problem == ReportProblem::NotStored)
            return remove_kept_figures(connection, batch);
        // The database's own failure is passed on where there is one; a problem of the report
        // alone is wrapped as Other with its message, so that the caller has one type of failure
        // to handle.
        return fail(report.error().cause.value_or(
            DatabaseFailure{DatabaseProblem::Other, connection.place(), report.error().message}));
    }
    return store_kept_figures(connection, survey_figures(*report));
}

std::optional<KeptFigures> figures_of_records(const SurveyHeader& header,
                                              std::string_view capture) {
    ReportBuilder builder(header.Input_Batch_Number, stored_header_of(header));
    // Set before the first record is added, as only the figures are read from this report and its
    // lists of hours are not needed.
    builder.figures_only();
    std::size_t position = 0;
    bool storable = true;
    // As the report reads the stored row: every column a text, the numbers as stored.
    std::optional<std::string> direction, speed, time, date, offset;
    auto visited = visit_vehicle_records(capture, header, [&](const VehicleRecordView& r) {
        // Positions count from 1, as the number is raised before it is used. A record that gives
        // no row ends the visit, and the flag tells the code after it to give up the whole survey,
        // not just that record.
        auto row = vehicle_columns(r, ++position);
        if (!row) {
            storable = false;
            return false;
        }
        direction = std::string(r.Veh_Direction);
        // Speed and offset are taken from the converted row, the other three straight from the
        // record, so that the builder sees what a report on the stored rows would see.
        speed = row->speed;
        time = std::string(r.Time);
        date = std::string(r.Date);
        offset = row->offset;
        builder.add(direction, speed, time, date, offset);
        return true;
    });
    // No figures at all rather than figures of some records: with_kept_figures then turns to the
    // stored rows.
    if (!visited || !storable) return std::nullopt;
    return survey_figures(std::move(builder).finish());
}

ImportStep with_kept_figures(ImportStep first, const SurveyHeader& header,
                             std::string_view capture) {
    // The step runs after this function has returned, so it holds copies of the batch and the
    // source and no reference to `header`.
    const std::string batch = header.Input_Batch_Number;
    const FiguresSource source = figures_source_of(stored_header_of(header));
    // The async policy makes the work start now instead of at get(). A shared_future can be
    // copied, which keeps the lambda below copyable; a plain future would make it move-only. The
    // thread copies the header but only views `capture`, and dropping the last copy of the future
    // waits for the thread to end.
    std::shared_future<std::optional<KeptFigures>> ahead =
        std::async(std::launch::async, [header, capture] {
            return figures_of_records(header, capture);
        }).share();
    return [first = std::move(first), batch, source, ahead](
               Connection& connection, Operator& later,
               const StoredRows& rows) -> Result<Done, DatabaseFailure> {
        // `first` may be empty. If it fails, its failure is returned before any figure is kept.
        if (first) {
            if (auto done = first(connection, later, rows); !done) return done;
        }
        auto kept = figures_kept(connection);
        if (!kept) return fail(std::move(kept).error());
        if (!*kept) return Done{};
        auto stored = figures_source(connection, batch);
        if (!stored) return fail(std::move(stored).error());
        // Waits here if the thread is still working, and rethrows whatever it threw. The earlier
        // returns come first so that they need not wait.
        const std::optional<KeptFigures>& figures = ahead.get();
        // All three must hold: the records gave figures, a Header row was found, and its deciding
        // fields equal those used ahead. If the stored Date differs from the capture's, for
        // example, the figures are worked out again from the rows.
        if (figures && *stored && **stored == source)
            return store_kept_figures(connection, *figures);
        return keep_survey_figures(connection, batch);
    };
}

}  // namespace quarvo

#include "report/survey_figures.h"

#include <utility>

#include "report/report_store.h"

namespace quarvo {
namespace {

std::optional<std::string> stored_value(const StoredRow& row, std::string_view name) {
    for (const StoredField& field : row)
        if (field.name == name) return field.value;
    return std::nullopt;
}

KeptGroup group_of(const SurveyReport& report, ReportDirection direction) {
    const GroupFigures& figures = report.group(direction);
    KeptGroup group;
    group.direction = direction == ReportDirection::All ? std::string("all")
                                                        : std::string(direction_sign(direction));
    group.vehicles = figures.vehicles;
    group.measured = figures.measured;
    if (figures.speeds) {
        group.mean = figures.speeds->mean;
        group.p50 = figures.speeds->percentiles[1];
        group.p85 = figures.speeds->percentiles[2];
    }
    // As the report gives it: none without a measured vehicle.
    if (figures.over_limit && figures.measured > 0) {
        group.over_limit = figures.over_limit->vehicles;
        group.over_limit_percent = figures.over_limit->percent;
    }
    return group;
}

}  // namespace

FiguresSource figures_source_of(const StoredRow& header) {
    return {stored_value(header, "Radar_Mode"), stored_value(header, "Violation_Alert"),
            stored_value(header, "Date"), stored_value(header, "Time")};
}

KeptFigures survey_figures(const SurveyReport& report) {
    KeptFigures figures;
    figures.batch = report.batch;
    figures.source = figures_source_of(report.header);
    // The survey's start and its last vehicle are known only when a vehicle has a clock time.
    if (!report.hourly.hours.empty()) {
        const SurveyMoment& start = report.hourly.start;
        const SurveyMoment& last = report.hourly.last_vehicle;
        figures.start_minute = clock_minute_of(start.date, start.hour * 60 + start.minute);
        figures.end_minute = clock_minute_of(last.date, last.hour * 60 + last.minute) + 1;
        figures.first_day = start.date;
        figures.last_day = last.date;
        figures.calendar_days = report.daily.calendar_days;
    }
    figures.average_daily_traffic = report.daily.average_daily_traffic;
    figures.unit = report.unit;
    figures.posted_limit = report.limit;
    for (ReportDirection direction : report_directions)
        figures.groups.push_back(group_of(report, direction));
    return figures;
}

Result<Done, DatabaseFailure> keep_survey_figures(Connection& connection,
                                                  const std::string& batch) {
    auto kept = figures_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto report = load_survey_report(connection, batch);
    if (!report) {
        if (report.error().problem == ReportProblem::NotStored)
            return remove_kept_figures(connection, batch);
        return fail(report.error().cause.value_or(
            DatabaseFailure{DatabaseProblem::Other, connection.place(), report.error().message}));
    }
    return store_kept_figures(connection, survey_figures(*report));
}

ImportStep with_kept_figures(ImportStep first, std::string batch) {
    return [first = std::move(first), batch = std::move(batch)](
               Connection& connection, Operator& later) -> Result<Done, DatabaseFailure> {
        if (first) {
            if (auto done = first(connection, later); !done) return done;
        }
        return keep_survey_figures(connection, batch);
    };
}

}  // namespace quarvo

/*
 * Turns a finished SurveyReport into rows of a FigureTable, where each row holds one cell per
 * report group and cell g belongs to group g. The section functions append their rows to the table
 * they are given, so the order in which the table functions call them is the order of the rows.
 * Figures are read from the report and not worked out again, except for a share given as a bare
 * count, which becomes a percentage here. Small helpers decide when a cell stays empty, and a
 * figure that needs the posted limit leaves a placeholder row where there is none. The report is
 * only read, and its limit must be tested before a label that quotes it is built.
 */
#include "report/survey/survey_figure_table.h"

#include <utility>
#include <vector>

#include "dump/values.h"

namespace quarvo {
namespace {

// The unit with its space in front, to be appended straight after a number: 35 with "mph" reads
// "35 mph", and without a unit the text ends at "35" with no space left over.
std::string speed_unit_words(const SurveyReport& report) {
    return report.unit.empty() ? std::string() : " " + report.unit;
}

// A row of `kind` whose cell of each group `cell` works out.
template <class Cell>
FigureRow group_row(FigureKind kind, std::string key, std::string label, std::string unit,
                    const SurveyReport& report, Cell cell) {
    FigureRow row;
    row.kind = kind;
    row.key = std::move(key);
    row.label = std::move(label);
    row.unit = std::move(unit);
    // Cells are pushed in group order, which is what ties a cell to its column. `cell` gets the
    // index as well as the group because some figures, such as the busiest hour, lie in arrays
    // beside the groups and not inside them.
    for (std::size_t g = 0; g < report_groups; ++g) row.cells.push_back(cell(report.groups[g], g));
    return row;
}

// A figure of the group's speeds: none without a speed measured.
template <class Get>
FigureCell of_speeds(const GroupFigures& group, Get get) {
    // `get` runs only when the group has speeds, so the getters passed in can read the
    // SpeedFigures without a test of their own.
    return group.speeds ? get(*group.speeds) : FigureCell();
}

// A row of a figure of the speeds, in the survey's unit.
template <class Get>
FigureRow speed_row(FigureKind kind, std::string key, std::string label, const SurveyReport& report,
                    Get get) {
    // `get` can be captured by reference because group_row calls the lambda for each group before
    // it returns and does not keep it.
    return group_row(kind, std::move(key), std::move(label), report.unit, report,
                     [&](const GroupFigures& group, std::size_t) { return of_speeds(group, get); });
}

// A row of a share over the posted limit, which has none where the limit does not read.
FigureRow unlisted_row(FigureKind kind, std::string key) {
    // The row keeps its key though it has nothing to show, and `applies` tells it from a row whose
    // cells merely happen to be empty. Label and unit stay blank, since a label would have to
    // quote the limit that is missing.
    FigureRow row;
    row.kind = kind;
    row.key = std::move(key);
    // One empty cell per group, so that this row is as wide as the others and a column index stays
    // valid in it.
    row.cells.resize(report_groups);
    row.applies = false;
    return row;
}

// `b` must be below the number of bands of the group for all directions, because label and details
// are taken from that group's band without a check. limit_rows loops over just that range.
FigureRow band_row(const SurveyReport& report, std::size_t b) {
    const SpeedBand& band = report.group(ReportDirection::All).bands[b];
    // A band from 35 to 40 in mph starts "Over 35 to 40 mph"; one with no upper end starts "Over
    // 35 mph". The band's field follows in brackets.
    std::string label = "Over " + number_text(band.low);
    if (band.high) label += " to " + number_text(*band.high);
    label += speed_unit_words(report) + " (" + band.field + ")";
    FigureRow row = group_row(FigureKind::Share, "bands[]", std::move(label), "", report,
                              [b](const GroupFigures& group, std::size_t) {
                                  // The row exists because the group for all directions has this
                                  // band. A group with a shorter list gets an empty cell instead
                                  // of a read past its end.
                                  if (b >= group.bands.size()) return FigureCell();
                                  return measured_share(group.measured, group.bands[b].share);
                              });
    // All band rows share the key "bands[]", so the details are what identifies the band: its
    // field and its bounds as values, not as text to be parsed out of the label.
    row.details = {
        {"field", FigureCell::text(band.field)},
        {"above", FigureCell::speed(band.low)},
        {"up_to", cell_of(band.high, [](int32_t high) { return FigureCell::speed(high); })}};
    return row;
}

}  // namespace

// The count is tested as well as the share: a share that is present still gives an empty cell when
// no vehicle was measured.
FigureCell measured_share(std::size_t measured, const std::optional<VehicleShare>& share) {
    if (measured == 0 || !share) return {};
    return FigureCell::share(*share);
}

// The zero test must come before the division. The quotient is taken in floating point, so 30 of
// 120 gives 25.0 and 1 of 3 keeps its fraction.
FigureCell measured_share(std::size_t measured, std::size_t vehicles) {
    if (measured == 0) return {};
    return FigureCell::share(
        {vehicles, 100.0 * static_cast<double>(vehicles) / static_cast<double>(measured)});
}

std::string percentile_label(int percentile) {
    std::string label = number_text(percentile) + "th percentile speed";
    if (percentile == 50) label += " (median)";
    return label;
}

// The report must have a limit, as it is dereferenced unchecked. limit_rows and hour_figure_table
// both return before this call when there is none.
std::string over_limit_label(const SurveyReport& report) {
    return "Over the posted limit of " + number_text(*report.limit) + speed_unit_words(report);
}

// Needs a limit in the report, like over_limit_label.
std::string compliance_label(const SurveyReport& report) {
    return "Compliance: at or under the posted limit of " + number_text(*report.limit) +
           speed_unit_words(report);
}

// Both counts are given for every group whatever their value, so a direction without vehicles gets
// a count of 0 and not an empty cell.
void vehicle_rows(FigureTable& table, const SurveyReport& report) {
    table.rows.push_back(group_row(
        FigureKind::Count, "vehicles", "Vehicles", "", report,
        [](const GroupFigures& group, std::size_t) { return FigureCell::count(group.vehicles); }));
    table.rows.push_back(group_row(
        FigureKind::Count, "measured", "Vehicles with a measured speed", "", report,
        [](const GroupFigures& group, std::size_t) { return FigureCell::count(group.measured); }));
}

void speed_rows(FigureTable& table, const SurveyReport& report) {
    std::vector<FigureRow>& rows = table.rows;
    rows.push_back(speed_row(FigureKind::Decimal, "mean", "Mean speed", report,
                             [](const SpeedFigures& s) { return FigureCell::decimal(s.mean); }));
    // The deviation is optional even where speeds exist, so it goes through cell_of: with n-1 as
    // divisor, a single speed has no sample deviation.
    rows.push_back(speed_row(
        FigureKind::Decimal, "standard_deviation", "Standard deviation (sample, n-1)", report,
        [](const SpeedFigures& s) { return cell_of(s.standard_deviation, FigureCell::decimal); }));
    rows.push_back(speed_row(FigureKind::Speed, "minimum", "Lowest speed", report,
                             [](const SpeedFigures& s) { return FigureCell::speed(s.minimum); }));
    rows.push_back(speed_row(FigureKind::Speed, "maximum", "Highest speed", report,
                             [](const SpeedFigures& s) { return FigureCell::speed(s.maximum); }));
    // Key, label and value all use the same index, so SpeedFigures::percentiles must be in the
    // order of report_percentiles. `i` is captured by value for the getter.
    for (std::size_t i = 0; i < report_percentiles.size(); ++i)
        rows.push_back(
            speed_row(FigureKind::Speed, "percentiles.p" + number_text(report_percentiles[i]),
                      percentile_label(report_percentiles[i]), report,
                      [i](const SpeedFigures& s) { return FigureCell::speed(s.percentiles[i]); }));
    // With a width of 10 this reads "10 mph pace", or "10-unit pace" when the survey has no unit.
    const std::string pace = number_text(pace_width) +
                             (report.unit.empty() ? std::string("-unit") : " " + report.unit) +
                             " pace";
    rows.push_back(speed_row(FigureKind::Range, "pace", pace, report, [](const SpeedFigures& s) {
        return FigureCell::range(s.pace.low, s.pace.high);
    }));
    // This row has the same key as the pace's range above; the kind, Share against Range, sets the
    // two apart. The share is part of the speed figures, so of_speeds is enough to leave it empty
    // where no speed was measured.
    rows.push_back(group_row(FigureKind::Share, "pace", "Vehicles in the pace", "", report,
                             [](const GroupFigures& group, std::size_t) {
                                 return of_speeds(group, [](const SpeedFigures& s) {
                                     return FigureCell::share(s.pace.share);
                                 });
                             }));
}

void limit_rows(FigureTable& table, const SurveyReport& report) {
    // Without a limit the three keys still appear, each as a placeholder. The return also keeps
    // the label functions below from dereferencing an absent limit.
    if (!report.limit) {
        table.rows.push_back(unlisted_row(FigureKind::Share, "over_limit"));
        table.rows.push_back(unlisted_row(FigureKind::Share, "compliance"));
        table.rows.push_back(unlisted_row(FigureKind::Share, "bands[]"));
        return;
    }
    table.rows.push_back(group_row(FigureKind::Share, "over_limit", over_limit_label(report), "",
                                   report, [](const GroupFigures& group, std::size_t) {
                                       return measured_share(group.measured, group.over_limit);
                                   }));
    // Compliance is the rest of the measured vehicles, not a stored figure: with 120 measured and
    // 30 over the limit, 90 remain and the cell gives 75%. The subtraction is unsigned, so it
    // relies on the vehicles over the limit being among the measured ones.
    table.rows.push_back(group_row(
        FigureKind::Share, "compliance", compliance_label(report), "", report,
        [](const GroupFigures& group, std::size_t) {
            if (!group.over_limit) return FigureCell();
            return measured_share(group.measured, group.measured - group.over_limit->vehicles);
        }));
    // The group for all directions sets the number of band rows for every column. With no bands,
    // one placeholder keeps the key in the table.
    const std::size_t bands = report.group(ReportDirection::All).bands.size();
    if (bands == 0) table.rows.push_back(unlisted_row(FigureKind::Share, "bands[]"));
    for (std::size_t b = 0; b < bands; ++b) table.rows.push_back(band_row(report, b));
}

// Each group has its own peak, an index into the hours shared by all groups, or none. The columns
// may therefore name different hours, for instance 08:00 for all vehicles and 17:00 for one
// direction.
void busiest_hour_rows(FigureTable& table, const SurveyReport& report) {
    const HourlyVolume& hourly = report.hourly;
    table.rows.push_back(group_row(FigureKind::Moment, "", "Busiest clock hour", "", report,
                                   [&](const GroupFigures&, std::size_t g) {
                                       const auto& peak = hourly.peak[g];
                                       if (!peak) return FigureCell();
                                       const ClockHour& hour = hourly.hours[*peak];
                                       return FigureCell::moment({hour.date, hour.hour, 0});
                                   }));
    // Looks up the same peak as the row above, so the count belongs to the hour named there. It is
    // the group's own count in its own busiest hour, so the directions need not add up to the
    // column for all vehicles.
    table.rows.push_back(group_row(FigureKind::Count, "", "Vehicles in the busiest clock hour", "",
                                   report, [&](const GroupFigures&, std::size_t g) {
                                       const auto& peak = hourly.peak[g];
                                       if (!peak) return FigureCell();
                                       return FigureCell::count(hourly.hours[*peak].vehicles[g]);
                                   }));
}

std::string headway_bin_label(const HeadwayBin& bin) {
    // The open-ended bin must be handled first, because both later cases dereference `under`.
    if (!bin.under)
        return "Headway " + number_text(static_cast<double>(bin.at_least)) + " s or more";
    // `under` is not part of the bin. A bin from 5 to under 6 holds one whole second and reads "5
    // s"; one from 5 to under 10 prints 10 - 1 and reads "5 to 9 s".
    if (*bin.under == bin.at_least + 1)
        return "Headway " + number_text(static_cast<double>(bin.at_least)) + " s";
    return "Headway " + number_text(static_cast<double>(bin.at_least)) + " to " +
           number_text(static_cast<double>(*bin.under - 1)) + " s";
}

void headway_rows(FigureTable& table, const SurveyReport& report) {
    // A column without headways (unknown direction) is empty throughout.
    auto has = [](std::size_t g) { return report_directions[g] != ReportDirection::Unknown; };
    // Does the work of group_row for figures kept in report.headways instead of report.groups, and
    // passes no index on. `cell` is not called for the column of unknown direction.
    auto row = [&](FigureKind kind, std::string key, std::string label, auto cell) {
        FigureRow figure;
        figure.kind = kind;
        figure.key = std::move(key);
        figure.label = std::move(label);
        for (std::size_t g = 0; g < report_groups; ++g)
            figure.cells.push_back(has(g) ? cell(report.headways[g]) : FigureCell());
        return figure;
    };
    table.rows.push_back(row(FigureKind::Count, "headways.counted", "Vehicles with a headway",
                             [](const GroupHeadways& h) { return FigureCell::count(h.counted); }));
    // The counts in h.bins are matched to headway_bins by position, so both must keep the same
    // order and length.
    for (std::size_t b = 0; b < headway_bins.size(); ++b) {
        FigureRow bin =
            row(FigureKind::Count, "headways.bins[].vehicles", headway_bin_label(headway_bins[b]),
                [b](const GroupHeadways& h) { return FigureCell::count(h.bins[b]); });
        // The bins share one key, so their bounds go along as details. The bounds are signed and
        // are cast to an unsigned count, which holds only while none of them is negative.
        bin.details = {
            {"at_least", FigureCell::count(static_cast<std::size_t>(headway_bins[b].at_least))},
            {"under", cell_of(headway_bins[b].under, [](std::int64_t under) {
                 return FigureCell::count(static_cast<std::size_t>(under));
             })}};
        table.rows.push_back(std::move(bin));
    }
    // The share is of the vehicles that have a headway, not of all vehicles in the group.
    table.rows.push_back(
        row(FigureKind::Share, "headways.following_closely",
            "Following closely (headway under " +
                number_text(static_cast<double>(following_closely_under)) + " s)",
            [](const GroupHeadways& h) { return measured_share(h.counted, h.following_closely); }));
}

void free_flow_rows(FigureTable& table, const SurveyReport& report) {
    auto has = [](std::size_t g) { return report_directions[g] != ReportDirection::Unknown; };
    // As in headway_rows, but reading report.free_flowing and taking a unit. Its entries are
    // GroupFigures like the main groups, so of_speeds and measured_share work on them unchanged.
    auto row = [&](FigureKind kind, std::string key, std::string label, std::string unit,
                   auto cell) {
        FigureRow figure;
        figure.kind = kind;
        figure.key = std::move(key);
        figure.label = std::move(label);
        figure.unit = std::move(unit);
        for (std::size_t g = 0; g < report_groups; ++g)
            figure.cells.push_back(has(g) ? cell(report.free_flowing[g]) : FigureCell());
        return figure;
    };
    // Wraps a getter of speed figures into one of group figures. `get` is captured by value
    // because the returned lambda outlives this call; a reference would dangle.
    auto speeds = [](auto get) {
        return [get](const GroupFigures& group) { return of_speeds(group, get); };
    };
    // The threshold is a setting of the study period and not a result, so every column that has
    // headways shows the same number, even with no free-flowing vehicle in it.
    const std::int32_t at_least = report.period.free_flow_at_least;
    table.rows.push_back(row(FigureKind::Count, "free_flowing.headway_at_least",
                             "Headway from which a vehicle is free-flowing", "s",
                             [at_least](const GroupFigures&) {
                                 return FigureCell::count(static_cast<std::size_t>(at_least));
                             }));
    table.rows.push_back(
        row(FigureKind::Count, "free_flowing.vehicles", "Free-flowing vehicles", "",
            [](const GroupFigures& group) { return FigureCell::count(group.vehicles); }));
    table.rows.push_back(
        row(FigureKind::Decimal, "free_flowing.mean", "Free-flowing mean speed", report.unit,
            speeds([](const SpeedFigures& s) { return FigureCell::decimal(s.mean); })));
    // Positions 1 and 2 of the percentiles are labelled here as the 50th and the 85th by hand. A
    // change to the order of report_percentiles must be followed in this row and the next, or they
    // show the wrong figure under the right label.
    table.rows.push_back(row(
        FigureKind::Speed, "free_flowing.p50", "Free-flowing " + percentile_label(50), report.unit,
        speeds([](const SpeedFigures& s) { return FigureCell::speed(s.percentiles[1]); })));
    table.rows.push_back(
        row(FigureKind::Speed, "free_flowing.p85",
            "Free-flowing 85th percentile speed (operating speed)", report.unit,
            speeds([](const SpeedFigures& s) { return FigureCell::speed(s.percentiles[2]); })));
    if (!report.limit) {
        table.rows.push_back(unlisted_row(FigureKind::Share, "free_flowing.over_limit"));
        return;
    }
    // Measured against the free-flowing vehicles with a measured speed, so this share can differ
    // from the survey's own "over_limit".
    table.rows.push_back(row(FigureKind::Share, "free_flowing.over_limit",
                             "Free-flowing vehicles over the posted limit of " +
                                 number_text(*report.limit) + speed_unit_words(report),
                             "", [](const GroupFigures& group) {
                                 return measured_share(group.measured, group.over_limit);
                             }));
}

// The report gives only the unit and the limit; every figure comes from the hour. Keys are short
// here, "p50" where the survey's table has "percentiles.p50", so a lookup by key must know which
// table it reads.
FigureTable hour_figure_table(const SurveyReport& report, const ClockHour& hour) {
    auto row = [&](FigureKind kind, const char* key, std::string label, std::string unit,
                   auto cell) {
        FigureRow figure;
        figure.kind = kind;
        figure.key = key;
        figure.label = std::move(label);
        figure.unit = std::move(unit);
        // An hour keeps its vehicle counts apart from its speeds, so each cell function gets both
        // for the group and ignores the one it does not need.
        for (std::size_t g = 0; g < report_groups; ++g)
            figure.cells.push_back(cell(hour.speeds[g], hour.vehicles[g]));
        return figure;
    };
    FigureTable table;
    table.rows.push_back(
        row(FigureKind::Count, "vehicles", "Vehicles", "",
            [](const HourSpeeds&, std::size_t vehicles) { return FigureCell::count(vehicles); }));
    table.rows.push_back(
        row(FigureKind::Count, "measured", "Vehicles with a measured speed", "",
            [](const HourSpeeds& s, std::size_t) { return FigureCell::count(s.measured); }));
    // Mean, p50 and p85 are each optional in HourSpeeds, so an hour with vehicles but no measured
    // speed can still have its row of counts.
    table.rows.push_back(
        row(FigureKind::Decimal, "mean", "Mean speed", report.unit,
            [](const HourSpeeds& s, std::size_t) { return cell_of(s.mean, FigureCell::decimal); }));
    table.rows.push_back(
        row(FigureKind::Speed, "p50", percentile_label(50), report.unit,
            [](const HourSpeeds& s, std::size_t) { return cell_of(s.p50, FigureCell::speed); }));
    table.rows.push_back(
        row(FigureKind::Speed, "p85", percentile_label(85), report.unit,
            [](const HourSpeeds& s, std::size_t) { return cell_of(s.p85, FigureCell::speed); }));
    // Must stay ahead of the last row, whose label dereferences the limit. Either way the table
    // ends with one "over_limit" row, so its number of rows does not depend on the limit.
    if (!report.limit) {
        table.rows.push_back(unlisted_row(FigureKind::Share, "over_limit"));
        return table;
    }
    table.rows.push_back(row(
        FigureKind::Share, "over_limit", over_limit_label(report), "",
        [](const HourSpeeds& s, std::size_t) { return measured_share(s.measured, s.over_limit); }));
    return table;
}

FigureTable speed_figure_table(const SurveyReport& report) {
    FigureTable table;
    vehicle_rows(table, report);
    speed_rows(table, report);
    limit_rows(table, report);
    busiest_hour_rows(table, report);
    return table;
}

FigureTable headway_figure_table(const SurveyReport& report) {
    FigureTable table;
    headway_rows(table, report);
    return table;
}

FigureTable free_flow_figure_table(const SurveyReport& report) {
    FigureTable table;
    free_flow_rows(table, report);
    return table;
}

// Built from the same section functions as the separate tables, so a figure is the same in both. A
// row added to one of those sections arrives here by itself; a new table beside the three has to
// be appended here as well.
FigureTable survey_figure_table(const SurveyReport& report) {
    FigureTable table = speed_figure_table(report);
    headway_rows(table, report);
    free_flow_rows(table, report);
    return table;
}

}  // namespace quarvo

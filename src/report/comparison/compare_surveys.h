#pragma once

// Two stored surveys side by side, before against after: did the sign slow the traffic down? The
// differences (after minus before) of the mean speed, of p50 and p85, and of the share over the
// posted limit, each with its 95 % interval, for all vehicles and each direction, and the same of
// the free-flowing vehicles.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/database_location.h"
#include "report/survey/confidence_intervals.h"
#include "report/survey/report.h"
#include "report/survey/report_store.h"

namespace quarvo {

struct GroupComparison {
    ReportDirection direction = ReportDirection::All;
    // Speeds in one unit only; none with a note otherwise.
    std::optional<double> mean_difference;
    std::optional<Interval> mean_difference_ci95;
    // Of the nearest-rank percentiles, whole speeds as stored; each interval is of the speeds
    // driven, around the estimate it is built on (percentile_difference_interval), which is
    // given beside it.
    std::optional<double> p50_difference;
    std::optional<PercentileDifference> p50_estimate;
    std::optional<Interval> p50_difference_ci95;
    std::optional<double> p85_difference;
    std::optional<PercentileDifference> p85_estimate;
    std::optional<Interval> p85_difference_ci95;
    // In per cent points, each share against its own survey's limit.
    std::optional<double> over_limit_share_difference;
    std::optional<Interval> over_limit_share_difference_ci95;
};

struct SurveyComparison {
    SurveyReport before;
    SurveyReport after;
    bool same_unit = true;   // the same radar mode
    bool same_limit = true;  // the same posted limit, both readable
    std::array<GroupComparison, report_groups> groups;
    // The same of the free-flowing vehicles of each group (SurveyReport::free_flowing); none of
    // unknown direction, which has no headways.
    std::array<GroupComparison, report_groups> free_flowing;
    // What the figures mean, and why a difference is missing where one is.
    std::vector<std::string> notes;

    const GroupComparison& group(ReportDirection direction) const {
        return groups[static_cast<std::size_t>(direction)];
    }
    // "+ Northbound" where both surveys name the direction so; each name where they differ.
    std::string group_words(ReportDirection direction) const {
        return direction_words(
            direction, std::vector<DirectionNames>{before.direction_names, after.direction_names});
    }
};

SurveyComparison compare_surveys(SurveyReport before, SurveyReport after);

// Both batches read as load_survey_report reads one, side by side on connections of their own, in
// one snapshot of the database (read_side_by_side), both over the same study period.
Result<SurveyComparison, ReportFailure> load_comparison(const DatabaseLocation& location,
                                                        const std::string& before,
                                                        const std::string& after,
                                                        const StudyPeriod& period = {});

}  // namespace quarvo

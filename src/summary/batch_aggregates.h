#pragma once

// The aggregates the summary reads of a batch's Veh_Data rows, each one the value its statement
// gives (none where the engine gives null), from one of two places: the statements themselves,
// run over the stored rows, or the rows' tally (vehicle_tally.h), where the import has counted
// them. From the tally every count, the least and greatest speed and the largest offset are
// whole numbers worked out here; an average is the engine's own division of the speeds' sum by
// their count, which is how its average of whole numbers ends, so that it gives the same number
// to the last digit on either engine.

#include <QVariant>

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/vehicle_tally.h"

namespace quarvo {

// One bound of a condition on Speed: the parameter the statement binds, and the number the
// engine compares the speeds with.
struct SpeedBound {
    QVariant parameter;
    double value = 0;
    bool included = false;
};

// The speeds a count or an average takes: above a bound (or from it), up to one (included).
struct SpeedCondition {
    std::optional<SpeedBound> above;
    std::optional<SpeedBound> up_to;
};

using Aggregate = Result<std::optional<double>, DatabaseFailure>;

class BatchAggregates {
  public:
    virtual ~BatchAggregates() = default;
    // count("Speed") and avg("Speed") of the speeds the condition takes, the column named
    // `alias`.
    virtual Aggregate count_speeds(const char* alias, const SpeedCondition& where) = 0;
    virtual Aggregate average_speed(const char* alias, const SpeedCondition& where) = 0;
    virtual Aggregate least_speed() = 0;     // Minspeed
    virtual Aggregate greatest_speed() = 0;  // Maxspeed
    // count("Veh_Direction") of the rows whose direction is exactly `direction`.
    virtual Aggregate count_direction(const char* alias, const char* direction) = 0;
    virtual Aggregate largest_offset() = 0;  // Ttime
};

// The statements over the batch's rows, selected by its exact number.
std::unique_ptr<BatchAggregates> statement_aggregates(Connection& connection,
                                                      const std::string& batch);

// The tally of the batch's rows, which must be exact and outlive the aggregates.
std::unique_ptr<BatchAggregates> tally_aggregates(Connection& connection,
                                                  const VehicleTally& tally);

}  // namespace quarvo

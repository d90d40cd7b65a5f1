#include "summary/batch_aggregates.h"

#include <QString>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "database/query.h"
#include "database/record_set.h"
#include "dump/values.h"

namespace quarvo {
namespace {

QVariant whole_parameter(std::int64_t value) {
    return QVariant(static_cast<qlonglong>(value));
}

// The single value of a statement that yields one row, read as the summary has always read it:
// through a record set, its text as a number.
Aggregate single_value(Connection& connection, const QString& sql, const char* alias,
                       const std::vector<QVariant>& parameters) {
    auto records = open_dynaset(connection, sql, parameters);
    if (!records) return fail(std::move(records).error());
    std::optional<std::string> value;
    if (!records->Eof()) value = records->Fields(alias).Value;
    if (auto closed = records->Close(); !closed) return fail(std::move(closed).error());
    if (!value) return std::optional<double>();
    auto number = parse_number(*value);
    if (!number)
        return fail(
            connection.failure(DatabaseProblem::Other, std::string(alias) + " is not a number"));
    return std::optional<double>(*number);
}

class StatementAggregates : public BatchAggregates {
  public:
    StatementAggregates(Connection& connection, std::string batch)
        : connection_(connection), batch_(std::move(batch)) {}

    Aggregate count_speeds(const char* alias, const SpeedCondition& where) override {
        return over_speeds("count(\"Speed\")", alias, where);
    }
    Aggregate average_speed(const char* alias, const SpeedCondition& where) override {
        return over_speeds("avg(\"Speed\")", alias, where);
    }
    Aggregate least_speed() override { return aggregate("min(\"Speed\")", "Minspeed"); }
    Aggregate greatest_speed() override { return aggregate("max(\"Speed\")", "Maxspeed"); }
    Aggregate count_direction(const char* alias, const char* direction) override {
        return aggregate("count(\"Veh_Direction\")", alias, " AND \"Veh_Direction\" = ?",
                         {text_parameter(direction)});
    }
    Aggregate largest_offset() override { return aggregate("max(\"Offset\")", "Ttime"); }

  private:
    Aggregate over_speeds(const char* expression, const char* alias, const SpeedCondition& where) {
        QString condition;
        std::vector<QVariant> bounds;
        if (where.above) {
            condition += where.above->included ? QLatin1String(" AND \"Speed\" >= ?")
                                               : QLatin1String(" AND \"Speed\" > ?");
            bounds.push_back(where.above->parameter);
        }
        if (where.up_to) {
            condition += QLatin1String(" AND \"Speed\" <= ?");
            bounds.push_back(where.up_to->parameter);
        }
        return aggregate(expression, alias, condition, std::move(bounds));
    }

    // One aggregate over the batch's rows.
    Aggregate aggregate(const char* expression, const char* alias, const QString& condition = {},
                        std::vector<QVariant> bounds = {}) {
        std::vector<QVariant> parameters{text_parameter(batch_)};
        for (QVariant& bound : bounds) parameters.push_back(std::move(bound));
        const QString sql = QLatin1String("SELECT ") + QLatin1String(expression) +
                            QLatin1String(" AS ") + quoted(alias) +
                            QLatin1String(" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?") +
                            condition;
        return single_value(connection_, sql, alias, parameters);
    }

    Connection& connection_;
    std::string batch_;
};

bool takes(const SpeedCondition& where, double speed) {
    if (where.above &&
        (where.above->included ? speed < where.above->value : speed <= where.above->value))
        return false;
    return !where.up_to || speed <= where.up_to->value;
}

class TallyAggregates : public BatchAggregates {
  public:
    TallyAggregates(Connection& connection, const VehicleTally& tally)
        : connection_(connection), speeds_(tally.by_speed()), tally_(tally) {}

    Aggregate count_speeds(const char*, const SpeedCondition& where) override {
        return whole(taken(where).count);
    }

    Aggregate average_speed(const char* alias, const SpeedCondition& where) override {
        const Taken speeds = taken(where);
        if (speeds.count == 0) return std::optional<double>();
        // The engines' own averages end so: SQLite divides the sum, a real number that holds a
        // sum of whole numbers exactly, by the count; PostgreSQL divides the exact sum by the
        // count as decimals, to a scale of its choosing.
        const QString division =
            connection_.engine() == Engine::SQLite
                ? QLatin1String("SELECT CAST(? AS REAL) / ? AS ")
                : QLatin1String("SELECT CAST(? AS NUMERIC) / CAST(? AS NUMERIC) AS ");
        return single_value(connection_, division + quoted(alias), alias,
                            {whole_parameter(static_cast<std::int64_t>(speeds.sum)),
                             whole_parameter(static_cast<std::int64_t>(speeds.count))});
    }

    Aggregate least_speed() override {
        for (std::size_t speed = 0; speed < speeds_.size(); ++speed)
            if (speeds_[speed] > 0) return std::optional<double>(static_cast<double>(speed));
        return std::optional<double>();
    }

    Aggregate greatest_speed() override {
        for (std::size_t speed = speeds_.size(); speed-- > 0;)
            if (speeds_[speed] > 0) return std::optional<double>(static_cast<double>(speed));
        return std::optional<double>();
    }

    Aggregate count_direction(const char*, const char* direction) override {
        const std::string_view sign = direction;
        return whole(sign == "+"   ? tally_.approaching()
                     : sign == "-" ? tally_.receding()
                                   : tally_.unknown());
    }

    Aggregate largest_offset() override {
        const std::optional<std::int64_t> largest = tally_.largest_offset();
        if (!largest) return std::optional<double>();
        return std::optional<double>(static_cast<double>(*largest));
    }

  private:
    struct Taken {
        std::size_t count = 0;
        std::uint64_t sum = 0;  // at most 4095 times the count: exact in a double as well
    };

    Taken taken(const SpeedCondition& where) const {
        Taken result;
        for (std::size_t speed = 0; speed < speeds_.size(); ++speed) {
            if (speeds_[speed] == 0 || !takes(where, static_cast<double>(speed))) continue;
            result.count += speeds_[speed];
            result.sum += speed * speeds_[speed];
        }
        return result;
    }

    static Aggregate whole(std::size_t count) {
        return std::optional<double>(static_cast<double>(count));
    }

    Connection& connection_;
    std::span<const std::size_t> speeds_;
    const VehicleTally& tally_;
};

}  // namespace

std::unique_ptr<BatchAggregates> statement_aggregates(Connection& connection,
                                                      const std::string& batch) {
    return std::make_unique<StatementAggregates>(connection, batch);
}

std::unique_ptr<BatchAggregates> tally_aggregates(Connection& connection,
                                                  const VehicleTally& tally) {
    return std::make_unique<TallyAggregates>(connection, tally);
}

}  // namespace quarvo

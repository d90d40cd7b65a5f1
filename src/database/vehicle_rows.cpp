#include "database/vehicle_rows.h"

#include <QStringList>
#include <QVariant>

#include <limits>
#include <vector>

#include "database/query.h"
#include "database/schema.h"
#include "database/statement.h"
#include "database/vehicle_row_sinks.h"

namespace quarvo {
namespace {

// A few thousand rows a statement: few round trips, and within the parameters every engine takes.
constexpr std::size_t rows_per_statement = 1000;
// SQLite's rows are held only to keep a group unwritten until it is complete.
constexpr std::size_t sqlite_rows_per_group = 4096;

QString insert_of(std::size_t rows) {
    QStringList columns;
    QStringList places;
    for (const char* field : veh_data_fields) {
        columns << quoted(field);
        places << QStringLiteral("?");
    }
    const QString row = QLatin1Char('(') + places.join(QLatin1String(", ")) + QLatin1Char(')');
    QStringList all_rows;
    for (std::size_t r = 0; r < rows; ++r) all_rows << row;
    return QLatin1String("INSERT INTO \"Veh_Data\" (") + columns.join(QLatin1String(", ")) +
           QLatin1String(") VALUES ") + all_rows.join(QLatin1String(", "));
}

class StatementSink : public RowSink {
  public:
    StatementSink(Connection& connection, std::size_t rows_per_group)
        : connection_(connection), rows_per_group_(rows_per_group) {
        values_.reserve(rows_per_group_ * veh_data_fields.size());
    }

    Result<Done, DatabaseFailure> add(const VehicleRow& row) override {
        for (const std::optional<std::string_view>& value : row)
            values_.push_back(value ? text_parameter(*value)
                                    : QVariant(QMetaType::fromType<QString>()));
        return Done{};
    }

    Result<Done, DatabaseFailure> end_group() override {
        const std::size_t rows = values_.size() / veh_data_fields.size();
        if (rows == 0) return Done{};
        auto insert = statement(rows);
        if (!insert) {
            values_.clear();
            return fail(std::move(insert).error());
        }
        for (std::size_t i = 0; i < values_.size(); ++i)
            (*insert)->bind(static_cast<int>(i), values_[i]);
        values_.clear();
        if (!(*insert)->exec()) return fail(connection_.failure((*insert)->error()));
        return Done{};
    }

  private:
    Result<Statement*, DatabaseFailure> statement(std::size_t rows) {
        // Every group but the import's last is full, so its statement is prepared once.
        std::unique_ptr<Statement>& held = rows == rows_per_group_ ? full_group_ : last_group_;
        if (held && rows == rows_per_group_) return held.get();
        held = std::make_unique<Statement>(connection_);
        if (!held->prepare(insert_of(rows))) return fail(connection_.failure(held->error()));
        return held.get();
    }

    Connection& connection_;
    std::size_t rows_per_group_;
    std::vector<QVariant> values_;
    std::unique_ptr<Statement> full_group_;
    std::unique_ptr<Statement> last_group_;
};

}  // namespace

std::unique_ptr<RowSink> statement_sink(Connection& connection, std::size_t rows_per_group) {
    return std::make_unique<StatementSink>(connection, rows_per_group);
}

VehicleRowWriter::VehicleRowWriter(Connection& connection, std::size_t rows_per_group,
                                   RowPath path) {
    std::size_t own_group = rows_per_statement;
    if (path == RowPath::Fastest && connection.engine() == Engine::SQLite) {
        sink_ = sqlite_sink(connection);
        own_group = sqlite_rows_per_group;
    } else if (path == RowPath::Fastest) {
        sink_ = copy_sink(connection);
        own_group = std::numeric_limits<std::size_t>::max();
    }
    if (sink_)
        path_ = RowPath::Fastest;
    else
        own_group = rows_per_statement;
    rows_per_group_ = rows_per_group > 0 ? rows_per_group : own_group;
    if (!sink_) sink_ = statement_sink(connection, rows_per_group_);
}

VehicleRowWriter::~VehicleRowWriter() = default;

Result<Done, DatabaseFailure> VehicleRowWriter::add(const VehicleRow& row) {
    if (auto added = sink_->add(row); !added) {
        in_group_ = 0;
        return added;
    }
    if (++in_group_ == rows_per_group_) return end_group();
    return Done{};
}

Result<Done, DatabaseFailure> VehicleRowWriter::finish() {
    if (in_group_ == 0) return Done{};
    return end_group();
}

Result<Done, DatabaseFailure> VehicleRowWriter::end_group() {
    const std::size_t rows = in_group_;
    in_group_ = 0;
    if (auto ended = sink_->end_group(); !ended) return ended;
    written_ += rows;
    return Done{};
}

}  // namespace quarvo

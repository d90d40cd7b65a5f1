#include "database/vehicle_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

#include "database/query.h"
#include "database/schema.h"

namespace quarvo {
namespace {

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

}  // namespace

VehicleRowWriter::VehicleRowWriter(Connection& connection, std::size_t rows_per_statement)
    : connection_(connection), rows_per_statement_(std::max<std::size_t>(rows_per_statement, 1)) {
    values_.reserve(rows_per_statement_ * veh_data_fields.size());
}

VehicleRowWriter::~VehicleRowWriter() = default;

Result<QSqlQuery*, DatabaseFailure> VehicleRowWriter::statement(std::size_t rows) {
    // Every group but the import's last is full, so its statement is prepared once.
    std::unique_ptr<QSqlQuery>& held = rows == rows_per_statement_ ? full_group_ : last_group_;
    if (held && rows == rows_per_statement_) return held.get();
    held = std::make_unique<QSqlQuery>(connection_.database());
    if (!held->prepare(insert_of(rows))) return fail(connection_.failure(held->lastError()));
    return held.get();
}

Result<Done, DatabaseFailure> VehicleRowWriter::add(const VehicleRow& row) {
    for (const std::optional<std::string_view>& value : row)
        values_.push_back(value ? text_parameter(*value)
                                : QVariant(QMetaType::fromType<QString>()));
    if (values_.size() == rows_per_statement_ * veh_data_fields.size()) return send();
    return Done{};
}

Result<Done, DatabaseFailure> VehicleRowWriter::finish() {
    if (values_.empty()) return Done{};
    return send();
}

Result<Done, DatabaseFailure> VehicleRowWriter::send() {
    const std::size_t rows = values_.size() / veh_data_fields.size();
    auto insert = statement(rows);
    if (!insert) {
        values_.clear();
        return fail(std::move(insert).error());
    }
    for (std::size_t i = 0; i < values_.size(); ++i)
        (*insert)->bindValue(static_cast<int>(i), values_[i]);
    values_.clear();
    if (!(*insert)->exec()) return fail(connection_.failure((*insert)->lastError()));
    written_ += rows;
    return Done{};
}

}  // namespace quarvo

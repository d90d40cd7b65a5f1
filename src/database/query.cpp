#include "database/query.h"

#include <QSqlRecord>

#include <utility>

#include "database/statement.h"
#include "dump/values.h"
#include "text/latin1_text.h"

namespace quarvo {

QVariant text_parameter(std::string_view latin1) {
    return from_latin1(latin1);
}

std::optional<std::string> stored_text(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return std::to_string(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return std::to_string(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return number_text(value.toDouble());
        default:
            return to_latin1(value.toString());
    }
}

Query::Query(Connection& connection, std::unique_ptr<Statement> query)
    : connection_(&connection), query_(std::move(query)) {}

Query::Query(Query&& other) noexcept
    : connection_(other.connection_),
      query_(std::move(other.query_)),
      failure_(std::move(other.failure_)) {}

Query::~Query() = default;

Result<Query, DatabaseFailure> Query::run(Connection& connection, const QString& select,
                                          const std::vector<QVariant>& parameters) {
    auto query = std::make_unique<Statement>(connection);
    query->set_forward_only();
    if (!query->prepare(select)) return fail(connection.failure(query->error()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        query->bind(static_cast<int>(i), parameters[i]);
    if (!query->exec()) return fail(connection.failure(query->error()));
    return Query(connection, std::move(query));
}

Query::Column Query::column(std::string_view name) {
    const int index = query_ ? query_->record().indexOf(from_latin1(name)) : -1;
    if (index < 0 && !failure_)
        failure_ = connection_->failure(DatabaseProblem::MissingSchema,
                                        "the field \"" + std::string(name) + "\"");
    return Column{index};
}

bool Query::next() {
    if (!query_ || failure_) return false;
    if (query_->next()) return true;
    if (query_->error().isValid()) failure_ = connection_->failure(query_->error());
    return false;
}

std::optional<std::string> Query::text(Column column) const {
    if (column.index < 0) return std::nullopt;
    return stored_text(query_->value(column.index));
}

std::optional<QByteArray> Query::bytes(Column column) const {
    if (column.index < 0) return std::nullopt;
    const QVariant value = query_->value(column.index);
    if (value.isNull()) return std::nullopt;
    return value.toByteArray();
}

Result<Done, DatabaseFailure> Query::finish() {
    query_.reset();
    if (failure_) return fail(*failure_);
    return Done{};
}

Result<bool, DatabaseFailure> batch_has_rows(Connection& connection, const QString& table,
                                             const std::string& batch) {
    auto rows = Query::run(connection,
                           QLatin1String("SELECT count(*) AS \"n\" FROM ") + quoted(table) +
                               QLatin1String(" WHERE \"Batch_Number\" = ?"),
                           {text_parameter(batch)});
    if (!rows) return fail(std::move(rows).error());
    const Query::Column n = rows->column("n");
    const bool found = rows->next() && rows->text(n).value_or("0") != "0";
    if (auto read = rows->finish(); !read) return fail(std::move(read).error());
    return found;
}

}  // namespace quarvo

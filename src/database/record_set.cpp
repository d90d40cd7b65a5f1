#include "database/record_set.h"

#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "database/schema.h"
#include "database/statement.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

QVariant parameter_of(const std::optional<std::string>& value) {
    if (!value) return QVariant(QMetaType::fromType<QString>());
    return text_parameter(*value);
}

std::string name_of(const QString& name) {
    return to_latin1(name);
}

}  // namespace

RecordSet::RecordSet(Connection& connection, QString table, QString select,
                     std::vector<QVariant> parameters)
    : connection_(&connection),
      table_(std::move(table)),
      select_(std::move(select)),
      parameters_(std::move(parameters)) {}

RecordSet::RecordSet(RecordSet&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      table_(std::move(other.table_)),
      select_(std::move(other.select_)),
      parameters_(std::move(other.parameters_)),
      cursor_(std::move(other.cursor_)),
      started_(other.started_),
      has_current_(std::exchange(other.has_current_, false)),
      walk_ended_(other.walk_ended_),
      fields_(std::move(other.fields_)),
      current_(std::move(other.current_)),
      key_(std::move(other.key_)),
      writing_(std::exchange(other.writing_, Writing::None)),
      failure_(std::move(other.failure_)) {}

RecordSet::~RecordSet() = default;

std::string RecordSet::table_words() const {
    if (table_.isEmpty()) return "the query";
    return "the table " + name_of(quoted(table_));
}

void RecordSet::start() {
    if (started_ || connection_ == nullptr) return;
    started_ = true;
    cursor_ = std::make_unique<Statement>(*connection_);
    cursor_->set_forward_only();
    // PostgreSQL's numeric holds every number exactly; read as a double, a whole number beyond
    // 2^53 would come back other than SQLite gives it, so it is read as its text.
    cursor_->read_numbers_exactly();
    if (!cursor_->prepare(select_)) {
        failure_ = connection_->failure(cursor_->error());
        cursor_.reset();
        return;
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        cursor_->bind(static_cast<int>(i), parameters_[i]);
    if (!cursor_->exec()) {
        failure_ = connection_->failure(cursor_->error());
        cursor_.reset();
        return;
    }
    if (fields_.empty()) {
        const QSqlRecord record = cursor_->record();
        for (int i = 0; i < record.count(); ++i)
            fields_.push_back({name_of(record.fieldName(i)), {}});
    }
    fetch();
}

void RecordSet::fetch() {
    has_current_ = false;
    if (!cursor_) return;
    if (!cursor_->next()) {
        if (cursor_->error().isValid()) failure_ = connection_->failure(cursor_->error());
        cursor_.reset();
        return;
    }
    // A table's select carries the row's key in front of its fields.
    const int first = table_.isEmpty() ? 0 : 1;
    key_ = first == 1 ? cursor_->value(0) : QVariant();
    current_.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        current_[i] = stored_text(cursor_->value(static_cast<int>(i) + first));
        fields_[i].Value = current_[i];
    }
    has_current_ = true;
}

void RecordSet::end_walk() {
    // Finishing the read lets other programs write; on SQLite an open read would also turn our
    // own next write into a lock conflict.
    if (started_) walk_ended_ = true;
    cursor_.reset();
}

bool RecordSet::Eof() {
    start();
    return !has_current_;
}

void RecordSet::MoveNext() {
    if (writing_ != Writing::None) {
        writing_ = Writing::None;
        restore_current();
    }
    start();
    if (walk_ended_) {
        has_current_ = false;
        return;
    }
    if (has_current_) fetch();
}

Field& RecordSet::Fields(std::string_view name) {
    if (writing_ == Writing::None) start();
    for (Field& field : fields_)
        if (same_name(field.name, name)) return field;
    if (!failure_)
        failure_ = connection_
                       ? connection_->failure(
                             DatabaseProblem::MissingSchema,
                             "the field \"" + std::string(name) + "\" in " + table_words())
                       : DatabaseFailure{DatabaseProblem::MissingSchema, {}, std::string(name)};
    unknown_ = Field{std::string(name), {}};
    return unknown_;
}

void RecordSet::AddNew() {
    end_walk();
    for (Field& field : fields_) field.Value.reset();
    writing_ = Writing::New;
}

Result<Done, DatabaseFailure> RecordSet::Edit() {
    if (connection_ == nullptr)
        return fail(DatabaseFailure{DatabaseProblem::Other, {}, "the record set is closed"});
    if (table_.isEmpty())
        return fail(connection_->failure(DatabaseProblem::Other, "a query cannot be changed"));
    start();
    if (failure_) return fail(*failure_);
    if (!has_current_) return fail(connection_->failure(DatabaseProblem::NoRow, table_words()));
    end_walk();
    writing_ = Writing::Edit;
    return Done{};
}

void RecordSet::restore_current() {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i].Value = has_current_ && i < current_.size() ? current_[i] : std::nullopt;
}

Result<Done, DatabaseFailure> RecordSet::Update() {
    if (connection_ == nullptr)
        return fail(DatabaseFailure{DatabaseProblem::Other, {}, "the record set is closed"});
    if (failure_) return fail(*failure_);
    const Writing writing = std::exchange(writing_, Writing::None);
    Result<Done, DatabaseFailure> stored = Done{};
    if (writing == Writing::New)
        stored = insert_now();
    else if (writing == Writing::Edit)
        stored = update_now();
    else
        return fail(connection_->failure(DatabaseProblem::Other, "no row is being written"));
    restore_current();
    return stored;
}

Result<Done, DatabaseFailure> RecordSet::insert_now() {
    // The fields without a value are left out, so the table's own defaults apply to them.
    QStringList columns;
    QStringList places;
    std::vector<QVariant> values;
    for (const Field& field : fields_) {
        if (!field.Value) continue;
        columns << quoted(from_latin1(field.name));
        places << QStringLiteral("?");
        values.push_back(text_parameter(*field.Value));
    }
    QString sql = QLatin1String("INSERT INTO ") + quoted(table_);
    if (columns.isEmpty())
        sql += QLatin1String(" DEFAULT VALUES");
    else
        sql += QLatin1String(" (") + columns.join(QLatin1String(", ")) +
               QLatin1String(") VALUES (") + places.join(QLatin1String(", ")) + QLatin1Char(')');
    Statement statement(*connection_);
    if (!statement.prepare(sql)) return fail(connection_->failure(statement.error()));
    for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i), values[i]);
    if (!statement.exec()) return fail(connection_->failure(statement.error()));
    return Done{};
}

Result<Done, DatabaseFailure> RecordSet::update_now() {
    QString assignments;
    std::vector<QVariant> values;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i < current_.size() && fields_[i].Value == current_[i]) continue;
        if (!assignments.isEmpty()) assignments += QLatin1String(", ");
        assignments += quoted(from_latin1(fields_[i].name)) + QLatin1String(" = ?");
        values.push_back(parameter_of(fields_[i].Value));
    }
    if (values.empty()) return Done{};
    Statement statement(*connection_);
    const QString sql = QLatin1String("UPDATE ") + quoted(table_) + QLatin1String(" SET ") +
                        assignments + QLatin1String(" WHERE ") + connection_->row_key() +
                        QLatin1String(" = ?");
    if (!statement.prepare(sql)) return fail(connection_->failure(statement.error()));
    for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i), values[i]);
    statement.bind(static_cast<int>(values.size()), key_);
    if (!statement.exec()) return fail(connection_->failure(statement.error()));
    if (statement.rows_affected() == 0)
        return fail(connection_->failure(DatabaseProblem::RowChanged,
                                         "the row of " + table_words() + " being changed"));
    for (std::size_t i = 0; i < fields_.size(); ++i) current_[i] = fields_[i].Value;
    return Done{};
}

Result<Done, DatabaseFailure> RecordSet::Close() {
    if (connection_ == nullptr) return Done{};
    Result<Done, DatabaseFailure> closed = Done{};
    if (failure_) closed = fail(*failure_);
    cursor_.reset();
    connection_ = nullptr;
    return closed;
}

Result<RecordSet, DatabaseFailure> open_dynaset(Connection& connection, const QString& select,
                                                const std::vector<QVariant>& parameters) {
    RecordSet records(connection, {}, select, parameters);
    records.start();
    if (records.failure_) return fail(*records.failure_);
    return records;
}

Result<RecordSet, DatabaseFailure> open_table(Connection& connection, const QString& table) {
    // The field names come from a select of no rows, so opening a table of a million rows
    // reads none of them.
    Statement names(connection);
    if (!names.exec(QLatin1String("SELECT * FROM ") + quoted(table) + QLatin1String(" LIMIT 0")))
        return fail(connection.failure(names.error()));
    const QSqlRecord record = names.record();
    // Walked in the order the rows were stored, so that its first row is the one stored first.
    QString order = connection.row_key();
    if (connection.engine() == Engine::PostgreSQL)
        order = record.contains(QLatin1String(insertion_order_field))
                    ? quoted(insertion_order_field)
                    : QString();
    QString select = QLatin1String("SELECT ") + connection.row_key() + QLatin1String(", * FROM ") +
                     quoted(table);
    if (!order.isEmpty()) select += QLatin1String(" ORDER BY ") + order;
    RecordSet records(connection, table, select, {});
    for (int i = 0; i < record.count(); ++i)
        records.fields_.push_back({name_of(record.fieldName(i)), {}});
    return records;
}

}  // namespace quarvo

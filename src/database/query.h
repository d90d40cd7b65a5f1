#pragma once

// Reads that are not one of the system's record-set flows (reports, lists, checks): a prepared
// select with bound parameters, walked forward once, each value read by the name of its column.
// Texts are Latin-1 std::strings, one byte a character, as in the record sets.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

class Statement;

// A query parameter holding a Latin-1 text; the engine converts it to the column's type.
QVariant text_parameter(std::string_view latin1);

// A stored value as text: numbers as the engine holds them in plain decimal, none for null.
std::optional<std::string> stored_text(const QVariant& value);

// Whether `table` holds a row of the batch, by its exact number.
Result<bool, DatabaseFailure> batch_has_rows(Connection& connection, const QString& table,
                                             const std::string& batch);

class Query {
  public:
    // A column of the select, found once by its name and then read on every row.
    struct Column {
        int index = -1;
    };

    // Prepares and runs `select`, binding `parameters` to its placeholders in order.
    static Result<Query, DatabaseFailure> run(Connection& connection, const QString& select,
                                              const std::vector<QVariant>& parameters = {});

    Query(Query&& other) noexcept;
    Query& operator=(Query&&) = delete;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query();

    // The column of that name; a name the select does not have makes finish() fail naming it.
    Column column(std::string_view name);
    // Moves to the next row; false after the last one, or on a failure that finish() reports.
    bool next();
    std::optional<std::string> text(Column column) const;
    // A BLOB or bytea value as its bytes; none for null.
    std::optional<QByteArray> bytes(Column column) const;
    // Ends the read: the failure met on the way, if any.
    Result<Done, DatabaseFailure> finish();

  private:
    Query(Connection& connection, std::unique_ptr<Statement> query);

    Connection* connection_;
    std::unique_ptr<Statement> query_;
    std::optional<DatabaseFailure> failure_;
};

}  // namespace quarvo

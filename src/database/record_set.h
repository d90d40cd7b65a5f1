#pragma once

// The record sets of the survey database, with the engine operations the system relies on: a
// dynaset over a select (CreateDynaset), a table open for adding and editing (OpenRecordset),
// walking them (Eof, MoveNext), reading and setting fields (Fields(...).Value), AddNew, Edit,
// Update and Close. Every statement is a prepared one (statement.h); every outside value is a bound
// parameter. Texts are Latin-1 std::strings, one byte a character.

#include <QString>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/query.h"

namespace quarvo {

class Statement;

struct Field {
    std::string name;
    // No value: the field is null.
    std::optional<std::string> Value;
};

class RecordSet {
  public:
    RecordSet(RecordSet&& other) noexcept;
    RecordSet& operator=(RecordSet&&) = delete;
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;
    ~RecordSet();

    // No current row: the walk has passed the last one (EOF; the name is taken by <cstdio>).
    bool Eof();
    void MoveNext();

    // A field of the current row, or of the row being written after AddNew or Edit. Names match
    // whatever their case. An unknown name gives an empty field, and the next Update or Close
    // fails naming it.
    Field& Fields(std::string_view name);
    const std::vector<Field>& fields() const { return fields_; }

    // A new empty row becomes the row being written. The walk ends here: this system never walks
    // on after writing, and a finished read lets other programs write meanwhile.
    void AddNew();
    // The current row becomes the row being written; fails when there is none.
    Result<Done, DatabaseFailure> Edit();
    // Stores the row being written: a new row is inserted, an edited row updated.
    Result<Done, DatabaseFailure> Update();
    // Closes. Reports a failure met while walking or naming a field.
    Result<Done, DatabaseFailure> Close();

  private:
    friend Result<RecordSet, DatabaseFailure> open_dynaset(Connection&, const QString&,
                                                           const std::vector<QVariant>&);
    friend Result<RecordSet, DatabaseFailure> open_table(Connection&, const QString&);

    enum class Writing { None, New, Edit };

    RecordSet(Connection& connection, QString table, QString select,
              std::vector<QVariant> parameters);

    void start();
    void fetch();
    void end_walk();
    Result<Done, DatabaseFailure> insert_now();
    Result<Done, DatabaseFailure> update_now();
    void restore_current();
    std::string table_words() const;

    Connection* connection_ = nullptr;
    QString table_;  // empty for a dynaset, which is read only
    QString select_;
    std::vector<QVariant> parameters_;
    std::unique_ptr<Statement> cursor_;
    bool started_ = false;
    bool has_current_ = false;
    bool walk_ended_ = false;
    std::vector<Field> fields_;
    std::vector<std::optional<std::string>> current_;  // the current row's stored values
    QVariant key_;                                     // the current row's place in its table
    Writing writing_ = Writing::None;
    std::optional<DatabaseFailure> failure_;
    Field unknown_;
};

// CreateDynaset: a read-only record set on the result of a select, on its first row.
Result<RecordSet, DatabaseFailure> open_dynaset(Connection& connection, const QString& select,
                                                const std::vector<QVariant>& parameters = {});

// OpenRecordset on "select * from" a table: all its rows, open for adding and editing. Rows are
// read only when the record set is walked, so adding to a large table reads nothing.
Result<RecordSet, DatabaseFailure> open_table(Connection& connection, const QString& table);

}  // namespace quarvo

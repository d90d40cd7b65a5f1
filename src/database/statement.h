#pragma once

// One statement on a connection: Qt's QSqlQuery, with every call of it that may wait on a
// PostgreSQL server (preparing, running, reading the next row, the description of the columns,
// and its end, where the driver frees it on the server) bounded by the connection's stall time
// (stall_watch.h). Once the connection is lost, a statement no longer calls the driver, which
// would only repeat on standard error what the failure already says.

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace quarvo {

class Connection;

class Statement {
  public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // A select read once, from its first row to its last, a row at a time.
    void set_forward_only();
    // Numbers come as their exact text rather than as doubles.
    void read_numbers_exactly();

    // The statement goes to the engine when it is first run: one without outside values as it is,
    // which on a server is one round trip where a prepared one takes three (PREPARE, EXECUTE and,
    // when it goes, DEALLOCATE); one with values prepared, and run again as prepared.
    bool prepare(const QString& statement);
    void bind(int place, const QVariant& value);
    void add_bind(const QVariant& value);
    bool exec();
    bool exec(const QString& statement);
    bool next();
    // Ends a read before its last row.
    void finish();

    QVariant value(int index) const { return query_->value(index); }
    QSqlRecord record();
    QSqlError error() const;
    int rows_affected() const { return query_->numRowsAffected(); }

  private:
    // False, with the error kept, when the connection has gone.
    bool usable();

    Connection& connection_;
    std::optional<QSqlQuery> query_;  // gone only at the end, while the wait is bounded
    QSqlError gone_;
    // Until it is prepared: the statement and the values bound so far, by place.
    std::optional<QString> pending_;
    std::vector<QVariant> values_;
};

}  // namespace quarvo

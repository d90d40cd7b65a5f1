#pragma once

// Every row of a batch in every table of a survey database that holds batches (a field
// "Batch_Number"), each field by its name as a text that reads alike on SQLite and PostgreSQL
// (a number as the number it is, bytes as their hexadecimal digits), for comparing two databases
// field by field. The tables come from the database's own catalogue, not from the tables the
// system knows, so that a table a copy leaves out shows. Left out: Radar, which belongs to no
// survey, the server's record of the transactions that stored each survey, and the digests
// kept of each survey, which each database works out for itself.

#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "database/catalog.h"
#include "tests/database/database_test_support.h"

namespace quarvo::testing_support {

inline bool numeric_type(int type) {
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong || type == QMetaType::Double;
}

inline std::string field_text(const QVariant& value, const QSqlField& field) {
    if (value.isNull()) return "null";
    if (value.typeId() == QMetaType::QByteArray)
        return "x" + value.toByteArray().toHex().toStdString();
    if (numeric_type(value.typeId()) || numeric_type(field.metaType().id())) {
        bool number = false;
        const double read = value.toString().toDouble(&number);
        if (number) {
            if (read == std::trunc(read) && std::fabs(read) < 1e15)
                return std::to_string(static_cast<long long>(read));
            return QString::number(read, 'g', 17).toStdString();
        }
    }
    return "'" + value.toString().toStdString() + "'";
}

using BatchRows = std::map<std::string, std::vector<std::string>>;

// The rows of each table, by table name; the vehicle rows in record order (by Offset, then as
// stored), every other table's sorted.
inline BatchRows batch_rows_text(const DatabaseLocation& location, const std::string& batch) {
    auto opened = Connection::open(location);
    EXPECT_TRUE(opened.ok()) << opened.error().message();
    BatchRows rows;
    if (!opened) return rows;
    Connection& connection = *opened;
    auto tables = table_names(connection);
    EXPECT_TRUE(tables.ok());
    if (!tables) return rows;
    for (const QString& table : *tables) {
        const std::string name = table.toStdString();
        if (name == "Radar" || name == "Survey_Transactions" || name == "Survey_Digests" ||
            name == "Bench_Made")
            continue;
        auto fields = field_names(connection, name.c_str());
        if (!fields || !fields->contains(QStringLiteral("Batch_Number"))) continue;
        const bool vehicles = name == "Veh_Data";
        QSqlQuery query(connection.database());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        query.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE \"Batch_Number\" = ?%2")
                          .arg(table, vehicles ? QStringLiteral(" ORDER BY \"Offset\" IS NULL, "
                                                                "\"Offset\", ") +
                                                     connection.row_key()
                                               : QString()));
        query.addBindValue(QString::fromLatin1(batch.c_str()));
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        std::vector<std::string>& table_rows = rows[name];
        while (query.next()) {
            const QSqlRecord record = query.record();
            std::vector<std::string> named;
            for (int i = 0; i < record.count(); ++i)
                named.push_back(record.fieldName(i).toStdString() + "=" +
                                field_text(query.value(i), record.field(i)));
            std::sort(named.begin(), named.end());
            std::string row;
            for (const std::string& field : named) row += field + " | ";
            table_rows.push_back(row);
        }
        if (!vehicles) std::sort(table_rows.begin(), table_rows.end());
    }
    return rows;
}

inline BatchRows batch_rows_text(const TestDatabase& db, const std::string& batch) {
    return batch_rows_text(db.location(), batch);
}

// How many rows of the batch the tables hold, all told.
inline std::size_t batch_row_count(const BatchRows& rows) {
    std::size_t count = 0;
    for (const auto& [table, table_rows] : rows) count += table_rows.size();
    return count;
}

}  // namespace quarvo::testing_support

#pragma once

// The parts of the schema in which a database made by an earlier version differs from a new one,
// and the upgrade that brings an older database up to date in place, so that every data folder
// and server keeps working. Each upgrade is best effort: a database that this user may not change
// is used as it is, and still serves.

#include <QString>
#include <QStringList>

#include "database/connection.h"
#include "database/database_location.h"

namespace quarvo {

// Offset and Speed are numbers: PostgreSQL's numeric refuses a text, and SQLite is made to refuse
// one too, since its NUMERIC affinity would otherwise keep the text as it came.
QString number_column(Engine engine, const char* field);

// The indexes by which the reads of one batch find its rows, beside Header's unique one: the one
// index of Veh_Data, and Summary's.
QStringList batch_index_statements();

// PostgreSQL: the column that numbers the Radar rows as they are stored.
QString insertion_order_column();

// Run by ensure_schema once the four tables are there.
void upgrade_schema(Connection& connection);

}  // namespace quarvo

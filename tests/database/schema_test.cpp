#include "database/schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "database/catalog.h"
#include "database/record_set.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

class Schema : public EngineTest {};

TEST_P(Schema, TheFirstStartCreatesEveryTableAndFieldAndOneRadarRow) {
    TestDatabase& db = prepared();
    if (GetParam() == Engine::SQLite) {
        EXPECT_TRUE(QFileInfo(db.data_dir() + "/quarvo.db").isFile());
        EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
    }
    Connection connection = db.connect();
    for (const TableSchema& table : survey_tables) {
        auto records = open_table(connection, QString::fromLatin1(table.name));
        ASSERT_TRUE(records.ok()) << records.error().message();
        std::vector<std::string> names;
        for (const Field& field : records->fields()) names.push_back(field.name);
        std::vector<std::string> expected(table.fields.begin(), table.fields.end());
        // PostgreSQL numbers the Radar rows as they are stored.
        if (GetParam() == Engine::PostgreSQL && std::string(table.name) == "Radar")
            expected.push_back(insertion_order_field);
        EXPECT_EQ(names, expected) << table.name;
    }
    EXPECT_EQ(db.rows("SELECT \"Radar_Mode\" FROM \"Radar\""),
              std::vector<TestDatabase::Row>{{"MPH"}});
}

TEST_P(Schema, ALaterStartUsesTheDatabaseAsItIs) {
    TestDatabase& db = prepared();
    db.execute("UPDATE \"Radar\" SET \"Radar_Mode\" = 'KPH'");
    db.execute("INSERT INTO \"Summary\" (\"Batch_Number\") VALUES ('060901-A')");
    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(db.rows("SELECT \"Radar_Mode\" FROM \"Radar\""),
              std::vector<TestDatabase::Row>{{"KPH"}});
    EXPECT_EQ(db.count("Summary"), 1);
}

TEST(SchemaOnPostgreSQL, ARadarTableWithoutItsRowOrderGetsItInTheOrderItsRowsAreHeld) {
    if (const std::string why = testing_support::postgres_left_out(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(testing_support::postgres_unavailable(), "");
    TestDatabase db(Engine::PostgreSQL);
    ASSERT_TRUE(prepare_database(db.location()).ok());
    // A database made before Radar counted its rows, with a second row and an extra column.
    db.execute("ALTER TABLE \"Radar\" DROP COLUMN \"Row_Order\"");
    db.execute("ALTER TABLE \"Radar\" ADD COLUMN \"Note\" TEXT");
    db.execute("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES ('KPH')");
    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(db.rows("SELECT \"Radar_Mode\" FROM \"Radar\" ORDER BY \"Row_Order\""),
              (std::vector<TestDatabase::Row>{{"MPH"}, {"KPH"}}));
    // A row stored later comes after them.
    db.execute("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES ('third')");
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\" ORDER BY \"Row_Order\" DESC "
                       "LIMIT 1"),
              "third");
}

TEST_P(Schema, ADatabaseLackingPartsNamesAllThatIsMissing) {
    TestDatabase& db = this->db();
    if (GetParam() == Engine::SQLite) {
        ASSERT_TRUE(QDir().mkpath(db.data_dir()));
    }
    {
        auto connection = Connection::open(db.location(), /*create=*/true);
        ASSERT_TRUE(connection.ok()) << connection.error().message();
        for (const char* statement :
             {"CREATE TABLE \"Header\" (\"Batch_Number\" TEXT, \"Location_Code\" TEXT, "
              "\"Location\" TEXT, \"Date\" TEXT, \"Time\" TEXT, \"Violation_Alert\" TEXT, "
              "\"Blank_Speed\" TEXT, \"Alarm_Speed\" TEXT, \"Radar_Mode\" TEXT, "
              "\"Direction\" TEXT)",
              "CREATE TABLE \"Radar\" (\"Radar_Mode\" TEXT)",
              "CREATE TABLE \"Veh_Data\" (\"Batch_Number\" TEXT, \"Offset\" NUMERIC, "
              "\"Veh_Direction\" TEXT, \"Speed\" NUMERIC, \"Time\" TEXT, \"Date\" TEXT)"})
            ASSERT_TRUE(connection->execute(QString::fromLatin1(statement)).ok());
    }
    auto checked = prepare_database(db.location());
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().problem, DatabaseProblem::MissingSchema);
    EXPECT_EQ(checked.error().message(),
              "The survey database " + db.location().describe() +
                  " lacks the field \"Zone\" of the table \"Header\" and the table \"Summary\".");
}

TEST_P(Schema, TheBatchNumberOfAHeaderIsUniqueWithLetterCaseCounting) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    auto insert = [&](const char* batch) {
        auto table = open_table(connection, "Header");
        EXPECT_TRUE(table.ok());
        table->AddNew();
        table->Fields("Batch_Number").Value = batch;
        auto updated = table->Update();
        EXPECT_TRUE(table->Close().ok());
        return updated;
    };
    EXPECT_TRUE(insert("060901-A").ok());
    EXPECT_TRUE(insert("060901-a").ok());
    auto again = insert("060901-A");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().problem, DatabaseProblem::Refused);
    EXPECT_EQ(db.count("Header"), 2);
}

TEST_P(Schema, OffsetAndSpeedHoldNumbersOnly) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    auto insert = [&](const char* offset, const char* speed) {
        auto table = open_table(connection, "Veh_Data");
        EXPECT_TRUE(table.ok());
        table->AddNew();
        table->Fields("Batch_Number").Value = "B";
        table->Fields("Offset").Value = offset;
        table->Fields("Speed").Value = speed;
        auto updated = table->Update();
        EXPECT_TRUE(table->Close().ok());
        return updated;
    };
    EXPECT_TRUE(insert("5", "035").ok());
    EXPECT_TRUE(insert("6", "27.5").ok());
    for (auto [offset, speed] : {std::pair{"7", "fast"}, std::pair{"soon", "30"}}) {
        auto refused = insert(offset, speed);
        ASSERT_FALSE(refused.ok()) << offset << " " << speed;
        EXPECT_EQ(refused.error().problem, DatabaseProblem::Refused);
    }
    EXPECT_EQ(db.rows("SELECT \"Speed\" FROM \"Veh_Data\" ORDER BY \"Offset\""),
              (std::vector<TestDatabase::Row>{{"35"}, {"27.5"}}));
    EXPECT_EQ(db.value("SELECT sum(\"Speed\") FROM \"Veh_Data\""), "62.5");
}

TEST_P(Schema, AMisspelledQuotedNameIsAnErrorNotAText) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    auto misspelled = open_dynaset(
        connection, "SELECT count(*) FROM \"Veh_Data\" WHERE \"Batch_Numbr\" = 'Batch_Numbr'");
    ASSERT_FALSE(misspelled.ok());
    auto stored = connection.execute("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES (\"MPH\")");
    ASSERT_FALSE(stored.ok());
}

// The schema as this system made it before: on SQLite numeric checks that listed three types,
// three indexes on Veh_Data (and the one of four columns that came after them), none on Summary,
// no table of counts, and kept figures without the free-flowing vehicles.
void make_older(TestDatabase& db) {
    db.execute("DROP TABLE \"Survey_Figures\"");
    db.execute(
        "CREATE TABLE \"Survey_Figures\" (\"Batch_Number\" TEXT NOT NULL, \"Direction\" TEXT NOT "
        "NULL, \"Figures_Version\" BIGINT NOT NULL, \"Radar_Mode\" TEXT, \"Violation_Alert\" "
        "TEXT, \"Date\" TEXT, \"Time\" TEXT, \"Start_Minute\" BIGINT, \"End_Minute\" BIGINT, "
        "\"First_Day\" TEXT, \"Last_Day\" TEXT, \"Calendar_Days\" BIGINT NOT NULL, "
        "\"Average_Daily_Traffic\" DOUBLE PRECISION, \"Unit\" TEXT NOT NULL, \"Posted_Limit\" "
        "BIGINT, \"Vehicles\" BIGINT NOT NULL, \"Measured\" BIGINT NOT NULL, \"Mean\" DOUBLE "
        "PRECISION, \"P50\" DOUBLE PRECISION, \"P85\" DOUBLE PRECISION, \"Over_Limit\" BIGINT, "
        "\"Over_Limit_Percent\" DOUBLE PRECISION, PRIMARY KEY (\"Batch_Number\", \"Direction\"))");
    if (db.engine() == Engine::SQLite) {
        db.execute("DROP TABLE \"Veh_Data\"");
        db.execute(
            "CREATE TABLE \"Veh_Data\" (\"Batch_Number\" TEXT, \"Offset\" NUMERIC CHECK "
            "(typeof(\"Offset\") IN ('integer', 'real', 'null')), \"Veh_Direction\" TEXT, "
            "\"Speed\" NUMERIC CHECK (typeof(\"Speed\") IN ('integer', 'real', 'null')), "
            "\"Time\" TEXT, \"Date\" TEXT)");
    } else {
        db.execute("DROP INDEX \"Veh_Data_By_Batch\"");
    }
    db.execute(
        "CREATE INDEX \"Veh_Data_Batch\" ON \"Veh_Data\" (\"Batch_Number\", \"Speed\", "
        "\"Veh_Direction\", \"Offset\")");
    db.execute("DROP INDEX \"Summary_Batch_Number\"");
    db.execute("DROP TABLE \"Survey_Vehicles\"");
    db.execute(
        "CREATE INDEX \"Veh_Data_Batch_Number\" ON \"Veh_Data\" (\"Batch_Number\", "
        "\"Speed\")");
    db.execute(
        "CREATE INDEX \"Veh_Data_Batch_Direction\" ON \"Veh_Data\" (\"Batch_Number\", "
        "\"Veh_Direction\")");
    db.execute(
        "CREATE INDEX \"Veh_Data_Batch_Offset\" ON \"Veh_Data\" (\"Batch_Number\", "
        "\"Offset\")");
}

std::vector<std::string> indexes_of(TestDatabase& db, const char* table) {
    Connection connection = db.connect();
    auto names = index_names(connection, table);
    EXPECT_TRUE(names.ok()) << names.error().message();
    std::vector<std::string> sorted;
    for (const QString& name : *names)
        if (!name.startsWith("sqlite_autoindex")) sorted.push_back(name.toStdString());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

TEST_P(Schema, AnOlderDatabaseIsBroughtUpToDateInPlace) {
    TestDatabase& db = prepared();
    make_older(db);
    // Three surveys stored, one of them a header without vehicles.
    for (const char* batch : {"060901-A", "060901-a", "061001-A"})
        db.execute(
            QStringLiteral("INSERT INTO \"Header\" (\"Batch_Number\") VALUES ('%1')").arg(batch));
    for (const char* row :
         {"'060901-A', 1, '+', 35", "'060901-A', 2, '-', 40", "'060901-A', 3, '?', NULL",
          "'060901-a', 1, '+', 50", "'060901-a', 9, '+', 27.5"})
        db.execute(QStringLiteral("INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                                  "\"Veh_Direction\", \"Speed\") VALUES (%1)")
                       .arg(row));
    const auto rows_before = db.rows("SELECT * FROM \"Veh_Data\" ORDER BY \"Offset\", \"Speed\"");
    db.execute(
        "INSERT INTO \"Survey_Figures\" (\"Batch_Number\", \"Direction\", \"Figures_Version\", "
        "\"Calendar_Days\", \"Unit\", \"Vehicles\", \"Measured\") VALUES ('060901-A', 'all', 1, "
        "1, 'mph', 3, 2)");
    Connection before = db.connect();

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "the first start of this version" : "a later start");
        ASSERT_TRUE(prepare_database(db.location()).ok());
        EXPECT_EQ(indexes_of(db, "Veh_Data"), std::vector<std::string>{"Veh_Data_By_Batch"});
        EXPECT_EQ(indexes_of(db, "Summary"), std::vector<std::string>{"Summary_Batch_Number"});
        EXPECT_EQ(db.rows("SELECT \"Batch_Number\", \"Vehicles\" FROM \"Survey_Vehicles\" "
                          "ORDER BY \"Batch_Number\""),
                  (std::vector<TestDatabase::Row>{
                      {"060901-A", "3"}, {"060901-a", "2"}, {"061001-A", "0"}}));
        EXPECT_EQ(db.rows("SELECT * FROM \"Veh_Data\" ORDER BY \"Offset\", \"Speed\""),
                  rows_before);
        // The earlier figures stay, of their version, to be worked out again when read; the
        // free-flowing vehicles' columns are added beside them, empty.
        EXPECT_EQ(db.rows("SELECT \"Figures_Version\", \"Vehicles\", \"Free_Flowing\", "
                          "\"Free_Flowing_Over_Limit_Percent\" FROM \"Survey_Figures\""),
                  (std::vector<TestDatabase::Row>{{"1", "3", std::nullopt, std::nullopt}}));
    }
    if (GetParam() == Engine::SQLite) {
        const auto definition =
            db.value("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Veh_Data'");
        ASSERT_TRUE(definition.has_value());
        EXPECT_NE(definition->find("typeof(\"Offset\") NOT IN ('text', 'blob')"), std::string::npos)
            << *definition;
        EXPECT_NE(definition->find("typeof(\"Speed\") NOT IN ('text', 'blob')"), std::string::npos)
            << *definition;
        EXPECT_EQ(definition->find("'null'"), std::string::npos) << *definition;
        EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
    }
    // The numbers still refuse a text (and SQLite a blob), on a connection opened before the
    // upgrade as on one opened after it.
    Connection after = db.connect();
    for (Connection* connection : {&before, &after}) {
        for (const char* speed : {"'fast'", "x'00'"}) {
            if (GetParam() == Engine::PostgreSQL && std::string(speed) == "x'00'") continue;
            auto refused = connection->execute(
                QStringLiteral("INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Speed\") "
                               "VALUES ('B', %1)")
                    .arg(speed));
            ASSERT_FALSE(refused.ok()) << speed;
            EXPECT_EQ(refused.error().problem, DatabaseProblem::Refused) << speed;
        }
    }
    EXPECT_EQ(db.count("Veh_Data"), 5);
}

// The triggers of the server's guard on each table of the current schema that holds surveys'
// rows, named after the table: "Header quarvo_header_guard quarvo_header_transactions".
std::vector<TestDatabase::Row> guard_triggers(TestDatabase& db) {
    return db.rows(
        "SELECT c.relname || coalesce(' ' || string_agg(t.tgname, ' ' ORDER BY t.tgname), '') "
        "FROM pg_class c JOIN information_schema.columns f ON f.table_name = c.relname AND "
        "f.table_schema = current_schema() AND f.column_name = 'Batch_Number' LEFT JOIN "
        "pg_trigger t ON t.tgrelid = c.oid AND NOT t.tgisinternal WHERE c.relnamespace = "
        "current_schema()::regnamespace AND c.relname <> 'Survey_Transactions' GROUP BY "
        "c.relname ORDER BY c.relname");
}

// Each of the guard's functions as it is now, and which version of its row.
std::vector<TestDatabase::Row> guard_functions(TestDatabase& db) {
    return db.rows(
        "SELECT proname || ' ' || xmin::text || ' ' || md5(prosrc) FROM pg_proc WHERE "
        "pronamespace = current_schema()::regnamespace AND proname LIKE 'quarvo%' ORDER BY 1");
}

TEST_P(Schema, EveryTableOfOursIsGuardedOnPostgreSQLAndAGuardThatDiffersIsMadeAgain) {
    TestDatabase& db = prepared();
    if (GetParam() == Engine::SQLite) {
        // No accounts, no guard.
        EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' OR name = "
                           "'Survey_Transactions'"),
                  "0");
        return;
    }
    const std::string rows = " quarvo_rows_added quarvo_rows_changed quarvo_rows_removed";
    const std::vector<TestDatabase::Row> guarded = {
        {"Header quarvo_header_guard quarvo_header_transactions"},
        {"Header_Corrections" + rows},
        {"Summary" + rows},
        {"Survey_Digests" + rows},
        {"Survey_Dumps" + rows},
        {"Survey_Figures" + rows},
        {"Survey_Vehicles" + rows},
        {"Veh_Data" + rows}};
    const auto expect_whole = [&] {
        EXPECT_EQ(guard_triggers(db), guarded);
        EXPECT_EQ(db.value("SELECT relrowsecurity::text FROM pg_class WHERE relname = "
                           "'Survey_Transactions'"),
                  "true");
    };
    expect_whole();
    const auto functions = guard_functions(db);
    EXPECT_EQ(functions.size(), 4u);

    // A later start finds it whole and leaves it as it is.
    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(guard_functions(db), functions);

    // A trigger missing, a function otherwise, the table gone: the start makes them again.
    db.execute("DROP TRIGGER quarvo_rows_removed ON \"Header_Corrections\"");
    db.execute(
        "CREATE OR REPLACE FUNCTION quarvo_header_guard() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RETURN NEW; END $$");
    db.execute("DROP TABLE \"Survey_Transactions\"");
    ASSERT_TRUE(prepare_database(db.location()).ok());
    expect_whole();
    const auto again = guard_functions(db);
    ASSERT_EQ(again.size(), 4u);
    // Each function as this version has it.
    for (std::size_t i = 0; i < again.size(); ++i) {
        const std::string name = again[i][0]->substr(0, again[i][0]->find(' '));
        const std::string source = again[i][0]->substr(again[i][0]->rfind(' '));
        EXPECT_EQ(source, functions[i][0]->substr(functions[i][0]->rfind(' '))) << name;
    }
}

QUARVO_ON_EACH_ENGINE(Schema);

TEST(SqliteFile, ANewFileHasLargePagesAndEveryConnectionDurableCommitsAndALargeCache) {
    TestDatabase db(Engine::SQLite);
    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(db.value("PRAGMA page_size"), "16384");
    // FULL: the write-ahead log reaches the disk at each commit.
    EXPECT_EQ(db.value("PRAGMA synchronous"), "2");
    EXPECT_EQ(db.value("PRAGMA cache_size"), "-262144");
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
}

TEST(SqliteFile, AMissingFileIsNotCreatedOutsideTheFirstStart) {
    QTemporaryDir dir;
    auto location = database_location(dir.path()).value();
    auto opened = Connection::open(location);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message(), "The survey database " + location.describe() +
                                            " cannot be opened (the file does not exist).");
    EXPECT_FALSE(QFileInfo::exists(location.file));
}

TEST(SqliteFile, AFileThatIsNoDatabaseIsNamed) {
    QTemporaryDir dir;
    auto location = database_location(dir.path()).value();
    QFile file(location.file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    auto prepared = prepare_database(location);
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.error().problem, DatabaseProblem::NotADatabase);
    EXPECT_NE(prepared.error().message().find(location.describe()), std::string::npos);
}

TEST(SqliteFile, ADataFolderThatCannotBeMadeIsNamed) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/quarvo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto location = database_location(dir.path() + "/quarvo").value();
    auto prepared = prepare_database(location);
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.error().message(),
              "The survey database " + location.describe() + " cannot be opened (its folder " +
                  (dir.path() + "/quarvo").toStdString() + " cannot be created).");
}

}  // namespace
}  // namespace quarvo

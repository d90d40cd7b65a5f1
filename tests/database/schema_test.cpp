#include "database/schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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
    if (testing_support::postgres_skipped()) GTEST_SKIP() << "QUARVO_SKIP_POSTGRES=1";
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

QUARVO_ON_EACH_ENGINE(Schema);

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

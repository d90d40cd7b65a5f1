#include "database/data_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "database/schema.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

// Labels bound to every field of Summary, as the window's hidden labels are.
struct SummaryLabels {
    explicit SummaryLabels(DataSource& source) {
        for (const char* field : summary_fields) {
            captions[field] = "stale";
            source.bind(
                field, [this, field](const std::string& text) { captions[field] = text; },
                [this, field] { return captions[field]; });
        }
    }
    std::map<std::string, std::string> captions;
};

class DataSources : public EngineTest {};

TEST_P(DataSources, Data7ShowsTheStoredRadarModeInCombo1) {
    TestDatabase& db = prepared();
    db.execute("UPDATE \"Radar\" SET \"Radar_Mode\" = 'KPH'");
    DataSource Data7(db.location(), "Radar");
    std::string Combo1 = "MPH";
    Data7.bind(
        "Radar_Mode", [&](const std::string& text) { Combo1 = text; }, [&] { return Combo1; });
    ASSERT_TRUE(Data7.open().ok());
    EXPECT_EQ(Combo1, "KPH");
}

TEST_P(DataSources, AnEmptyTableLeavesTheBoundControlAsItIs) {
    TestDatabase& db = prepared();
    db.execute("DELETE FROM \"Radar\"");
    DataSource Data7(db.location(), "Radar");
    std::string Combo1 = "MPH";
    Data7.bind(
        "Radar_Mode", [&](const std::string& text) { Combo1 = text; }, [&] { return Combo1; });
    ASSERT_TRUE(Data7.open().ok());
    EXPECT_EQ(Combo1, "MPH");
}

TEST_P(DataSources, AddNewClearsTheControlsAndCommitStoresThemAsOneNewRow) {
    TestDatabase& db = prepared();
    db.execute(
        "INSERT INTO \"Summary\" (\"Batch_Number\", \"Pace_Percent\") VALUES ('old', '5 %')");
    DataSource Data1(db.location(), "Summary");
    SummaryLabels labels(Data1);
    ASSERT_TRUE(Data1.open().ok());
    EXPECT_EQ(labels.captions["Batch_Number"], "old");  // the first row is current

    Data1.AddNew();
    for (const auto& [field, caption] : labels.captions) EXPECT_EQ(caption, "") << field;
    Data1.set_text("Batch_Number", "060901-A");
    Data1.set_text("Total_Time", "1 Days, 1 Hrs, 01 Min");
    labels.captions["85th_Percentile"] = "47";  // a control changed directly is stored too
    ASSERT_TRUE(Data1.commit().ok());

    auto rows = db.rows(
        "SELECT \"Batch_Number\", \"Total_Time\", \"85th_Percentile\", \"Averge_Over\" FROM "
        "\"Summary\" ORDER BY \"Batch_Number\"");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TestDatabase::Row{"060901-A", "1 Days, 1 Hrs, 01 Min", "47",
                                          std::nullopt}));  // an empty label stores no value
    EXPECT_EQ(rows[1][0], "old");
}

QUARVO_ON_EACH_ENGINE(DataSources);

class ServerGoingAway : public EngineTest {};

TEST_P(ServerGoingAway, ACommitFailsInTheOperatorsWordsAndTheNextOneConnectsAgain) {
    TestDatabase& db = prepared();
    DataSource Data1(db.location(), "Summary");
    SummaryLabels labels(Data1);
    ASSERT_TRUE(Data1.open().ok());
    Data1.AddNew();
    Data1.set_text("Batch_Number", "060901-A");

    // The server ends every connection to the database but this one.
    db.execute(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    auto lost = Data1.commit();
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().problem, DatabaseProblem::ConnectionLost);
    EXPECT_EQ(
        lost.error().message().rfind(
            "The connection to the survey database " + db.location().describe() + " was lost", 0),
        0u)
        << lost.error().message();
    EXPECT_EQ(db.count("Summary"), 0);

    ASSERT_TRUE(Data1.commit().ok());
    EXPECT_EQ(db.value("SELECT \"Batch_Number\" FROM \"Summary\""), "060901-A");
}

QUARVO_ON_POSTGRESQL(ServerGoingAway);

}  // namespace
}  // namespace quarvo

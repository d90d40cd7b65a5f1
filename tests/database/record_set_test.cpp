#include "database/record_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

class RecordSets : public EngineTest {
  protected:
    void add_header(Connection& connection, const std::string& batch,
                    const std::string& location = "Main St") {
        auto table = open_table(connection, "Header");
        ASSERT_TRUE(table.ok()) << table.error().message();
        table->AddNew();
        table->Fields("Batch_Number").Value = batch;
        table->Fields("Location").Value = location;
        auto updated = table->Update();
        ASSERT_TRUE(updated.ok()) << updated.error().message();
        ASSERT_TRUE(table->Close().ok());
    }
};

TEST_P(RecordSets, ADynasetWalksItsRowsAndMatchesFieldNamesWhateverTheirCase) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    for (const char* batch : {"060901-A", "060901-B", "060902-A"}) add_header(connection, batch);

    auto found = open_dynaset(connection,
                              "SELECT \"Batch_Number\" FROM \"Header\" WHERE \"Batch_Number\" "
                              "LIKE ? ORDER BY \"Batch_Number\"",
                              {text_parameter("060901-%")});
    ASSERT_TRUE(found.ok()) << found.error().message();
    std::vector<std::string> walked;
    for (; !found->Eof(); found->MoveNext()) walked.push_back(*found->Fields("batch_NUMBER").Value);
    EXPECT_EQ(walked, (std::vector<std::string>{"060901-A", "060901-B"}));
    found->MoveNext();  // past the end stays there
    EXPECT_TRUE(found->Eof());
    EXPECT_TRUE(found->Close().ok());

    auto none = open_dynaset(connection, "SELECT \"Batch_Number\" FROM \"Header\" WHERE 1 = 0");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->Eof());
}

TEST_P(RecordSets, EveryLatin1CharacterAndQuoteSurvivesAsAValue) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    std::string every;
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    const std::string hostile = "x'); DROP TABLE \"Header\"; --";
    add_header(connection, "1", every);
    add_header(connection, "2", hostile);

    for (const std::string& location : {every, hostile}) {
        auto found =
            open_dynaset(connection, "SELECT \"Location\" FROM \"Header\" WHERE \"Location\" = ?",
                         {text_parameter(location)});
        ASSERT_TRUE(found.ok()) << found.error().message();
        ASSERT_FALSE(found->Eof());
        EXPECT_EQ(found->Fields("Location").Value, location);
    }
    EXPECT_EQ(db.count("Header"), 2);
}

TEST_P(RecordSets, EditChangesTheCurrentRowOnly) {
    TestDatabase& db = prepared();
    db.execute("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES ('second')");
    Connection connection = db.connect();
    auto radar = open_table(connection, "Radar");
    ASSERT_TRUE(radar.ok());
    EXPECT_EQ(radar->Fields("Radar_Mode").Value, "MPH");
    ASSERT_TRUE(radar->Edit().ok());
    radar->Fields("Radar_Mode").Value = "KPH";
    ASSERT_TRUE(radar->Update().ok());
    EXPECT_EQ(radar->Fields("Radar_Mode").Value, "KPH");
    ASSERT_TRUE(radar->Close().ok());
    EXPECT_EQ(db.rows("SELECT \"Radar_Mode\" FROM \"Radar\" ORDER BY \"Radar_Mode\""),
              (std::vector<TestDatabase::Row>{{"KPH"}, {"second"}}));
}

TEST_P(RecordSets, EditWithoutARowOrOfARowRemovedMeanwhileFails) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    {
        auto radar = open_table(connection, "Radar");
        ASSERT_TRUE(radar.ok());
        ASSERT_TRUE(radar->Edit().ok());
        radar->Fields("Radar_Mode").Value = "KPH";
        db.execute("DELETE FROM \"Radar\"");
        auto updated = radar->Update();
        ASSERT_FALSE(updated.ok());
        EXPECT_EQ(updated.error().problem, DatabaseProblem::RowChanged);
    }
    auto radar = open_table(connection, "Radar");
    ASSERT_TRUE(radar.ok());
    auto edited = radar->Edit();
    ASSERT_FALSE(edited.ok());
    EXPECT_EQ(edited.error().message(), "The survey database " + db.location().describe() +
                                            " has no row in the table \"Radar\".");
}

TEST_P(RecordSets, AnUnknownFieldFailsTheUpdateNamingIt) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    auto header = open_table(connection, "Header");
    ASSERT_TRUE(header.ok());
    header->AddNew();
    header->Fields("Batch_Number").Value = "060901-A";
    header->Fields("Trailer").Value = "A";
    auto updated = header->Update();
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().message(), "The survey database " + db.location().describe() +
                                             " lacks the field \"Trailer\" in the table "
                                             "\"Header\".");
    EXPECT_EQ(db.count("Header"), 0);
}

QUARVO_ON_EACH_ENGINE(RecordSets);

}  // namespace
}  // namespace quarvo

// The count of vehicles stored with each survey, on real databases: written by the import in its
// transaction, removed with the survey by the deletion, and read by the list of stored surveys
// and by the question before a deletion, which count the rows only of a survey without one.

#include "database/survey_counts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/survey_delete.h"
#include "database/survey_import.h"
#include "report/survey/report_store.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::completed_header;
using testing_support::EngineTest;
using testing_support::RecordingOperator;
using testing_support::survey_dump;
using testing_support::TestDatabase;

const std::string three_records = "5,+,31,20,-,44,38,+,29,+++*";

class SurveyCounts : public EngineTest {
  protected:
    ImportStatus import(const std::string& stream, const std::string& trailer = "A",
                        const ImportStep& last_step = {}) {
        const std::string dump = survey_dump(stream);
        RecordingOperator op;
        op.store_again = true;  // one dump under several batch numbers
        return import_survey(completed_header(dump, trailer), dump, db().location(), op, last_step)
            .status;
    }
    std::optional<std::string> stored_count(const std::string& batch) {
        auto found = db().rows(QStringLiteral("SELECT \"Vehicles\" FROM \"Survey_Vehicles\" "
                                              "WHERE \"Batch_Number\" = '%1'")
                                   .arg(QString::fromStdString(batch)));
        if (found.empty()) return std::nullopt;
        return found.front().front();
    }
    // What the list of stored surveys says of each.
    std::vector<std::pair<std::string, std::size_t>> listed() {
        std::vector<std::pair<std::string, std::size_t>> surveys;
        auto all = stored_surveys(db().location());
        EXPECT_TRUE(all.ok()) << all.error().message();
        if (all)
            for (const StoredSurvey& s : *all) surveys.emplace_back(s.batch, s.vehicles);
        std::sort(surveys.begin(), surveys.end());
        return surveys;
    }
    std::size_t asked_about(const std::string& batch) {
        auto found = find_survey(db().location(), batch);
        EXPECT_TRUE(found.ok() && found->has_value());
        return found.ok() && found->has_value() ? (*found)->vehicles : 0;
    }
};

TEST_P(SurveyCounts, TheImportStoresTheCountWithTheSurveyAndTheDeletionRemovesIt) {
    prepared();
    ASSERT_EQ(import(three_records), ImportStatus::Stored);
    EXPECT_EQ(stored_count("060901-A"), "3");
    // Refused as a duplicate: the count stays as it was.
    ASSERT_EQ(import("5,+,31,+++*"), ImportStatus::Refused);
    EXPECT_EQ(stored_count("060901-A"), "3");
    // A survey whose data cannot be read keeps its header, with no vehicle.
    const std::string dump = survey_dump(three_records);
    SurveyHeader no_date = completed_header(dump, "B");
    no_date.Input_Batch_Date = "06/31/2001";
    RecordingOperator op;
    op.store_again = true;
    ASSERT_EQ(import_survey(no_date, dump, db().location(), op).status, ImportStatus::Refused);
    EXPECT_EQ(stored_count("060901-B"), "0");
    // An import that fails stores no count either.
    const ImportStep failing = [](Connection& connection, Operator&) {
        return connection.execute("INSERT INTO \"No_Such_Table\" VALUES (1)");
    };
    ASSERT_EQ(import(three_records, "C", failing), ImportStatus::Failed);
    EXPECT_EQ(stored_count("060901-C"), std::nullopt);
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, std::size_t>>{{"060901-A", 3}, {"060901-B", 0}}));

    auto deleted = delete_survey(db().location(), "060901-A");
    ASSERT_TRUE(deleted.ok()) << deleted.error().message();
    EXPECT_EQ(deleted->vehicles, 3u);
    EXPECT_EQ(stored_count("060901-A"), std::nullopt);
    // Imported again, with other records, the batch has its new count.
    ASSERT_EQ(import("5,+,31,20,-,44,+++*"), ImportStatus::Stored);
    EXPECT_EQ(stored_count("060901-A"), "2");
    EXPECT_EQ(asked_about("060901-A"), 2u);
}

TEST_P(SurveyCounts, TheListAndTheDeletionQuestionReadTheStoredCount) {
    TestDatabase& db = prepared();
    ASSERT_EQ(import(three_records), ImportStatus::Stored);
    ASSERT_EQ(import("5,+,31,+++*", "B"), ImportStatus::Stored);
    // A count that differs from the rows shows that the rows are not counted.
    db.execute(
        "UPDATE \"Survey_Vehicles\" SET \"Vehicles\" = 999 WHERE \"Batch_Number\" = "
        "'060901-A'");
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, std::size_t>>{{"060901-A", 999},
                                                                          {"060901-B", 1}}));
    EXPECT_EQ(asked_about("060901-A"), 999u);
}

TEST_P(SurveyCounts, ASurveyWithoutACountIsCountedFromItsOwnRows) {
    TestDatabase& db = prepared();
    ASSERT_EQ(import(three_records), ImportStatus::Stored);
    ASSERT_EQ(import("5,+,31,+++*", "B"), ImportStatus::Stored);
    // Stored by a program that keeps no counts.
    db.execute("DELETE FROM \"Survey_Vehicles\" WHERE \"Batch_Number\" = '060901-A'");
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, std::size_t>>{{"060901-A", 3}, {"060901-B", 1}}));
    EXPECT_EQ(asked_about("060901-A"), 3u);
}

TEST_P(SurveyCounts, ADatabaseThatKeepsNoCountsStillServes) {
    TestDatabase& db = prepared();
    ASSERT_EQ(import(three_records), ImportStatus::Stored);
    // A table that this user could not create, for instance.
    db.execute("DROP TABLE \"Survey_Vehicles\"");
    ASSERT_EQ(import("5,+,31,+++*", "B"), ImportStatus::Stored);
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, std::size_t>>{{"060901-A", 3}, {"060901-B", 1}}));
    EXPECT_EQ(asked_about("060901-B"), 1u);
    auto deleted = delete_survey(db.location(), "060901-A");
    ASSERT_TRUE(deleted.ok()) << deleted.error().message();
    EXPECT_EQ(deleted->vehicles, 3u);
}

QUARVO_ON_EACH_ENGINE(SurveyCounts);

}  // namespace
}  // namespace quarvo

// Storing a survey as the window and `quarvo import` both do, on a real SQLite file and a real
// PostgreSQL server: the survey, its raw dump with where it came from, its summary and its kept
// figures in one transaction, or as much of it as the import's rules keep.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/data_source.h"
#include "database/kept_figures.h"
#include "database/schema.h"
#include "database/survey_dumps.h"
#include "store/store_survey.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;
using testing_support::TestDatabase;

const std::string dump = testing_support::survey_dump("5,+,31,20,-,44,38,+,29,+++*");
const CaptureOrigin origin{"/dev/ttyUSB0", "2026-12-25T14:03:07Z", EarlyEnd::LineLost};

class StoreSurvey : public EngineTest {
  protected:
    // Data1 as the headless import binds it: the summary's fields held in a map.
    void bind_summary_fields(DataSource& Data1) {
        for (const char* field : summary_fields)
            Data1.bind(
                field, [this, field](const std::string& text) { summary_texts[field] = text; },
                [this, field] { return summary_texts[field]; });
    }

    long count(const char* table) { return db().count(table); }

    // The vehicles of the figures kept for the batch; none when none are kept.
    static std::optional<std::size_t> kept_vehicles(Connection& connection) {
        auto kept = read_kept_figures(connection, {"060901-A"});
        EXPECT_TRUE(kept.ok()) << kept.error().message();
        if (!kept || kept->count("060901-A") == 0) return std::nullopt;
        return kept->at("060901-A").groups.at(0).vehicles;
    }

    std::map<std::string, std::string> summary_texts;
};

TEST_P(StoreSurvey, StoresTheSurveyItsDumpItsSummaryAndItsFiguresTogetherOrAsTheImportRules) {
    struct Case {
        const char* name;
        std::string posted = "035";
        std::string location = "Main St at 5th";
        // Done to the database before the store.
        const char* statement = nullptr;
        ImportStatus imported;
        SummaryStatus summarised;
        std::vector<std::string> told;
        long headers, vehicles, summaries;
        bool figures;
        long dumps;
    };
    const Case cases[] = {
        {"complete",
         "035",
         "Main St at 5th",
         nullptr,
         ImportStatus::Stored,
         SummaryStatus::Stored,
         {"3 records added"},
         1,
         3,
         1,
         1,
         1},
        // The summary's refusal leaves the survey stored, and its figures kept after it.
        {"summary refused",
         "99999999999",
         "Main St at 5th",
         nullptr,
         ImportStatus::Stored,
         SummaryStatus::Refused,
         {"3 records added",
          "The posted speed limit \"99999999999\" is too large to compare the speeds with. The "
          "summary of batch 060901-A was not stored."},
         1,
         3,
         0,
         1,
         1},
        // Refused before anything is stored: the summary never runs.
        {"header refused",
         "035",
         "",
         nullptr,
         ImportStatus::Refused,
         SummaryStatus::Failed,
         {"You must input a valid location!"},
         0,
         0,
         0,
         0,
         0},
        // A failure of the database in a last step stores nothing of the survey.
        {"no summary table",
         "035",
         "Main St at 5th",
         "DROP TABLE \"Summary\"",
         ImportStatus::Failed,
         SummaryStatus::Failed,
         {},
         0,
         0,
         -1,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database_ = std::make_unique<TestDatabase>(GetParam());
        prepared();
        SurveyHeader header = testing_support::completed_header(dump);
        header.Input_Posted_Speed = c.posted;
        header.Input_Location = c.location;
        DataSource Data1(db().location(), "Summary");
        summary_texts.clear();
        bind_summary_fields(Data1);
        ASSERT_TRUE(Data1.open().ok());
        if (c.statement != nullptr) db().execute(QString::fromLatin1(c.statement));
        RecordingOperator op;

        const StoreOutcome stored = store_survey(header, dump, origin, db().location(), Data1, op);
        EXPECT_EQ(stored.import.status, c.imported);
        EXPECT_EQ(stored.summary, c.summarised);
        if (c.imported == ImportStatus::Failed) {
            ASSERT_EQ(op.told.size(), 1u);
            EXPECT_NE(op.told[0].find(nothing_stored_message), std::string::npos) << op.told[0];
        } else {
            EXPECT_EQ(op.told, c.told);
        }
        EXPECT_EQ(count("Header"), c.headers);
        EXPECT_EQ(count("Veh_Data"), c.vehicles);
        if (c.summaries >= 0) {
            EXPECT_EQ(count("Summary"), c.summaries);
        }
        EXPECT_EQ(count(survey_dumps_table), c.dumps);
        if (c.summarised == SummaryStatus::Stored) {
            EXPECT_EQ(summary_texts["Total_Vehicles"], "3") << "written through Data1";
        }
        Connection connection = db().connect();
        EXPECT_EQ(kept_vehicles(connection),
                  c.figures ? std::optional<std::size_t>(3) : std::nullopt);
        if (c.dumps == 0) continue;
        auto facts = download_facts(connection, "060901-A");
        ASSERT_TRUE(facts.ok()) << facts.error().message();
        ASSERT_TRUE(facts->has_value());
        EXPECT_EQ((*facts)->source, origin.source);
        EXPECT_EQ((*facts)->received_at, origin.received_at);
        EXPECT_EQ((*facts)->early_end, "line lost");
        EXPECT_EQ((*facts)->characters, dump.size());
    }
}

// The same capture under another batch is the same download stored twice: asked first, and No
// stores nothing more.
TEST_P(StoreSurvey, TheSameCaptureAgainIsAskedAboutAndNoStoresNothing) {
    prepared();
    DataSource Data1(db().location(), "Summary");
    bind_summary_fields(Data1);
    ASSERT_TRUE(Data1.open().ok());
    RecordingOperator op;
    const SurveyHeader first = testing_support::completed_header(dump, "A");
    ASSERT_EQ(store_survey(first, dump, origin, db().location(), Data1, op).import.status,
              ImportStatus::Stored);

    const SurveyHeader again = testing_support::completed_header(dump, "B");
    const StoreOutcome stored = store_survey(again, dump, origin, db().location(), Data1, op);
    EXPECT_EQ(stored.import.status, ImportStatus::Refused);
    EXPECT_EQ(stored.import.stored_as, std::vector<std::string>{"060901-A"});
    EXPECT_EQ(stored.summary, SummaryStatus::Failed);
    EXPECT_EQ(op.questions,
              std::vector<std::string>{stored_again_question({"060901-A"}, "060901-B")});
    EXPECT_EQ(count("Header"), 1);
    EXPECT_EQ(count("Summary"), 1);
    Connection connection = db().connect();
    EXPECT_EQ(kept_vehicles(connection), std::optional<std::size_t>(3));
    EXPECT_EQ(read_kept_figures(connection, {"060901-B"}).value().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreSurvey,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         testing_support::EngineName());

}  // namespace
}  // namespace quarvo

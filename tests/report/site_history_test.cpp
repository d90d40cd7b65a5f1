// A site's history and the figures kept for it, on real databases: what a site is, the order of
// its surveys, the kept figures read back exactly, and a correction of the header followed by the
// figures in its own transaction.

#include "report/history/site_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/kept_figures.h"
#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report_store.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;

TEST(SiteKey, TrimsFoldsCaseAndReadsEveryRunOfSpacesAsOne) {
    struct Case {
        const char* location;
        const char* key;
        const char* words;
    };
    const Case cases[] = {
        {"Elm Street", "elm street", "Elm Street"},
        {"  ELM   street \t", "elm street", "ELM street"},
        {"elm\tstreet", "elm street", "elm street"},
        {"Elm\r\n Street", "elm street", "Elm Street"},
        // Latin-1's own letters fold too; the no-break space is a space.
        {"\xC9"
         "COLE \xC0 L'\xC9GLISE",
         "\xE9"
         "cole \xE0 l'\xE9glise",
         "\xC9"
         "COLE \xC0 L'\xC9GLISE"},
        {"Caf\xE9\xA0Rue", "caf\xE9 rue", "Caf\xE9 Rue"},
        // Letters without a capital in Latin-1, and the multiplication sign, stay as they are.
        {"Stra\xDF"
         "e 3\xD7"
         "4",
         "stra\xDF"
         "e 3\xD7"
         "4",
         "Stra\xDF"
         "e 3\xD7"
         "4"},
        {"\xDE\xD8", "\xFE\xF8", "\xDE\xD8"},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(site_key(c.location), c.key);
        EXPECT_EQ(site_words(c.location), c.words);
    }
}

class SiteHistoryStore : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepared();
    }

    // A survey of `records` vehicles at 30 + i % 20, a minute apart from its start, imported
    // with its figures kept as the import keeps them.
    void import(const std::string& trailer, const std::string& location, int records = 60,
                const std::string& hour = "08", std::string stream = {}) {
        for (int i = 0; i < records; ++i)
            stream += std::to_string(60 * (i + 1)) + (i % 3 == 0 ? ",-," : ",+,") +
                      std::to_string(30 + i % 20) + ",";
        std::string dump = testing_support::survey_dump(stream + "+++*");
        dump.replace(53, 2, hour);
        SurveyHeader header = testing_support::completed_header(dump, trailer);
        header.Input_Location = location;
        header.Combo1 = "MPH";
        RecordingOperator op;
        // Surveys made up alike are one dump, stored under each batch number on purpose.
        op.store_again = true;
        const ImportOutcome outcome =
            import_survey(header, dump, db().location(), op, with_kept_figures({}, header, dump));
        ASSERT_EQ(outcome.status, ImportStatus::Stored)
            << (op.told.empty() ? std::string() : op.told.front());
    }

    std::vector<std::string> batches(const SiteHistory& history) const {
        std::vector<std::string> found;
        for (const HistorySurvey& survey : history.surveys) found.push_back(survey.figures.batch);
        return found;
    }

    KeptFigures kept(const std::string& batch) {
        Connection connection = db().connect();
        auto read = read_kept_figures(connection, {batch});
        EXPECT_TRUE(read.ok());
        if (!read || read->count(batch) == 0) return {};
        return read->at(batch);
    }

    KeptFigures reported(const std::string& batch) {
        auto report = load_survey_report(db().location(), batch);
        EXPECT_TRUE(report.ok());
        return report ? survey_figures(*report) : KeptFigures{};
    }
};

TEST_P(SiteHistoryStore, OrdersBySurveyStartThenHeaderDateThenBatch) {
    import("B", "Elm Rd");  // 06/09/2001 08:30, as A
    import("A", "ELM RD");
    import("C", "elm rd", 60, "06");  // 06/09/2001 06:30
    // Header rows alone, without vehicles: one with a readable date before all the others, one
    // whose date does not read.
    db().execute(
        "INSERT INTO \"Header\" (\"Batch_Number\", \"Location\", \"Date\", \"Time\", "
        "\"Radar_Mode\", \"Violation_Alert\") VALUES ('010101-A', 'Elm Rd', "
        "'01/01/2001', '10:00', 'MPH', '35'), ('999999-A', 'Elm Rd', 'someday', "
        "'10:00', 'MPH', '35')");
    auto history = load_site_history(db().location(), " elm  RD");
    ASSERT_TRUE(history.ok()) << history.error().message;
    EXPECT_EQ(batches(*history), (std::vector<std::string>{"010101-A", "060901-C", "060901-A",
                                                           "060901-B", "999999-A"}));
    EXPECT_EQ(history->site, "Elm Rd");  // as the earliest survey spells it
    // The two Header rows alone had no figures kept: worked out, and kept now.
    EXPECT_EQ(history->worked_out, 2u);
    EXPECT_EQ(history->kept_now, 2u);
    EXPECT_FALSE(history->surveys.front().start.has_value());
    EXPECT_EQ(history->surveys.front().vehicles(), 0u);
    auto again = load_site_history(db().location(), "Elm Rd");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->worked_out, 0u);
}

TEST_P(SiteHistoryStore, KeptFiguresReadBackAsTheVeryNumbersWorkedOut) {
    KeptFigures figures;
    figures.batch = "060901-Q";
    figures.source = {"KPH", std::nullopt, "06/09/2001", "08:30"};
    figures.start_minute = 16'534'740;
    figures.end_minute = 16'534'741;
    figures.first_day = Date{2001, 6, 9};
    figures.last_day = Date{2001, 6, 10};
    figures.calendar_days = 2;
    figures.average_daily_traffic = 1.0 / 3;
    figures.unit = "km/h";
    figures.posted_limit = 40;
    // Numbers one decimal prints on the edge of a rounding, and ones no decimal text is short for.
    const double hard[] = {0.1 + 0.2, 35.05, 2.0 / 3, 1e-17, 48.07302231237323, 123456789.125};
    for (const char* direction : {"all", "+", "-", "?"}) {
        const std::size_t g = figures.groups.size();
        KeptGroup group;
        group.direction = direction;
        group.vehicles = 7;
        group.measured = 6;
        group.mean = hard[g];
        group.p50 = hard[g + 1];
        group.average_daily_traffic = hard[g + 2];
        group.free_flowing = 3;
        group.free_flowing_measured = 2;
        group.free_flowing_mean = hard[g + 2];
        group.free_flowing_p85 = hard[g + 1];
        figures.groups.push_back(group);
    }
    // Each group keeps its own average daily traffic; the survey's is that of all vehicles.
    figures.groups[0].average_daily_traffic = figures.average_daily_traffic;
    figures.groups[3].average_daily_traffic = std::nullopt;
    figures.groups[0].over_limit = 3;
    figures.groups[0].over_limit_percent = hard[5];
    figures.groups[1].free_flowing_over_limit = 1;
    figures.groups[1].free_flowing_over_limit_percent = hard[4];
    // Unknown direction has no headways: none of the free-flowing figures.
    figures.groups[3].free_flowing.reset();
    figures.groups[3].free_flowing_measured.reset();
    figures.groups[3].free_flowing_mean.reset();
    figures.groups[3].free_flowing_p85.reset();
    {
        Connection connection = db().connect();
        ASSERT_TRUE(store_kept_figures(connection, figures).ok());
    }
    EXPECT_EQ(kept("060901-Q"), figures);
    for (std::size_t g = 0; g < 4; ++g)
        EXPECT_EQ(std::memcmp(&*kept("060901-Q").groups[g].mean, &*figures.groups[g].mean,
                              sizeof(double)),
                  0);
    // Kept again, in place of the first.
    figures.groups[1].vehicles = 9;
    {
        Connection connection = db().connect();
        ASSERT_TRUE(store_kept_figures(connection, figures).ok());
    }
    EXPECT_EQ(kept("060901-Q"), figures);
    // Figures of another version, or with a group missing, are not the survey's.
    db().execute("UPDATE \"Survey_Figures\" SET \"Figures_Version\" = 0 WHERE \"Direction\" = '?'");
    EXPECT_EQ(kept("060901-Q"), KeptFigures{});
    db().execute("DELETE FROM \"Survey_Figures\" WHERE \"Direction\" = '?'");
    EXPECT_EQ(kept("060901-Q"), KeptFigures{});
}

// The import keeps the figures it works out from the records as it stores them: they are those of
// the report of the stored rows, whatever the texts of the records.
TEST_P(SiteHistoryStore, TheImportsFiguresAreThoseOfTheReportOfItsStoredRows) {
    import("A", "Elm Rd", 0, "08",
           "7,+,,8,-,035,9,?,27.5,10,+, 41,11,-,30,12,+,44,4000,?,0,90000,-,61,");
    import("B", "Elm Rd", 70, "23");
    // Enough vehicles for the import to count their speeds by value instead of listing them.
    import("C", "Elm Rd", 9000, "06");
    for (const char* batch : {"060901-A", "060901-B", "060901-C"}) {
        SCOPED_TRACE(batch);
        const KeptFigures stored = kept(batch);
        ASSERT_EQ(stored.groups.size(), 4u);
        EXPECT_EQ(stored, reported(batch));
    }
    // The odd texts read as the report reads them: a speed of none, "035", "27.5" and " 41".
    const KeptFigures odd = kept("060901-A");
    EXPECT_EQ(odd.groups[0].vehicles, 8u);
    EXPECT_EQ(odd.groups[0].measured, 7u);
    EXPECT_EQ(odd.calendar_days, 2);
}

// The edit of a stored header corrects the Header row and runs keep_survey_figures in its own
// transaction: its figures are the corrected survey's once committed, and as they were when it
// is undone.
TEST_P(SiteHistoryStore, ACorrectionOfTheHeaderKeepsTheFiguresInItsTransaction) {
    import("A", "Elm Rd");
    const KeptFigures imported = kept("060901-A");
    ASSERT_EQ(imported, reported("060901-A"));
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "undone");
        Connection connection = db().connect();
        ASSERT_TRUE(connection.begin().ok());
        ASSERT_TRUE(connection
                        .change("UPDATE \"Header\" SET \"Violation_Alert\" = '40', "
                                "\"Radar_Mode\" = 'KPH' WHERE \"Batch_Number\" = ?",
                                {QStringLiteral("060901-A")})
                        .ok());
        ASSERT_TRUE(keep_survey_figures(connection, "060901-A").ok());
        if (committed)
            ASSERT_TRUE(connection.commit().ok());
        else
            connection.rollback();
        connection.close();
        EXPECT_EQ(kept("060901-A"), committed ? reported("060901-A") : imported);
    }
    const KeptFigures corrected = kept("060901-A");
    EXPECT_EQ(corrected, reported("060901-A"));
    EXPECT_EQ(corrected.source.violation_alert, "40");
    EXPECT_EQ(corrected.unit, "km/h");
    EXPECT_EQ(corrected.posted_limit, 40);
    EXPECT_NE(corrected.groups[0].over_limit, imported.groups[0].over_limit);
}

QUARVO_ON_EACH_ENGINE(SiteHistoryStore);

}  // namespace
}  // namespace quarvo

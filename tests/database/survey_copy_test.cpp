// Surveys copied between two real databases in every direction, SQLite and PostgreSQL, every field
// of every table compared on both sides: a survey written by hand in each engine's own forms (a
// numeric 12.50 on the server, a REAL 12.5 in the file, ties of offsets, nulls, tabs and
// backslashes, Latin-1 letters, a dump of every byte), copied exactly and then known as the same
// survey; another survey under the same number refused with nothing changed; a target that
// changes the rows on the way (a trigger) keeping nothing, and the source kept; a move that
// removes only what is still the survey checked.

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "database/survey_copy.h"
#include "tests/database/batch_rows_text.h"
#include "tests/database/database_test_support.h"
#include "tests/database/engine_pairs.h"

namespace quarvo {
namespace {

using testing_support::batch_row_count;
using testing_support::batch_rows_text;
using testing_support::TestDatabase;

const std::string batch = "060901-A";

// A survey in every table, as each engine would hold it. `speed` is the first vehicle's.
std::vector<QString> odd_survey(Engine engine, const std::string& number = batch,
                                const char* speed = nullptr) {
    const bool server = engine == Engine::PostgreSQL;
    const QString b = QString::fromLatin1(number.c_str());
    QString every_byte;
    for (int i = 0; i < 256; ++i)
        every_byte += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
    const QString dump = server ? QStringLiteral("'\\x%1'::bytea").arg(every_byte)
                                : QStringLiteral("X'%1'").arg(every_byte);
    // The server keeps a numeric as written; the file keeps 12.50 as the REAL 12.5.
    const QString first_speed = speed ? QString::fromLatin1(speed) : server ? "'12.50'" : "12.5";
    return {
        QStringLiteral("INSERT INTO \"Header\" VALUES ('%1', '', '\u00c6r\u00f8gade 5', "
                       "'06/09/2001', '08:30', '035', NULL, '045', 'MPH', 'North', "
                       "'School\tzone')")
            .arg(b),
        QStringLiteral("INSERT INTO \"Veh_Data\" VALUES ('%1', 0, '+', %2, '08:30 AM', "
                       "'06/09/01'), ('%1', 5, '-', 40, '08:30 AM', '06/09/01'), ('%1', 5, '?', "
                       "NULL, 'a\\b', '06/09/01'), ('%1', 5, '+', -3, '08:30 AM', NULL), ('%1', "
                       "10, '+', 7.25, '08:31 AM', '06/09/01'), ('%1', NULL, '+', 30, '', "
                       "'06/09/01')")
            .arg(b, first_speed),
        QStringLiteral("INSERT INTO \"Summary\" (\"Batch_Number\", \"Posted_Limit\", "
                       "\"Min_Speed\", \"85th_Percentile\") VALUES ('%1', '35', NULL, '40.5')")
            .arg(b),
        QStringLiteral("INSERT INTO \"Survey_Vehicles\" VALUES ('%1', 6)").arg(b),
        QStringLiteral("INSERT INTO \"Survey_Dumps\" VALUES ('%1', %2, 256, "
                       "'2001-06-09T08:30:00Z', NULL, 'line lost', 'abc')")
            .arg(b, dump),
        QStringLiteral("INSERT INTO \"Header_Corrections\" VALUES ('%1', 1, "
                       "'2001-06-10T09:00:00Z', 'Location', 'Elm', '\u00c6r\u00f8gade 5'), "
                       "('%1', 2, '2001-06-10T09:01:00Z', 'Zone', NULL, 'School\tzone')")
            .arg(b),
        QStringLiteral("INSERT INTO \"Survey_Figures\" (\"Batch_Number\", \"Direction\", "
                       "\"Figures_Version\", \"Calendar_Days\", \"Unit\", \"Vehicles\", "
                       "\"Measured\", \"Mean\", \"P50\", \"Average_Daily_Traffic\", "
                       "\"Free_Flowing\", \"Free_Flowing_P85\") VALUES ('%1', 'all', 1, 1, "
                       "'mph', 6, 4, 0.30000000000000004, 30, NULL, 3, 41.05), ('%1', '+', 1, 1, "
                       "'mph', 4, 3, 1e-7, 12.5, 2.5, NULL, NULL)")
            .arg(b),
    };
}

void store(const TestDatabase& db, const std::vector<QString>& statements) {
    for (const QString& statement : statements) db.execute(statement);
}

class Recorded : public CopyProgress {
  public:
    void done(const SurveyCopied& survey) override { surveys.push_back(survey); }
    std::vector<SurveyCopied> surveys;
    // Called once the vehicle rows of each survey are in the target.
    std::function<void()> after_rows;
    void rows(const std::string&, std::uint64_t written, std::uint64_t vehicles) override {
        if (after_rows && written == vehicles) after_rows();
    }
};

class CopyBetween : public testing_support::EnginePairTest {
  protected:
    void SetUp() override {
        EnginePairTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const TestDatabase* db : {source_.get(), target_.get()})
            ASSERT_TRUE(prepare_database(db->location()).ok());
    }

    const TestDatabase& source() const { return *source_; }
    const TestDatabase& target() const { return *target_; }

    Result<Done, CopyStop> copy(Recorded& told, std::vector<std::string> batches = {batch},
                                bool move = false) const {
        return copy_surveys({source_->location(), target_->location(), std::move(batches), move},
                            told);
    }
    SurveyCopied copy_one(bool move = false) const {
        Recorded told;
        auto copied = copy(told, {batch}, move);
        EXPECT_TRUE(copied.ok()) << (copied ? "" : copied.error().failure.message());
        EXPECT_EQ(told.surveys.size(), 1u);
        return told.surveys.empty() ? SurveyCopied{} : told.surveys.front();
    }
};

TEST_P(CopyBetween, CopiesEveryFieldOfEveryTableExactlyAndThenFindsItThere) {
    store(source(), odd_survey(GetParam().from));
    const auto before = batch_rows_text(source(), batch);
    ASSERT_EQ(batch_row_count(before), 1u + 6 + 1 + 1 + 1 + 2 + 2);
    const long radar = target().count("Radar");

    const SurveyCopied copied = copy_one();
    EXPECT_EQ(copied.outcome, CopyOutcome::Copied) << copied.detail;
    EXPECT_EQ(copied.vehicles, 6u);
    EXPECT_EQ(batch_rows_text(target(), batch), before);
    EXPECT_EQ(batch_rows_text(source(), batch), before);
    EXPECT_EQ(target().count("Radar"), radar);

    // Both sides keep the same digest now, and the next copy reads that.
    const QString kept = QStringLiteral(
        "SELECT \"Vehicles\", \"Vehicle_Rows\", \"Dump\", \"Capture\" FROM \"Survey_Digests\"");
    EXPECT_EQ(target().rows(kept), source().rows(kept));
    EXPECT_EQ(target().rows(kept).size(), 1u);
    const SurveyCopied again = copy_one();
    EXPECT_EQ(again.outcome, CopyOutcome::AlreadyThere);
    EXPECT_EQ(again.vehicles, 6u);
    EXPECT_EQ(batch_rows_text(target(), batch), before);
}

TEST_P(CopyBetween, OneSurveyInEachEnginesOwnFormsIsTheSameSurvey) {
    store(source(), odd_survey(GetParam().from));
    store(target(), odd_survey(GetParam().to));
    EXPECT_EQ(copy_one().outcome, CopyOutcome::AlreadyThere);
}

TEST_P(CopyBetween, AnotherSurveyUnderTheNumberIsRefusedAndTheOthersGoOn) {
    store(source(), odd_survey(GetParam().from));
    store(source(), odd_survey(GetParam().from, "060902-A"));
    store(target(), odd_survey(GetParam().to, batch, "13"));
    const auto there = batch_rows_text(target(), batch);
    Recorded told;
    ASSERT_TRUE(copy(told, {batch, "060902-A", "060903-A"}).ok());
    ASSERT_EQ(told.surveys.size(), 3u);
    EXPECT_EQ(told.surveys[0].outcome, CopyOutcome::OtherSurvey);
    EXPECT_EQ(told.surveys[1].outcome, CopyOutcome::Copied);
    EXPECT_EQ(told.surveys[2].outcome, CopyOutcome::NotStored);
    EXPECT_EQ(batch_rows_text(target(), batch), there);
    EXPECT_EQ(batch_rows_text(target(), "060902-A"), batch_rows_text(source(), "060902-A"));
}

TEST_P(CopyBetween, AMoveRemovesTheSurveyCheckedOrAlreadyThereAndNothingElse) {
    store(source(), odd_survey(GetParam().from));
    store(source(), odd_survey(GetParam().from, "060902-A"));
    store(target(), odd_survey(GetParam().to, "060902-A"));
    const auto moved = batch_rows_text(source(), batch);
    Recorded told;
    ASSERT_TRUE(copy(told, {batch, "060902-A"}, true).ok());
    ASSERT_EQ(told.surveys.size(), 2u);
    EXPECT_EQ(told.surveys[0].outcome, CopyOutcome::Copied);
    EXPECT_EQ(told.surveys[1].outcome, CopyOutcome::AlreadyThere);
    EXPECT_TRUE(told.surveys[0].removed && told.surveys[1].removed);
    EXPECT_EQ(batch_rows_text(target(), batch), moved);
    EXPECT_EQ(batch_row_count(batch_rows_text(source(), batch)), 0u);
    EXPECT_EQ(batch_row_count(batch_rows_text(source(), "060902-A")), 0u);
    EXPECT_EQ(source().count("Survey_Digests"), 0);
    EXPECT_EQ(source().count("Radar"), 1);
}

TEST_P(CopyBetween, AMoveKeepsASurveyThatChangedInTheSourceWhileItWasCopied) {
    store(source(), odd_survey(GetParam().from));
    Recorded told;
    told.after_rows = [this] {
        source().execute(QStringLiteral(
            "UPDATE \"Summary\" SET \"Posted_Limit\" = '40' WHERE \"Batch_Number\" = '060901-A'"));
    };
    ASSERT_TRUE(copy(told, {batch}, true).ok());
    ASSERT_EQ(told.surveys.size(), 1u);
    EXPECT_EQ(told.surveys[0].outcome, CopyOutcome::Copied);
    EXPECT_FALSE(told.surveys[0].removed);
    EXPECT_NE(told.surveys[0].not_removed.find("changed"), std::string::npos);
    EXPECT_EQ(batch_row_count(batch_rows_text(source(), batch)), 14u);
}

// A target that does not hold what was written: a trigger changing a row, or adding one.
struct Changer {
    const char* name;
    const char* sqlite;
    const char* postgres;
    const char* table;  // the table the check finds changed
};

const Changer changers[] = {
    {"SpeedsRaised",
     "CREATE TRIGGER raise AFTER INSERT ON \"Veh_Data\" BEGIN UPDATE \"Veh_Data\" SET \"Speed\" = "
     "\"Speed\" + 1 WHERE rowid = NEW.rowid; END",
     "CREATE FUNCTION raise() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.\"Speed\" := "
     "NEW.\"Speed\" + 1; RETURN NEW; END $$; CREATE TRIGGER raise BEFORE INSERT ON \"Veh_Data\" "
     "FOR EACH ROW EXECUTE FUNCTION raise()",
     "Veh_Data"},
    {"CorrectionAdded",
     "CREATE TRIGGER correct AFTER INSERT ON \"Header\" BEGIN INSERT INTO \"Header_Corrections\" "
     "VALUES (NEW.\"Batch_Number\", 99, 'then', 'Zone', NULL, 'x'); END",
     "CREATE FUNCTION correct() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
     "\"Header_Corrections\" VALUES (NEW.\"Batch_Number\", 99, 'then', 'Zone', NULL, 'x'); "
     "RETURN NULL; END $$; CREATE TRIGGER correct AFTER INSERT ON \"Header\" FOR EACH ROW "
     "EXECUTE FUNCTION correct()",
     "Header_Corrections"},
};

TEST_P(CopyBetween, ATargetThatChangesTheRowsKeepsNothingAndTheSourceKeepsTheSurvey) {
    for (const Changer& changer : changers) {
        SCOPED_TRACE(changer.name);
        SetUp();
        store(source(), odd_survey(GetParam().from));
        const auto before = batch_rows_text(source(), batch);
        target().execute(QString::fromLatin1(GetParam().to == Engine::SQLite ? changer.sqlite
                                                                             : changer.postgres));
        const SurveyCopied copied = copy_one(/*move=*/true);
        EXPECT_EQ(copied.outcome, CopyOutcome::CheckFailed);
        EXPECT_EQ(copied.detail, changer.table);
        EXPECT_FALSE(copied.removed);
        EXPECT_EQ(batch_row_count(batch_rows_text(target(), batch)), 0u);
        EXPECT_EQ(batch_rows_text(source(), batch), before);
    }
}

TEST_P(CopyBetween, AValueNoSurveyHoldsIsRefusedWithNothingWritten) {
    const char* beyond[] = {
        "UPDATE \"Header\" SET \"Location\" = 'Elm \u20ac' WHERE \"Batch_Number\" = '060901-A'",
        "UPDATE \"Veh_Data\" SET \"Veh_Direction\" = '\u20ac' WHERE \"Offset\" = 10"};
    for (const char* change : beyond) {
        SCOPED_TRACE(change);
        SetUp();
        store(source(), odd_survey(GetParam().from));
        source().execute(QString::fromUtf8(change));
        const SurveyCopied copied = copy_one();
        EXPECT_EQ(copied.outcome, CopyOutcome::Unreadable);
        EXPECT_NE(copied.detail.find("Latin-1"), std::string::npos) << copied.detail;
        EXPECT_EQ(batch_row_count(batch_rows_text(target(), batch)), 0u);
    }
}

TEST_P(CopyBetween, ASurveyStoredAgainUnderItsNumberWithoutItsKeptDigestIsReadAgain) {
    store(source(), odd_survey(GetParam().from));
    ASSERT_EQ(copy_one().outcome, CopyOutcome::Copied);
    // Deleted and stored again by a program that keeps no digest: the old one stays behind.
    for (const char* table : {"Header", "Veh_Data", "Summary", "Survey_Vehicles", "Survey_Dumps",
                              "Header_Corrections", "Survey_Figures"})
        source().execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    store(source(), odd_survey(GetParam().from, batch, "99"));
    source().execute(QStringLiteral("UPDATE \"Survey_Dumps\" SET \"Digest\" = 'another'"));
    EXPECT_EQ(copy_one().outcome, CopyOutcome::OtherSurvey);
}

QUARVO_IN_EVERY_DIRECTION(CopyBetween);

class CopyWithin : public testing_support::EngineTest {};

TEST_P(CopyWithin, ADatabaseIsNotCopiedIntoItself) {
    TestDatabase& db = prepared();
    store(db, odd_survey(GetParam()));
    const auto before = batch_rows_text(db, batch);
    Recorded told;
    auto copied = copy_surveys({db.location(), db.location(), {batch}, true}, told);
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().failure.problem, DatabaseProblem::BadAddress);
    EXPECT_TRUE(told.surveys.empty());
    EXPECT_EQ(batch_rows_text(db, batch), before);
}

QUARVO_ON_EACH_ENGINE(CopyWithin);

}  // namespace
}  // namespace quarvo

#include "summary/summary.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "tests/database/database_test_support.h"
#include "tests/row_difference.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;
using testing_support::TestDatabase;
using Expected = std::map<std::string, std::optional<std::string>>;

struct Vehicle {
    int offset;
    const char* direction;
    std::optional<std::string> speed;
};

// The hidden labels of the window, bound to every field of Summary.
struct HiddenLabels {
    explicit HiddenLabels(DataSource& Data1) {
        for (const char* field : summary_fields)
            Data1.bind(
                field, [this, field](const std::string& text) { captions[field] = text; },
                [this, field] { return captions[field]; });
    }
    std::map<std::string, std::string> captions;
};

SurveyHeader survey_header(const std::string& posted = "35", const std::string& mode = "MPH") {
    SurveyHeader header;
    header.Input_Batch_Number = "060901-A";
    header.Input_Posted_Speed = posted;
    header.Combo1 = mode;
    header.Input_Start_Time = "08:30";
    header.Input_Batch_Date = "06/09/2001";
    return header;
}

// The worked example: ten vehicles, the last one day, one hour, one minute and one second in.
std::vector<Vehicle> worked_example() {
    const int speeds[] = {28, 30, 33, 35, 36, 40, 41, 45, 52, 63};
    const char* directions[] = {"+", "+", "-", "+", "?", "+", "-", "+", "-", "+"};
    std::vector<Vehicle> vehicles;
    for (int i = 0; i < 10; ++i)
        vehicles.push_back({i == 9 ? 90061 : i * 600, directions[i], std::to_string(speeds[i])});
    return vehicles;
}

std::vector<Vehicle> speeds(std::vector<int> values) {
    std::vector<Vehicle> vehicles;
    for (std::size_t i = 0; i < values.size(); ++i)
        vehicles.push_back({static_cast<int>(i) * 60, "+", std::to_string(values[i])});
    return vehicles;
}

class Summaries : public EngineTest {
  protected:
    void add_vehicles(const std::vector<Vehicle>& vehicles, const std::string& batch = "060901-A") {
        Connection connection = db().connect();
        auto table = open_table(connection, "Veh_Data");
        ASSERT_TRUE(table.ok());
        for (const Vehicle& v : vehicles) {
            table->AddNew();
            table->Fields("Batch_Number").Value = batch;
            table->Fields("Offset").Value = std::to_string(v.offset);
            table->Fields("Veh_Direction").Value = v.direction;
            table->Fields("Speed").Value = v.speed;
            ASSERT_TRUE(table->Update().ok());
        }
        ASSERT_TRUE(table->Close().ok());
    }

    // Runs the summary as the import's last step and returns the stored row, field by field.
    Expected summarise(const SurveyHeader& header) {
        DataSource Data1(db().location(), "Summary");
        HiddenLabels labels(Data1);
        EXPECT_TRUE(Data1.open().ok());
        op = {};
        status = summary(header, Data1, db().location(), op);
        Expected row;
        QStringList columns;
        for (const char* field : summary_fields) columns << quoted(field);
        auto rows = db().rows("SELECT " + columns.join(", ") + " FROM \"Summary\"");
        if (rows.size() != 1) {
            ADD_FAILURE() << rows.size() << " Summary rows";
            return row;
        }
        for (std::size_t i = 0; i < summary_fields.size(); ++i) row[summary_fields[i]] = rows[0][i];
        return row;
    }

    RecordingOperator op;
    SummaryStatus status = SummaryStatus::Failed;
};

void expect_fields(const Expected& row, const Expected& expected) {
    for (const auto& [field, value] : expected) {
        auto found = row.find(field);
        ASSERT_NE(found, row.end()) << field;
        EXPECT_EQ(found->second, value) << field;
    }
}

const Expected worked_mph = {
    {"Batch_Number", "060901-A"},
    {"Posted_Limit", "35"},
    {"Number_Under", "4"},
    {"Number_Over", "6"},
    {"Averge_Over", "46.2"},
    {"Min_Speed", "28"},
    {"Max_Speed", "63"},
    {"Average_Speed", "40.3"},
    {"Pace_Low", "35.3"},
    {"Pace_High", "45.3"},
    {"Pace_Total", "4"},
    {"Total_Vehicles", "10"},
    {"Pace_Percent", "40 %"},
    {"85th_Percentile", "47"},
    {"Total_Approach", "6"},
    {"Total_Receeding", "3"},
    {"Total_Unknown", "1"},
    {"Total_Time", "1 Days, 1 Hrs, 01 Min"},
    {"Start_Time", "08:30 AM"},
    {"Stop_Time", "09:31 AM"},
    {"Start_Date", "06/09/01"},
    {"Stop_Date", "06/10/01"},
    {"Over_5", "2"},
    {"Over_10", "2"},
    {"Over_15", "0"},
    {"Over_20", "1"},
    {"Over_25", "0"},
    {"Over_26", "1"},
};

TEST_P(Summaries, TheWorkedExampleInMph) {
    prepared();
    add_vehicles(worked_example());
    const Expected row = summarise(survey_header());
    EXPECT_EQ(status, SummaryStatus::Stored);
    EXPECT_TRUE(op.told.empty());
    EXPECT_EQ(op.pointers, std::vector<Pointer>{Pointer::Default});
    EXPECT_TRUE(testing_support::same_fields(row, worked_mph));
}

TEST_P(Summaries, TheWorkedExampleInKph) {
    prepared();
    add_vehicles(worked_example());
    Expected expected = worked_mph;
    for (auto [field, value] : std::map<std::string, std::string>{{"Pace_Low", "30.3"},
                                                                  {"Pace_High", "50.3"},
                                                                  {"Pace_Total", "6"},
                                                                  {"Pace_Percent", "60 %"},
                                                                  {"Over_5", "4"},
                                                                  {"Over_10", "1"},
                                                                  {"Over_15", "1"},
                                                                  {"Over_20", "0"},
                                                                  {"Over_25", "0"},
                                                                  {"Over_26", "0"}})
        expected[field] = value;
    EXPECT_TRUE(testing_support::same_fields(summarise(survey_header("35", "KPH")), expected));
}

struct EdgeCase {
    const char* name;
    std::vector<Vehicle> vehicles;
    std::string posted;
    std::string mode;
    Expected expected;
};

const std::optional<std::string> empty;

TEST_P(Summaries, EdgeCases) {
    const std::vector<EdgeCase> cases = {
        {"a speed equal to the limit is under it; L+5 is in the first band, L+6 in the second",
         speeds({35, 40, 41}),
         "35",
         "MPH",
         {{"Number_Under", "1"}, {"Number_Over", "2"}, {"Over_5", "1"}, {"Over_10", "1"}}},
        {"no vehicle above the limit",
         speeds({20, 30}),
         "35",
         "MPH",
         {{"Number_Over", "0"},
          {"Averge_Over", empty},
          {"Over_5", "0"},
          {"Over_10", "0"},
          {"Over_15", "0"},
          {"Over_20", "0"},
          {"Over_25", "0"},
          {"Over_26", "0"}}},
        {"no vehicle in the pace band",
         speeds({10, 60}),
         "35",
         "MPH",
         {{"Pace_Low", "30.0"},
          {"Pace_High", "40.0"},
          {"Pace_Total", "0"},
          {"Pace_Percent", " %"}}},
        {"two in three within the pace band",
         speeds({38, 40, 50}),
         "35",
         "MPH",
         {{"Pace_Total", "2"}, {"Pace_Percent", "67 %"}}},
        {"bounds of the pace band count, read from their one-decimal texts",
         {{0, "+", "40.3"}, {60, "+", "50.3"}, {120, "+", "45.3"}},
         "35",
         "MPH",
         {{"Pace_Low", "40.3"}, {"Pace_High", "50.3"}, {"Pace_Total", "3"}}},
        {"posted text 035 is stored as typed and compares as 35",
         speeds({35, 36}),
         "035",
         "MPH",
         {{"Posted_Limit", "035"}, {"Number_Under", "1"}, {"Number_Over", "1"}}},
        {"posted text 35.5 compares as 36",
         speeds({36, 37}),
         "35.5",
         "MPH",
         {{"Posted_Limit", "35.5"}, {"Number_Under", "1"}, {"Number_Over", "1"}}},
        {"a vehicle without a speed counts by direction only",
         {{0, "+", "30"}, {60, "-", std::nullopt}},
         "35",
         "MPH",
         {{"Total_Vehicles", "1"},
          {"Total_Approach", "1"},
          {"Total_Receeding", "1"},
          {"Average_Speed", "30.0"},
          {"Total_Time", "0 Days, 0 Hrs, 01 Min"},
          {"Stop_Time", "08:31 AM"}}},
        {"speeds of zero leave the average and the percentile empty",
         speeds({0, 0}),
         "35",
         "MPH",
         {{"Average_Speed", empty},
          {"85th_Percentile", empty},
          {"Pace_Low", "-5.0"},
          {"Pace_High", "5.0"},
          {"Pace_Total", "2"},
          {"Pace_Percent", "100 %"}}},
        {"a pace band starting just below zero keeps the sign of its low bound",
         {{0, "+", "4.96"}, {60, "+", "4.98"}},
         "35",
         "MPH",
         {{"Average_Speed", "5.0"}, {"Pace_Low", "-.0"}, {"Pace_High", "10.0"}}},
        {"a mode that is neither MPH nor KPH has no pace band and no bands",
         worked_example(),
         "35",
         "mph",
         {{"Average_Speed", "40.3"},
          {"Pace_Low", empty},
          {"Pace_High", empty},
          {"Pace_Total", empty},
          {"Pace_Percent", empty},
          {"Over_5", empty},
          {"Over_26", empty},
          {"Total_Vehicles", "10"}}},
        {"a batch without vehicles: counts of 0, times and dates, nothing else",
         {},
         "35",
         "MPH",
         {{"Batch_Number", "060901-A"},
          {"Posted_Limit", "35"},
          {"Number_Under", "0"},
          {"Number_Over", "0"},
          {"Averge_Over", empty},
          {"Min_Speed", empty},
          {"Max_Speed", empty},
          {"Average_Speed", empty},
          {"Pace_Low", empty},
          {"Pace_High", empty},
          {"Pace_Total", empty},
          {"Total_Vehicles", "0"},
          {"Pace_Percent", empty},
          {"85th_Percentile", empty},
          {"Total_Approach", "0"},
          {"Total_Receeding", "0"},
          {"Total_Unknown", "0"},
          {"Total_Time", "0 Days, 0 Hrs, 00 Min"},
          {"Start_Time", "08:30 AM"},
          {"Stop_Time", "08:30 AM"},
          {"Start_Date", "06/09/01"},
          {"Stop_Date", "06/09/01"},
          {"Over_5", "0"},
          {"Over_26", "0"}}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        database_ = std::make_unique<TestDatabase>(GetParam());
        prepared();
        add_vehicles(c.vehicles);
        expect_fields(summarise(survey_header(c.posted, c.mode)), c.expected);
        EXPECT_EQ(status, SummaryStatus::Stored);
    }
}

TEST_P(Summaries, SelectsTheBatchByItsExactNumber) {
    prepared();
    add_vehicles(speeds({30}));
    add_vehicles(speeds({90, 95}), "060901-a");
    expect_fields(summarise(survey_header()),
                  {{"Total_Vehicles", "1"}, {"Max_Speed", "30"}, {"Number_Over", "0"}});
}

struct RefusalCase {
    const char* name;
    std::string SurveyHeader::*field;
    std::string value;
    std::string message;
};

TEST_P(Summaries, AHeaderItCannotUseStoresNoRowAndSaysWhy) {
    const RefusalCase cases[] = {
        {"limit", &SurveyHeader::Input_Posted_Speed, "99999999999",
         "The posted speed limit \"99999999999\" is too large to compare the speeds with."},
        {"band", &SurveyHeader::Input_Posted_Speed, "2147483640",
         "The posted speed limit \"2147483640\" is too large to compare the speeds with."},
        {"start time", &SurveyHeader::Input_Start_Time, "8h30",
         "The survey start time \"8h30\" is not a time of the form hh:mm."},
        {"start date", &SurveyHeader::Input_Batch_Date, "06/31/2001",
         "The survey start date \"06/31/2001\" is not a date."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        database_ = std::make_unique<TestDatabase>(GetParam());
        prepared();
        SurveyHeader header = survey_header();
        header.*c.field = c.value;
        DataSource Data1(db().location(), "Summary");
        HiddenLabels labels(Data1);
        const bool opened = Data1.open().ok();
        EXPECT_TRUE(opened);
        if (!opened) continue;
        RecordingOperator case_op;
        EXPECT_EQ(summary(header, Data1, db().location(), case_op), SummaryStatus::Refused);
        EXPECT_EQ(case_op.told, std::vector<std::string>{
                                    c.message + " The summary of batch 060901-A was not stored."});
        EXPECT_EQ(case_op.pointers, std::vector<Pointer>{Pointer::Default});
        EXPECT_EQ(db().count("Summary"), 0);
    }
}

TEST_P(Summaries, ADatabaseFailureStoresNoRowAndSaysWhy) {
    prepared();
    add_vehicles(worked_example());
    DataSource Data1(db().location(), "Summary");
    HiddenLabels labels(Data1);
    ASSERT_TRUE(Data1.open().ok());
    db().execute("DROP TABLE \"Summary\"");
    EXPECT_EQ(summary(survey_header(), Data1, db().location(), op), SummaryStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0],
              "The survey database " + db().location().describe() +
                  " lacks a table or a field the system needs (" +
                  (GetParam() == Engine::SQLite ? "no such table: Summary"
                                                : "relation \"Summary\" does not exist") +
                  "). The summary of batch 060901-A was not stored.");
    EXPECT_EQ(op.pointers, std::vector<Pointer>{Pointer::Default});
}

TEST_P(Summaries, AsTheLastStepOfAnImportItIsStoredWithTheSurveyOrNotAtAll) {
    const std::string dump = testing_support::survey_dump("5,+,31,20,-,44,38,+,29,+++*");
    struct Case {
        const char* name;
        std::string posted;
        bool summary_table;
        ImportStatus imported;
        SummaryStatus summarised;
        long headers, summaries;
    };
    const Case cases[] = {
        {"stored", "35", true, ImportStatus::Stored, SummaryStatus::Stored, 1, 1},
        // A refusal of the summary leaves the survey stored, as when the summary ran after it.
        {"refused", "99999999999", true, ImportStatus::Stored, SummaryStatus::Refused, 1, 0},
        // A failure of the database in the summary undoes the whole import.
        {"failed", "35", false, ImportStatus::Failed, SummaryStatus::Failed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database_ = std::make_unique<TestDatabase>(GetParam());
        prepared();
        SurveyHeader header = testing_support::completed_header(dump);
        header.Input_Posted_Speed = c.posted;
        DataSource Data1(db().location(), "Summary");
        HiddenLabels labels(Data1);
        ASSERT_TRUE(Data1.open().ok());
        if (!c.summary_table) db().execute("DROP TABLE \"Summary\"");
        op = {};
        SummaryStatus summarised = SummaryStatus::Stored;
        EXPECT_EQ(import_survey(header, dump, db().location(), op,
                                summary_step(header, Data1, summarised))
                      .status,
                  c.imported);
        EXPECT_EQ(summarised, c.summarised);
        EXPECT_EQ(db().count("Header"), c.headers);
        if (c.summary_table) {
            EXPECT_EQ(db().count("Summary"), c.summaries);
        }
        ASSERT_FALSE(op.told.empty());
        if (c.imported == ImportStatus::Stored) {
            EXPECT_EQ(op.told[0], "3 records added");
        }
        if (c.summarised == SummaryStatus::Stored) {
            EXPECT_EQ(op.told.size(), 1u);
            EXPECT_EQ(db().value("SELECT \"Total_Vehicles\" FROM \"Summary\""), "3");
            EXPECT_EQ(labels.captions["Total_Vehicles"], "3");
        } else if (c.summarised == SummaryStatus::Refused) {
            // Told after the count, as when the operator had closed the count first.
            EXPECT_EQ(op.told, (std::vector<std::string>{
                                   "3 records added",
                                   "The posted speed limit \"99999999999\" is too large to "
                                   "compare the speeds with. The summary of batch 060901-A was "
                                   "not stored."}));
        } else {
            EXPECT_EQ(op.told.size(), 1u);
            EXPECT_TRUE(op.told[0].ends_with(" Nothing of this survey was stored.")) << op.told[0];
        }
        EXPECT_EQ(op.pointers.back(), Pointer::Default);
    }
}

QUARVO_ON_EACH_ENGINE(Summaries);

}  // namespace
}  // namespace quarvo

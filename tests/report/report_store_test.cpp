// The survey report read from real databases: an SQLite file and a PostgreSQL database.

#include "report/survey/report_store.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/data_source.h"
#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "database/vehicle_columns.h"
#include "report/survey_documents/report_json.h"
#include "summary/summary.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;

struct Vehicle {
    int offset;
    const char* direction;
    std::optional<std::string> speed;
    const char* time = "08:30 AM";
    const char* date = "06/09/01";
};

SurveyHeader header_of(const std::string& batch, const std::string& date = "06/09/2001",
                       const std::string& location = "Elm Rd") {
    SurveyHeader header;
    header.Input_Batch_Number = batch;
    header.Input_Batch_Date = date;
    header.Input_Start_Time = "08:30";
    header.Input_Posted_Speed = "35";
    header.Input_Location = location;
    header.Input_Direction = "North";
    header.Input_Zone = "School";
    header.Combo1 = "MPH";
    return header;
}

std::vector<Vehicle> worked_example() {
    const int speeds[] = {28, 30, 33, 35, 36, 40, 41, 45, 52, 63};
    const char* directions[] = {"+", "+", "-", "+", "?", "+", "-", "+", "-", "+"};
    std::vector<Vehicle> vehicles;
    for (int i = 0; i < 10; ++i)
        vehicles.push_back(
            {i * 600, directions[i], std::to_string(speeds[i]), i < 5 ? "08:30 AM" : "09:40 AM"});
    return vehicles;
}

class ReportStore : public EngineTest {
  protected:
    // Vehicle rows of the batch, one after the other.
    void add_rows(const std::string& batch, const std::vector<Vehicle>& vehicles) {
        Connection connection = db().connect();
        auto table = open_table(connection, "Veh_Data");
        ASSERT_TRUE(table.ok());
        for (const Vehicle& v : vehicles) {
            table->AddNew();
            table->Fields("Batch_Number").Value = batch;
            table->Fields("Offset").Value = std::to_string(v.offset);
            table->Fields("Veh_Direction").Value = v.direction;
            table->Fields("Speed").Value = v.speed;
            table->Fields("Time").Value = v.time;
            table->Fields("Date").Value = v.date;
            ASSERT_TRUE(table->Update().ok());
        }
        ASSERT_TRUE(table->Close().ok());
    }

    void store(const SurveyHeader& header, const std::vector<Vehicle>& vehicles,
               bool with_summary = true) {
        {
            Connection connection = db().connect();
            auto stored = store_header(connection, header, header.Input_Batch_Number);
            ASSERT_TRUE(stored.ok()) << stored.error().message();
        }
        add_rows(header.Input_Batch_Number, vehicles);
        if (!with_summary) return;
        DataSource Data1(db().location(), "Summary");
        std::map<std::string, std::string> labels;
        for (const char* field : summary_fields)
            Data1.bind(
                field, [&labels, field](const std::string& text) { labels[field] = text; },
                [&labels, field] { return labels[field]; });
        ASSERT_TRUE(Data1.open().ok());
        RecordingOperator op;
        ASSERT_EQ(summary(header, Data1, db().location(), op), SummaryStatus::Stored);
    }
};

TEST_P(ReportStore, TheBatchFiguresBesideItsStoredSummary) {
    prepared();
    store(header_of("060901-A"), worked_example());
    // Other batches, one differing only in letter case, stay out of the report.
    store(header_of("060901-a"), {{0, "+", "99"}});
    store(header_of("060901-B"), {{0, "-", "10"}, {5, "-", "11"}});

    auto report = load_survey_report(db().location(), "060901-A");
    ASSERT_TRUE(report.ok()) << report.error().message;
    EXPECT_EQ(report->batch, "060901-A");
    EXPECT_EQ(report->header_text("Location"), "Elm Rd");
    EXPECT_EQ(report->unit, "mph");
    EXPECT_EQ(report->limit, 35);
    const GroupFigures& all = report->group(ReportDirection::All);
    EXPECT_EQ(all.vehicles, 10u);
    ASSERT_TRUE(all.speeds.has_value());
    EXPECT_DOUBLE_EQ(all.speeds->mean, 40.3);
    EXPECT_EQ(all.speeds->percentiles, (std::array<double, 4>{30, 36, 52, 63}));
    EXPECT_EQ(all.over_limit->vehicles, 6u);
    EXPECT_EQ(report->group(ReportDirection::Approaching).vehicles, 6u);
    ASSERT_EQ(report->hourly.hours.size(), 2u);
    EXPECT_EQ(report->hourly.hours[0].vehicles[0], 5u);
    EXPECT_EQ(report->hourly.hours[1].vehicles[0], 5u);
    EXPECT_EQ(report->hourly.peak[0], 0u);

    ASSERT_TRUE(report->stored_summary.has_value());
    std::map<std::string, std::optional<std::string>> stored;
    for (const StoredField& field : *report->stored_summary) stored[field.name] = field.value;
    EXPECT_EQ(stored.size(), summary_fields.size());
    EXPECT_EQ(stored["85th_Percentile"], "47");
    EXPECT_EQ(stored["Pace_Percent"], "40 %");
    EXPECT_EQ(stored["Averge_Over"], "46.2");
}

TEST_P(ReportStore, ABatchNotStoredAnEmptyBatchAndASpeedlessVehicle) {
    prepared();
    store(header_of("060901-E"), {}, false);
    store(header_of("060901-N"), {{0, "+", "40"}, {1, "-", std::nullopt}}, false);

    auto missing = load_survey_report(db().location(), "060901-Z");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().problem, ReportProblem::NotStored);
    EXPECT_EQ(missing.error().message, "Batch 060901-Z is not stored in the survey database.");

    auto empty = load_survey_report(db().location(), "060901-E");
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    EXPECT_TRUE(empty->nothing_to_report());
    EXPECT_FALSE(empty->stored_summary.has_value());

    auto speedless = load_survey_report(db().location(), "060901-N");
    ASSERT_TRUE(speedless.ok()) << speedless.error().message;
    EXPECT_EQ(speedless->group(ReportDirection::All).vehicles, 2u);
    EXPECT_EQ(speedless->group(ReportDirection::All).measured, 1u);
    EXPECT_EQ(speedless->group(ReportDirection::Receding).vehicles, 1u);
    EXPECT_FALSE(speedless->group(ReportDirection::Receding).speeds.has_value());
}

TEST_P(ReportStore, VehiclesAreVisitedInRecordOrder) {
    prepared();
    store(header_of("060901-A"),
          {{30, "+", "40"}, {10, "-", "30", "08:30 AM"}, {20, "?", std::nullopt}, {10, "+", "31"}},
          false);
    Connection connection = db().connect();
    std::vector<std::vector<std::optional<std::string>>> rows;
    auto visited = visit_batch_vehicles(connection, "060901-A", [&](const StoredRow& row) {
        std::vector<std::optional<std::string>> values;
        for (const StoredField& field : row) values.push_back(field.value);
        rows.push_back(values);
    });
    ASSERT_TRUE(visited.ok()) << visited.error().message();
    EXPECT_EQ(*visited, 4u);
    using Values = std::vector<std::optional<std::string>>;
    EXPECT_EQ(rows, (std::vector<Values>{
                        {"060901-A", "10", "-", "30", "08:30 AM", "06/09/01"},
                        {"060901-A", "10", "+", "31", "08:30 AM", "06/09/01"},
                        {"060901-A", "20", "?", std::nullopt, "08:30 AM", "06/09/01"},
                        {"060901-A", "30", "+", "40", "08:30 AM", "06/09/01"},
                    }));
}

// Rows stored in record order are read as stored, and any other order is sorted, whatever rows of
// other surveys lie among them: by offset, rows of one offset as they were stored.
TEST_P(ReportStore, RecordOrderWhateverTheOrderStored) {
    struct Case {
        const char* name;
        std::vector<Vehicle> first;  // stored with the Header row
        std::vector<Vehicle> later;  // stored after another survey's rows
        std::vector<std::pair<int, std::string>> expected;
    };
    const Case cases[] = {
        {"in order, ties as stored",
         {{0, "-", "30"}, {0, "+", "31"}, {20, "?", "32"}, {20, "-", "33"}},
         {},
         {{0, "-"}, {0, "+"}, {20, "?"}, {20, "-"}}},
        {"in order across another survey's rows",
         {{0, "+", "30"}, {60, "-", "31"}},
         {{60, "?", "32"}, {90, "+", "33"}},
         {{0, "+"}, {60, "-"}, {60, "?"}, {90, "+"}}},
        {"an offset lower than the one before",
         {{0, "+", "30"}, {60, "-", "31"}, {120, "?", "32"}},
         {{90, "+", "33"}, {120, "-", "34"}},
         {{0, "+"}, {60, "-"}, {90, "+"}, {120, "?"}, {120, "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database_ = std::make_unique<testing_support::TestDatabase>(GetParam());
        prepared();
        store(header_of("060901-A"), c.first, false);
        store(header_of("060901-B"), {{5, "+", "50"}, {6, "-", "51"}}, false);
        add_rows("060901-A", c.later);
        Connection connection = db().connect();
        std::vector<std::pair<int, std::string>> order;
        auto visited = visit_batch_vehicles(connection, "060901-A", [&](const StoredRow& row) {
            order.emplace_back(std::stoi(row[1].value.value_or("-1")),
                               row[2].value.value_or(std::string()));
        });
        ASSERT_TRUE(visited.ok()) << visited.error().message();
        EXPECT_EQ(order, c.expected);
    }
}

// Numbers are read as the engine stores them, texts without a copy: every figure as the texts
// of the same rows give it, whatever the rows hold.
TEST_P(ReportStore, StoredValuesCountAsTheirTextsRead) {
    prepared();
    std::vector<Vehicle> vehicles = worked_example();
    // Whole numbers and others, some with more digits than the text of a report keeps.
    // Its text of fifteen digits reads as 40, in the next band.
    const char* speeds[] = {"39.99999999999999",
                            "40.123456789012345678",
                            "-0.0",
                            "0.1",
                            "9007199254740993",
                            "-3",
                            "100000000000000000000",
                            "44.25",
                            "35.5"};
    const char* directions[] = {"+", "-", "\xe9", "+", "-", "?", "+", "-", "+"};
    for (std::size_t i = 0; i < std::size(speeds); ++i)
        vehicles.push_back({static_cast<int>(6000 + i * 7), directions[i], speeds[i],
                            i % 2 == 0 ? "09:41 AM" : "not a time", "06/10/01"});
    vehicles.push_back({6100, "+", std::nullopt});
    vehicles.push_back({7000, "+", "30", "09:50 AM"});
    vehicles.push_back({7003, "+", "31", "09:50 AM"});
    store(header_of("060901-A"), vehicles, false);
    Connection connection = db().connect();
    for (const char* update :
         {"UPDATE \"Veh_Data\" SET \"Offset\" = \"Offset\" + 0.333333333333333333 WHERE "
          "\"Offset\" = 600",
          "UPDATE \"Veh_Data\" SET \"Offset\" = \"Offset\" + 0.5 WHERE \"Offset\" = 1200",
          "UPDATE \"Veh_Data\" SET \"Offset\" = NULL WHERE \"Offset\" = 1800",
          // Its text of fifteen digits reads as 7003.5, which rounds to an even 7004: a headway
          // of 4 seconds, free-flowing, where 7003 is one of 3.
          "UPDATE \"Veh_Data\" SET \"Offset\" = 7003.499999999999 WHERE \"Offset\" = 7003"})
        ASSERT_TRUE(connection.execute(QString::fromLatin1(update)).ok()) << update;

    auto report = load_survey_report(connection, "060901-A");
    ASSERT_TRUE(report.ok()) << report.error().message;
    auto header = load_header(connection, "060901-A");
    ASSERT_TRUE(header.ok()) << header.error().message;
    ReportBuilder builder("060901-A", std::move(*header));
    static constexpr const char* columns[] = {"Veh_Direction", "Speed", "Time", "Date", "Offset"};
    std::array<std::optional<std::string>, std::size(columns)> texts;
    auto read = read_vehicle_columns(connection, "060901-A", columns, [&](ColumnTexts row) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = row[i] ? std::optional<std::string>(*row[i]) : std::nullopt;
        builder.add(texts[0], texts[1], texts[2], texts[3], texts[4]);
    });
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(*read, vehicles.size());
    SurveyReport expected = std::move(builder).finish();
    expected.download = report->download;
    expected.corrections = report->corrections;
    EXPECT_EQ(report_json(*report), report_json(expected));
}

TEST_P(ReportStore, StoredSurveysTheLatestFirst) {
    prepared();
    store(header_of("060901-A", "06/09/2001", "Elm Rd"), {{0, "+", "30"}}, false);
    store(header_of("111201-A", "11/12/2001", "Oak St, \"north\""), {}, false);
    store(header_of("060901-B", "06/09/2001", "Elm Rd"), {{0, "+", "30"}, {1, "+", "31"}}, false);
    store(header_of("123100-A", "12/31/2000", "Main St"), {{0, "+", "30"}}, false);
    auto surveys = stored_surveys(db().location());
    ASSERT_TRUE(surveys.ok()) << surveys.error().message();
    std::vector<std::tuple<std::string, std::string, std::string, std::size_t>> listed;
    for (const StoredSurvey& s : *surveys)
        listed.emplace_back(s.batch, s.date, s.location, s.vehicles);
    EXPECT_EQ(listed, (std::vector<std::tuple<std::string, std::string, std::string, std::size_t>>{
                          {"111201-A", "11/12/2001", "Oak St, \"north\"", 0},
                          {"060901-A", "06/09/2001", "Elm Rd", 1},
                          {"060901-B", "06/09/2001", "Elm Rd", 2},
                          {"123100-A", "12/31/2000", "Main St", 1},
                      }));
}

QUARVO_ON_EACH_ENGINE(ReportStore);

TEST(ReportStoreFailure, AMissingDatabaseIsAnEngineFailure) {
    QTemporaryDir dir;
    const DatabaseLocation location = database_location(dir.path() + "/none").value();
    auto report = load_survey_report(location, "060901-A");
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().problem, ReportProblem::Database);
    EXPECT_NE(report.error().message.find("cannot be opened"), std::string::npos)
        << report.error().message;
    EXPECT_FALSE(stored_surveys(location).ok());
}

}  // namespace
}  // namespace quarvo

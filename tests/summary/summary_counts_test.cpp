// The summary an import works out from the counts it keeps of its rows, and the summary computed
// again from one read of the stored rows, against the summary's statements over the same rows:
// every field the same text, on both engines, for many surveys. Where the import could count (whole
// speeds), it runs no statement over the vehicle rows at all, which SQLite's trace of every
// statement shows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/data_source.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "database/vehicle_columns.h"
#include "database/vehicle_tally.h"
#include "summary/batch_aggregates.h"
#include "summary/recompute_summary.h"
#include "summary/summary.h"
#include "tests/database/database_test_support.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;

// The statements SQLite runs on any connection of this process while `tracing` is set.
std::mutex traced_mutex;
bool tracing = false;
std::vector<std::string> traced;

int trace_statement(unsigned type, void*, void* statement, void*) {
    if (type != SQLITE_TRACE_STMT) return 0;
    std::lock_guard lock(traced_mutex);
    if (tracing) traced.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

int trace_connection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace_statement, nullptr);
    return SQLITE_OK;
}

void set_tracing(bool on) {
    static const bool registered =
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection)) == SQLITE_OK;
    EXPECT_TRUE(registered);
    std::lock_guard lock(traced_mutex);
    tracing = on;
    if (on) traced.clear();
}

// The summary's aggregates over the vehicle rows among the statements traced.
std::size_t aggregates_over_rows() {
    std::lock_guard lock(traced_mutex);
    std::size_t found = 0;
    for (const std::string& sql : traced) {
        const bool of_a_column = sql.find("(\"Speed\") AS") != std::string::npos ||
                                 sql.find("(\"Veh_Direction\") AS") != std::string::npos ||
                                 sql.find("(\"Offset\") AS") != std::string::npos;
        if (of_a_column && sql.find("FROM \"Veh_Data\" WHERE") != std::string::npos) ++found;
    }
    return found;
}

struct Vehicle {
    int offset;
    std::string direction;
    std::string speed;  // as the dump has it; empty: not measured
};

struct Survey {
    std::string name;
    std::vector<Vehicle> vehicles;
    std::string posted = "35";
    std::string mode = "MPH";
    // Whether the import counts every speed (whole, from 0 to 4095) and so runs no statement.
    bool counted = true;
};

std::vector<Vehicle> with_speeds(const std::vector<std::string>& speeds,
                                 const std::string& direction = "+") {
    std::vector<Vehicle> vehicles;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        vehicles.push_back({static_cast<int>(i) * 37, direction, speeds[i]});
    return vehicles;
}

std::vector<std::string> texts(std::initializer_list<int> speeds) {
    std::vector<std::string> out;
    for (int speed : speeds) out.push_back(std::to_string(speed));
    return out;
}

std::vector<std::string> thirty_and_thirty_one(int thirties, int thirty_ones) {
    std::vector<std::string> speeds(static_cast<std::size_t>(thirties), "30");
    speeds.insert(speeds.end(), static_cast<std::size_t>(thirty_ones), "31");
    return speeds;
}

// Speeds at every edge of the bands and of the limit, for limit L and band width w.
std::vector<std::string> band_edges(int limit, int width) {
    std::vector<std::string> speeds;
    for (int band = 0; band <= 6; ++band)
        for (int step : {-1, 0, 1}) speeds.push_back(std::to_string(limit + band * width + step));
    return speeds;
}

// Surveys of a few hundred vehicles at random, each with its own limit and mode.
std::vector<Survey> random_surveys(int count) {
    std::mt19937 random(4141);
    const char* directions[] = {"+", "-", "?"};
    std::vector<Survey> surveys;
    for (int i = 0; i < count; ++i) {
        Survey s;
        s.name = "random survey " + std::to_string(i);
        s.mode = i % 2 == 0 ? "MPH" : "KPH";
        const int limit = 15 + static_cast<int>(random() % 60);
        s.posted = std::to_string(limit);
        std::normal_distribution<double> speed(limit + 3.0, 4.0 + i % 12);
        const std::size_t vehicles = 1 + random() % 400;
        int offset = static_cast<int>(random() % 50);
        for (std::size_t v = 0; v < vehicles; ++v) {
            offset += static_cast<int>(random() % 900);
            const int measured = std::max(0, static_cast<int>(speed(random)));
            // A vehicle now and then without a measured speed.
            s.vehicles.push_back({offset, directions[random() % 3],
                                  random() % 53 == 0 ? std::string() : std::to_string(measured)});
        }
        surveys.push_back(std::move(s));
    }
    return surveys;
}

std::vector<Survey> surveys() {
    std::vector<Survey> all = {
        {"no vehicle", {}},
        {"one vehicle", with_speeds({"41"})},
        {"one vehicle in KPH", with_speeds({"41"}), "35", "KPH"},
        {"two vehicles", {{0, "+", "30"}, {90061, "-", "52"}}},
        {"two vehicles in KPH", {{0, "+", "30"}, {90061, "-", "52"}}, "35", "KPH"},
        {"one direction only", with_speeds(texts({28, 36, 44, 52}), "-")},
        {"unknown directions only", with_speeds(texts({33, 34}), "?")},
        {"all speeds equal", with_speeds(texts({40, 40, 40, 40, 40}))},
        {"all speeds equal to the limit", with_speeds(texts({35, 35, 35}))},
        {"all speeds zero", with_speeds(texts({0, 0, 0}))},
        {"band edges in MPH", with_speeds(band_edges(35, 5))},
        {"band edges in KPH", with_speeds(band_edges(50, 10)), "50", "KPH"},
        {"pace edges: an average of 40.25", with_speeds(texts({40, 40, 40, 41}))},
        {"pace edges: an average of 40.75", with_speeds(texts({40, 41, 41, 41}))},
        {"an average of a third", with_speeds(texts({40, 40, 41}))},
        {"an average of two thirds", with_speeds(texts({40, 41, 41}))},
        // 1,921 / 63: PostgreSQL's average to 16 decimals reads back one step of a double away
        // from the double nearest the quotient, which SQLite's average is.
        {"an average the engines round apart", with_speeds(thirty_and_thirty_one(32, 31))},
        {"a long survey", {{0, "+", "31"}, {2'000'000, "-", "33"}, {1'999'999, "?", "37"}}},
        {"speeds without a measure", {{0, "+", ""}, {10, "-", "44"}, {20, "?", ""}}},
        {"no speed measured at all", {{0, "+", ""}, {10, "-", ""}}},
        {"speeds with leading zeros", with_speeds({"035", "041", "007"})},
        {"posted text 035", with_speeds(texts({34, 35, 36})), "035"},
        {"posted text 35.5", with_speeds(texts({35, 36, 37})), "35.5"},
        {"posted limit 1", with_speeds(texts({0, 1, 2, 6, 7, 26, 27})), "1"},
        {"a mode neither MPH nor KPH", with_speeds(texts({30, 40})), "35", "mph"},
        {"the fastest speed counted", with_speeds({"4095", "30"})},
        // Not counted: the statements decide, and the import asks them.
        {"a speed past the counts", with_speeds({"4096", "30"}), "35", "MPH", false},
        {"speeds that are not whole", with_speeds({"40.3", "50.3", "45.3"}), "35", "MPH", false},
        // Stored as the number it is, which the counts take.
        {"a speed with a sign", with_speeds({"+41", "30"})},
    };
    for (Survey& s : random_surveys(24)) all.push_back(std::move(s));
    return all;
}

// The dump of the survey numbered `number`, its start on a day of June 2001 and its location
// code its own, every record read.
std::string dump_of(const Survey& s, std::size_t number) {
    std::string stream;
    for (const Vehicle& v : s.vehicles)
        stream += std::to_string(v.offset) + "," + v.direction + "," + v.speed + ",";
    std::string dump = testing_support::survey_dump(stream + "+++*");
    const std::size_t day = 1 + number / 26;
    dump.replace(sign::header_position::day - 1, 2, (day < 10 ? "0" : "") + std::to_string(day));
    const std::string code = std::to_string(10000 + number);
    dump.replace(sign::header_position::location_code - 1, code.size(), code);
    return dump;
}

// The labels the summary fills, bound to every field of Summary.
struct Labels {
    explicit Labels(DataSource& Data1) {
        for (const char* field : summary_fields)
            Data1.bind(
                field, [this, field](const std::string& text) { fields[field] = text; },
                [this, field] { return fields[field]; });
    }
    std::map<std::string, std::string> fields;
};

class SummaryFromCounts : public EngineTest {
  protected:
    // The batch's Summary rows as stored, every field.
    std::vector<testing_support::TestDatabase::Row> summary_rows(const std::string& batch) {
        QStringList columns;
        for (const char* field : summary_fields) columns << quoted(field);
        return db().rows("SELECT " + columns.join(", ") +
                         " FROM \"Summary\" WHERE \"Batch_Number\" = '" +
                         QString::fromStdString(batch) + "'");
    }

    // The header of the survey numbered `number`, as the operator completes it.
    static SurveyHeader header_of(const Survey& s, const std::string& dump, std::size_t number) {
        SurveyHeader header =
            testing_support::completed_header(dump, std::string(1, char('A' + number % 26)));
        header.Input_Posted_Speed = s.posted;
        header.Combo1 = s.mode;
        return header;
    }

    // Imports the survey as the headless command does, its summary the last step, the summary's
    // labels into `labels`.
    void import(const Survey& s, const std::string& dump, const SurveyHeader& header,
                std::map<std::string, std::string>& labels) {
        DataSource counted(db().location(), "Summary");
        Labels from_counts(counted);
        ASSERT_TRUE(counted.open().ok());
        RecordingOperator op;
        SummaryStatus status = SummaryStatus::Failed;
        if (GetParam() == Engine::SQLite) set_tracing(true);
        const ImportOutcome imported =
            import_survey(header, dump, db().location(), op, summary_step(header, counted, status));
        if (GetParam() == Engine::SQLite) {
            set_tracing(false);
            if (s.counted)
                EXPECT_EQ(aggregates_over_rows(), 0u);
            else
                EXPECT_GT(aggregates_over_rows(), 0u);
        }
        ASSERT_EQ(imported.status, ImportStatus::Stored) << testing::PrintToString(op.told);
        ASSERT_EQ(imported.records, s.vehicles.size());
        ASSERT_EQ(status, SummaryStatus::Stored) << testing::PrintToString(op.told);
        labels = from_counts.fields;
    }
};

TEST_P(SummaryFromCounts, EveryFieldIsWhatTheStatementsGive) {
    prepared();
    const std::vector<Survey> all = surveys();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Survey& s = all[i];
        SCOPED_TRACE(s.name);
        const std::string dump = dump_of(s, i);
        const SurveyHeader header = header_of(s, dump, i);
        std::map<std::string, std::string> from_counts;
        import(s, dump, header, from_counts);
        if (HasFatalFailure()) return;

        // The statements over the rows as stored.
        DataSource stated(db().location(), "Summary");
        Labels from_statements(stated);
        ASSERT_TRUE(stated.open().ok());
        RecordingOperator statements_op;
        ASSERT_EQ(summary(header, stated, db().location(), statements_op), SummaryStatus::Stored);
        for (const char* field : summary_fields)
            EXPECT_EQ(from_counts[field], from_statements.fields[field]) << field;

        // Computed again from the stored rows ("Compute Summary"), it stores the same row.
        const auto stored = summary_rows(header.Input_Batch_Number);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0], stored[1]);
        RecordingOperator again_op;
        ASSERT_EQ(recompute_summary(db().location(), header.Input_Batch_Number, again_op),
                  RecomputeStatus::Stored);
        const auto again = summary_rows(header.Input_Batch_Number);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0], stored[0]);
    }
}

// The conditions of the summary's statements around the limit L with bands of width w, and a
// pace band read from one-decimal texts.
std::vector<SpeedCondition> conditions(int L, int w) {
    const auto whole = [](int value, bool included = false) {
        return SpeedBound{QVariant(static_cast<qlonglong>(value)), static_cast<double>(value),
                          included};
    };
    const auto text = [](double value) {
        return SpeedBound{QVariant(QString::number(value, 'f', 1)), value, true};
    };
    std::vector<SpeedCondition> all = {{},
                                       {std::nullopt, whole(L, true)},
                                       {whole(L), std::nullopt},
                                       {whole(L + 5 * w), std::nullopt},
                                       {text(L - 4.7), text(L + 5.3)}};
    for (int band = 0; band < 5; ++band)
        all.push_back({whole(L + band * w), whole(L + (band + 1) * w, true)});
    return all;
}

// Each aggregate from the counts is the very number its statement gives, to the last bit.
TEST_P(SummaryFromCounts, EveryAggregateIsTheStatementsOwnNumber) {
    prepared();
    const std::vector<Survey> all = surveys();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Survey& s = all[i];
        if (!s.counted) continue;
        SCOPED_TRACE(s.name);
        const std::string dump = dump_of(s, i);
        const SurveyHeader header = header_of(s, dump, i);
        std::map<std::string, std::string> labels;
        import(s, dump, header, labels);
        if (HasFatalFailure()) return;

        Connection connection = db().connect();
        VehicleTally tally;
        const char* const columns[] = {"Veh_Direction", "Speed", "Offset"};
        ASSERT_TRUE(
            read_vehicle_columns(connection, header.Input_Batch_Number, columns,
                                 [&](ColumnTexts row) { tally.add(row[0], row[1], row[2]); })
                .ok());
        ASSERT_TRUE(tally.exact());
        const auto stated = statement_aggregates(connection, header.Input_Batch_Number);
        const auto counted = tally_aggregates(connection, tally);
        const auto same = [](const Aggregate& a, const Aggregate& b) {
            ASSERT_TRUE(a.ok() && b.ok());
            EXPECT_EQ(a->has_value(), b->has_value());
            if (a->has_value() && b->has_value()) {
                EXPECT_EQ(**a, **b);
            }
        };
        for (const SpeedCondition& where : conditions(std::stoi(s.posted), 5)) {
            same(counted->count_speeds("Count", where), stated->count_speeds("Count", where));
            same(counted->average_speed("Mean", where), stated->average_speed("Mean", where));
        }
        same(counted->least_speed(), stated->least_speed());
        same(counted->greatest_speed(), stated->greatest_speed());
        for (const char* direction : {"+", "-", "?"})
            same(counted->count_direction("Count", direction),
                 stated->count_direction("Count", direction));
        same(counted->largest_offset(), stated->largest_offset());
    }
}

// Rows of the batch's number that another program left without a Header row are read by the
// statements; the import's counts hold only its own rows, so the statements decide then, and a
// refusal after the Header step takes out the import's rows and leaves those.
TEST_P(SummaryFromCounts, RowsStoredBeforeUnderTheNumberAreCountedAsTheStatementsCountThem) {
    prepared();
    const Survey s{"the survey", with_speeds(texts({30, 40, 50}))};
    const std::string dump = dump_of(s, 0);
    const SurveyHeader header = header_of(s, dump, 0);
    db().execute(
        "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", "
        "\"Speed\") VALUES ('" +
        QString::fromStdString(header.Input_Batch_Number) + "', 7, '-', 90)");
    Survey with_orphan = s;
    with_orphan.counted = false;
    std::map<std::string, std::string> labels;
    import(with_orphan, dump, header, labels);
    if (HasFatalFailure()) return;
    EXPECT_EQ(labels["Total_Vehicles"], "4");
    EXPECT_EQ(labels["Max_Speed"], "90");
    EXPECT_EQ(labels["Total_Receeding"], "1");

    // The same dump under another batch, its start no date: the Header row stays, no vehicle.
    const std::string unreadable_start = "99/99/2001";
    SurveyHeader again = header_of(s, dump, 1);
    again.Input_Batch_Date = unreadable_start;
    db().execute(
        "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", "
        "\"Speed\") VALUES ('" +
        QString::fromStdString(again.Input_Batch_Number) + "', 7, '-', 90)");
    RecordingOperator op;
    op.store_again = true;
    EXPECT_EQ(import_survey(again, dump, db().location(), op).status, ImportStatus::Refused);
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Veh_Data\" WHERE \"Batch_Number\" = '" +
                         QString::fromStdString(again.Input_Batch_Number) + "'"),
              "1");
}

QUARVO_ON_EACH_ENGINE(SummaryFromCounts);

}  // namespace
}  // namespace quarvo

// quarvo export, run as a script runs it, on a survey stored by quarvo import of a simulated
// dump: the intervals against the report's own hours and against a count made here from the
// stored rows, the vehicles against the stored rows, and the refusals.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::CsvRows;
using testing_support::EngineTest;
using testing_support::run_quarvo;
using CommandRun = testing_support::Run;

class ExportCommand : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sign::DumpOptions options;
        options.seed = 21;
        options.records = 900;
        options.mean_gap = 90;  // past midnight and into the next day
        options.hour = "21";
        auto dump = sign::generate_dump(options);
        ASSERT_TRUE(dump.ok());
        const QString path = db().folder() + "/survey.log";
        ASSERT_TRUE(save_survey_log(path.toStdString(), dump->text).ok());
        const CommandRun imported = run_quarvo(with_database(
            {"import", path, "--location", "Elm Rd", "--direction", "North", "--zone", "School"}));
        ASSERT_EQ(imported.status, 0) << imported.err;
    }

    QStringList with_database(QStringList arguments) {
        arguments << "--data-dir" << db().data_dir();
        if (!db().url().isEmpty()) arguments << "--database" << db().url();
        return arguments;
    }

    // The CSV file the command writes, its status checked.
    CsvRows exported(const QStringList& how) {
        const QString path = db().folder() + "/export.csv";
        const CommandRun run = run_quarvo(
            with_database(QStringList{"export", "060901-A"} + how + QStringList{"--csv", path}));
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = testing_support::file_bytes(path.toStdString());
        // RFC 4180: CR LF after every record.
        EXPECT_EQ(bytes.find("\r\n"), bytes.find('\n') - 1);
        return testing_support::csv_rows(QByteArray::fromStdString(bytes));
    }
};

// "06/09/01" and "09:05 PM" as ISO 8601.
std::string iso_of(const std::string& date, const std::string& time) {
    const int hour = std::stoi(time.substr(0, 2)) % 12 + (time.substr(6, 2) == "PM" ? 12 : 0);
    char text[32];
    std::snprintf(text, sizeof text, "20%s-%s-%sT%02d:%s", date.substr(6, 2).c_str(),
                  date.substr(0, 2).c_str(), date.substr(3, 2).c_str(), hour,
                  time.substr(3, 2).c_str());
    return text;
}

// The JSON's value as the CSV writes it: empty for null.
std::string text_of(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return "";
    const double number = value.toDouble();
    if (number == std::trunc(number)) return std::to_string(static_cast<long long>(number));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", number);
    return text;
}

TEST_P(ExportCommand, HourlyIntervalsAreTheReportsHours) {
    const CommandRun json = run_quarvo(with_database({"report", "060901-A"}));
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonArray hours = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                                 .object()["hourly"]
                                 .toObject()["hours"]
                                 .toArray();
    const CsvRows rows = exported({"--intervals", "60"});
    ASSERT_EQ(rows.front(), (std::vector<std::string>{
                                "interval_start", "direction", "vehicles", "measured", "mean",
                                "p50", "p85", "over_limit", "over_limit_percent", "partial"}));
    ASSERT_GE(hours.size(), 20);
    ASSERT_EQ(static_cast<qsizetype>(rows.size()), 1 + 4 * hours.size());
    const char* groups[] = {"all", "+", "-", "?"};
    for (qsizetype h = 0; h < hours.size(); ++h) {
        const QJsonObject hour = hours[h].toObject();
        for (std::size_t g = 0; g < 4; ++g) {
            const std::vector<std::string>& row = rows[1 + static_cast<std::size_t>(h) * 4 + g];
            const QJsonObject speeds = hour["speeds"].toObject()[groups[g]].toObject();
            const QJsonObject over = speeds["over_limit"].toObject();
            SCOPED_TRACE(row[0] + " " + row[1]);
            const std::vector<std::string> expected = {
                iso_of(hour["date"].toString().toStdString(),
                       hour["hour"].toString().toStdString()),
                groups[g],
                text_of(hour[groups[g]]),
                text_of(speeds["measured"]),
                text_of(speeds["mean"]),
                text_of(speeds["p50"]),
                text_of(speeds["p85"]),
                text_of(over["vehicles"]),
                text_of(over["percent"]),
                hour["partial"].toBool() ? "yes" : "no"};
            // A mean of a whole number keeps its decimal, as the report writes it.
            std::vector<std::string> got = row;
            if (!got[4].empty() && got[4].size() > 2 && got[4].substr(got[4].size() - 2) == ".0")
                got[4].resize(got[4].size() - 2);
            if (!got[8].empty() && got[8].size() > 2 && got[8].substr(got[8].size() - 2) == ".0")
                got[8].resize(got[8].size() - 2);
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_P(ExportCommand, QuarterHoursAsCountedFromTheStoredRows) {
    // Vehicles and speeds of every quarter hour, from the stored Time and Date of each record.
    std::map<std::string, std::vector<double>> quarters;
    for (const auto& row : db().rows("SELECT \"Time\", \"Date\", \"Speed\" FROM \"Veh_Data\"")) {
        std::string at = iso_of(*row[1], *row[0]);
        const int minute = std::stoi(at.substr(14, 2));
        at.replace(14, 2, minute < 15 ? "00" : minute < 30 ? "15" : minute < 45 ? "30" : "45");
        quarters[at].push_back(std::stod(*row[2]));
    }
    const CsvRows rows = exported({"--intervals", "15"});
    std::size_t listed = 0;
    long counted = 0;
    std::string previous;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r][1] != "all") continue;
        ++listed;
        counted += std::stol(rows[r][2]);
        const std::string& start = rows[r][0];
        // Every quarter from the first to the last, the quiet ones too, in order.
        EXPECT_LT(previous, start);
        previous = start;
        std::vector<double> speeds =
            quarters.count(start) ? quarters.at(start) : std::vector<double>{};
        std::sort(speeds.begin(), speeds.end());
        SCOPED_TRACE(start);
        EXPECT_EQ(rows[r][2], std::to_string(speeds.size()));
        if (speeds.empty()) {
            EXPECT_EQ(rows[r][6], "");
            continue;
        }
        const auto rank =
            static_cast<std::size_t>(std::ceil(0.85 * static_cast<double>(speeds.size()) - 1e-9));
        EXPECT_EQ(std::stod(rows[r][6]), speeds[rank - 1]);
        const long over =
            std::count_if(speeds.begin(), speeds.end(), [](double s) { return s > 35; });
        EXPECT_EQ(rows[r][7], std::to_string(over));
    }
    EXPECT_GE(listed, quarters.size());
    EXPECT_EQ(counted, db().count("Veh_Data"));
    EXPECT_EQ(rows[1][0].substr(11), "21:00");
    EXPECT_EQ(rows[1][9], "yes");  // the survey starts at 21:05, within its first quarter
}

TEST_P(ExportCommand, VehiclesInRecordOrderWithTheirIsoMinute) {
    const CsvRows rows = exported({"--vehicles"});
    const auto stored = db().rows(
        "SELECT \"Batch_Number\", \"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", \"Date\" "
        "FROM \"Veh_Data\" ORDER BY \"Offset\"");
    ASSERT_EQ(rows.front(), (std::vector<std::string>{"date_time", "Batch_Number", "Offset",
                                                      "Veh_Direction", "Speed", "Time", "Date"}));
    ASSERT_EQ(rows.size(), stored.size() + 1);
    for (std::size_t r = 0; r < stored.size(); ++r) {
        std::vector<std::string> expected{iso_of(*stored[r][5], *stored[r][4])};
        for (const auto& value : stored[r]) expected.push_back(value.value_or(""));
        EXPECT_EQ(rows[r + 1], expected);
    }
}

TEST_P(ExportCommand, RefusalsAndFailuresSayWhatAndExitAsTheReportDoes) {
    const QString file = db().folder() + "/refused.csv";
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"minutes that do not divide a day",
         {"export", "060901-A", "--intervals", "7", "--csv", file},
         1,
         "--intervals 7 is refused: the minutes of an interval must divide a day, as 1, 2, 3,"},
        {"no minutes at all",
         {"export", "060901-A", "--intervals", "0", "--csv", file},
         1,
         "--intervals 0 is refused"},
        {"more than a day",
         {"export", "060901-A", "--intervals", "2880", "--csv", file},
         1,
         "--intervals 2880 is refused"},
        {"not a whole number",
         {"export", "060901-A", "--intervals", "7.5", "--csv", file},
         1,
         "--intervals 7.5 is refused"},
        {"not stored",
         {"export", "060901-Z", "--vehicles", "--csv", file},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"no file", {"export", "060901-A", "--vehicles"}, 2, "usage: quarvo export BATCH"},
        {"both ways",
         {"export", "060901-A", "--vehicles", "--intervals", "15", "--csv", file},
         2,
         "usage: quarvo export BATCH"},
        {"a folder that is not there",
         {"export", "060901-A", "--intervals", "15", "--csv", db().folder() + "/none/r.csv"},
         2,
         "The file " + db().folder().toStdString() +
             "/none/r.csv cannot be written: No such file or directory.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(with_database(c.arguments));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_FALSE(QFile::exists(file));
    }
}

QUARVO_ON_EACH_ENGINE(ExportCommand);

}  // namespace
}  // namespace quarvo

// quarvo report, run as a script runs it, on a survey stored by quarvo import of a simulated dump.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"
#ifdef __linux__
#include "tests/scratch_nodes.h"
#endif

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::run_quarvo;
using CommandRun = testing_support::Run;

using testing_support::file_bytes;
#ifdef __linux__
using testing_support::Node;
using testing_support::PipeReader;

// What `report` writes into a device or a pipe given for --pdf or --csv: written into as it is or
// refused, the node left where it was. PATH in a message stands for the node's path.
struct NodeCase {
    const char* name;
    Node node;
    const char* option;
    bool read;  // a program reads from the pipe
    int status;
    std::string said;  // on standard output when written, on standard error when not
    std::string gets;  // how what the reader gets starts
};
#endif

class ReportCommand : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sign::DumpOptions options;
        options.seed = 77;
        options.records = 1200;
        options.mean_gap = 90;  // about 30 hours: past midnight and into the next day
        options.hour = "18";
        auto dump = sign::generate_dump(options);
        ASSERT_TRUE(dump.ok());
        const QString path = db().folder() + "/survey.log";
        ASSERT_TRUE(save_survey_log(path.toStdString(), dump->text).ok());
        const CommandRun imported =
            run_quarvo(with_database({"import", path, "--location", "Oak St, by the \"school\"",
                                      "--direction", "North", "--zone", "School"}));
        ASSERT_EQ(imported.status, 0) << imported.err;
    }

    QStringList with_database(QStringList arguments) {
        arguments << "--data-dir" << db().data_dir();
        if (!db().url().isEmpty()) arguments << "--database" << db().url();
        return arguments;
    }

    // The speeds as stored, sorted from the slowest; all of them, or those of one direction.
    std::vector<double> stored_speeds(const std::string& direction = "") {
        std::vector<double> speeds;
        for (const auto& row : db().rows("SELECT \"Veh_Direction\", \"Speed\" FROM \"Veh_Data\""))
            if (direction.empty() || row[0] == direction) speeds.push_back(std::stod(*row[1]));
        std::sort(speeds.begin(), speeds.end());
        return speeds;
    }
    long vehicles() { return db().count("Veh_Data"); }
    void expect_no_room(const QString& folder, const std::string& why,
                        const std::function<CommandRun(const QStringList&)>& run,
                        bool with_workbook = true);
#ifdef __linux__
    void write_into(const NodeCase& c);
#endif
};

TEST_P(ReportCommand, WithoutAFileTheFiguresArePrintedAsJson) {
    const CommandRun run = run_quarvo(with_database({"report", "060901-A"}));
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject report = json.object();
    EXPECT_EQ(report["batch"].toString(), "060901-A");
    EXPECT_EQ(report["unit"].toString(), "mph");
    EXPECT_EQ(report["posted_limit"].toInt(), 35);
    EXPECT_EQ(report["header"].toObject()["Location"].toString(), "Oak St, by the \"school\"");
    EXPECT_EQ(report["stored_summary"].toObject()["Total_Vehicles"].toString().toLong(),
              vehicles());

    // The figures, worked out again here by the rule printed on the report.
    struct Group {
        int index;
        const char* direction;
    };
    for (Group g : {Group{0, ""}, Group{1, "+"}, Group{2, "-"}, Group{3, "?"}}) {
        SCOPED_TRACE(g.index);
        const std::vector<double> speeds = stored_speeds(g.direction);
        const QJsonObject group = report["groups"].toArray()[g.index].toObject();
        ASSERT_GT(speeds.size(), 1u);
        EXPECT_EQ(group["vehicles"].toInt(), static_cast<int>(speeds.size()));
        const QJsonObject percentiles = group["percentiles"].toObject();
        for (int p : {15, 50, 85, 95}) {
            const auto rank = static_cast<std::size_t>(
                std::ceil(p / 100.0 * static_cast<double>(speeds.size()) - 1e-9));
            EXPECT_EQ(percentiles[QStringLiteral("p%1").arg(p)].toDouble(), speeds[rank - 1]) << p;
        }
        double sum = 0;
        for (double s : speeds) sum += s;
        EXPECT_NEAR(group["mean"].toDouble(), sum / static_cast<double>(speeds.size()), 0.05);
        EXPECT_EQ(group["minimum"].toDouble(), speeds.front());
        EXPECT_EQ(group["maximum"].toDouble(), speeds.back());
        const long over =
            std::count_if(speeds.begin(), speeds.end(), [](double s) { return s > 35; });
        EXPECT_EQ(group["over_limit"].toObject()["vehicles"].toInt(), over);
    }

    // About thirty clock hours across midnight, every vehicle in one of them.
    const QJsonArray hours = report["hourly"].toObject()["hours"].toArray();
    EXPECT_GE(hours.size(), 25);
    EXPECT_EQ(hours.first().toObject()["date"].toString(), "06/09/01");
    EXPECT_EQ(hours.first().toObject()["hour"].toString(), "06:00 PM");
    EXPECT_EQ(hours[6].toObject()["hour"].toString(), "12:00 AM");
    EXPECT_EQ(hours[6].toObject()["date"].toString(), "06/10/01");
    long counted = 0;
    for (const QJsonValue& hour : hours) counted += hour.toObject()["all"].toInt();
    EXPECT_EQ(counted, vehicles());
}

TEST_P(ReportCommand, WritesThePdfAndBothCsvFilesWithoutADisplay) {
    const QString pdf = db().folder() + "/report.pdf";
    const QString csv = db().folder() + "/report.csv";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                  with_database({"report", "060901-A", "--pdf", pdf, "--csv", csv}));
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "The report of batch 060901-A is saved as " + pdf.toStdString() + ".\n" +
                  std::to_string(vehicles()) + " vehicle records of batch 060901-A are saved as " +
                  csv.toStdString() + ", the figures as " + db().folder().toStdString() +
                  "/report-figures.csv.\n");

    EXPECT_EQ(file_bytes(pdf.toStdString()).substr(0, 5), "%PDF-");
    const std::string records_csv = file_bytes(csv.toStdString());
    EXPECT_EQ(std::count(records_csv.begin(), records_csv.end(), '\n'), vehicles() + 1);
    std::string expected = "Batch_Number,Offset,Veh_Direction,Speed,Time,Date\r\n";
    for (const auto& row : db().rows("SELECT * FROM \"Veh_Data\" ORDER BY \"Offset\"")) {
        for (std::size_t i = 0; i < row.size(); ++i) expected += (i ? "," : "") + *row[i];
        expected += "\r\n";
    }
    EXPECT_EQ(records_csv, expected);
    const std::string figures = file_bytes((db().folder() + "/report-figures.csv").toStdString());
    EXPECT_NE(figures.find("\r\nSurvey,Location,,\"Oak St, by the \"\"school\"\"\",,\r\n"),
              std::string::npos);
}

TEST_P(ReportCommand, ABatchNotStoredExitsWithOneAndAFailureWithTwo) {
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;  // the start of standard error
    };
    const Case cases[] = {
        {"not stored", with_database({"report", "060901-Z"}), 1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"no batch", with_database({"report"}), 2, "usage: quarvo report BATCH"},
        {"a file that cannot be written",
         with_database({"report", "060901-A", "--pdf", db().folder() + "/none/r.pdf"}), 2,
         "The report cannot be written to " + db().folder().toStdString() + "/none/r.pdf: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Qt's own warning about XDG_RUNTIME_DIR may come first.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// The clock minute of a stored "hh:mm AM" Time, and the weekday (0 Monday) of its "mm/dd/yy"
// Date, read here as a person reads them.
struct StoredClock {
    int minute;
    int weekday;
};
StoredClock stored_clock(const std::string& time, const std::string& date) {
    const int hour = std::stoi(time.substr(0, 2)) % 12 + (time[6] == 'P' ? 12 : 0);
    const QDate day(2000 + std::stoi(date.substr(6, 2)), std::stoi(date.substr(0, 2)),
                    std::stoi(date.substr(3, 2)));
    return {hour * 60 + std::stoi(time.substr(3, 2)), day.dayOfWeek() - 1};
}

TEST_P(ReportCommand, AStudyPeriodCountsItsOwnVehiclesOnly) {
    // The survey runs from Saturday 06/09/2001 06:00 PM into Monday: the nights from 10 PM to
    // 6 AM, by the day they start on, Saturday's only.
    const CommandRun run = run_quarvo(
        with_database({"report", "060901-A", "--hours", "22:00-06:00", "--days", "sat"}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<double> speeds;
    for (const auto& row : db().rows("SELECT \"Time\", \"Date\", \"Speed\" FROM \"Veh_Data\"")) {
        const StoredClock clock = stored_clock(*row[0], *row[1]);
        const bool night = clock.minute >= 22 * 60 || clock.minute < 6 * 60;
        const int starts_on = clock.minute < 6 * 60 ? (clock.weekday + 6) % 7 : clock.weekday;
        if (night && starts_on == 5) speeds.push_back(std::stod(*row[2]));
    }
    std::sort(speeds.begin(), speeds.end());
    ASSERT_GT(speeds.size(), 100u);
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonObject period = report["period"].toObject();
    EXPECT_EQ(period["hours"].toArray(), QJsonArray({"22:00-06:00"}));
    EXPECT_EQ(period["days"].toArray(), QJsonArray({"sat"}));
    EXPECT_TRUE(period["from"].isNull());
    EXPECT_EQ(period["vehicles_in_period"].toInt(), static_cast<int>(speeds.size()));
    EXPECT_EQ(period["vehicles_in_survey"].toInt(), vehicles());
    const QJsonObject all = report["groups"].toArray()[0].toObject();
    EXPECT_EQ(all["vehicles"].toInt(), static_cast<int>(speeds.size()));
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.85 * static_cast<double>(speeds.size()) - 1e-9));
    EXPECT_EQ(all["percentiles"].toObject()["p85"].toDouble(), speeds[rank - 1]);
    // Eight hours of one night, the night a day of its own, held whole.
    const QJsonArray hours = report["hourly"].toObject()["hours"].toArray();
    ASSERT_EQ(hours.size(), 8);
    EXPECT_EQ(hours[0].toObject()["hour"].toString(), "10:00 PM");
    EXPECT_EQ(hours[7].toObject()["hour"].toString(), "05:00 AM");
    const QJsonObject daily = report["daily"].toObject();
    ASSERT_EQ(daily["days"].toArray().size(), 1);
    EXPECT_EQ(daily["days"].toArray()[0].toObject()["date"].toString(), "06/09/2001");
    EXPECT_EQ(daily["complete_days"].toInt(), 1);
    EXPECT_EQ(daily["average_daily_traffic"].toDouble(), static_cast<double>(speeds.size()));
    // The stored summary stays the whole survey's.
    EXPECT_EQ(report["stored_summary"].toObject()["Total_Vehicles"].toString().toLong(),
              vehicles());

    // The figures CSV says the period in its first rows.
    const QString csv = db().folder() + "/night.csv";
    const CommandRun files = run_quarvo(with_database(
        {"report", "060901-A", "--hours", "22:00-06:00", "--days", "sat", "--csv", csv}));
    ASSERT_EQ(files.status, 0) << files.err;
    const std::string figures = file_bytes((db().folder() + "/night-figures.csv").toStdString());
    EXPECT_EQ(figures.rfind("Section,Figure,Direction,Value,Unit,Share (%)\r\n"
                            "Study period,Study period,,Saturday only; 10:00 PM to 06:00 AM the "
                            "next morning,,\r\nStudy period,Vehicles in the period,," +
                                std::to_string(speeds.size()) + ",,\r\n",
                            0),
              0u)
        << figures.substr(0, 300);
}

// The headways worked out again from the stored rows of each direction, in record order (by
// offset, then as stored): with vehicles about 90 s apart, a --free-flow of 200 s parts them.
TEST_P(ReportCommand, FreeFlowingVehiclesAreThoseOfTheHeadwayGivenInEachCommand) {
    const char* key = GetParam() == Engine::SQLite ? "rowid" : "ctid";
    std::map<std::string, std::optional<double>> last;  // the offset before, by direction
    std::map<std::string, std::size_t> counted;
    std::map<std::string, std::vector<double>> free;
    for (const auto& row :
         db().rows(QStringLiteral("SELECT \"Veh_Direction\", \"Offset\", \"Speed\" FROM "
                                  "\"Veh_Data\" ORDER BY \"Offset\", ") +
                   QLatin1String(key))) {
        if (row[0] != "+" && row[0] != "-") continue;
        const double offset = std::stod(*row[1]);
        std::optional<double>& before = last[*row[0]];
        if (before) {
            ++counted[*row[0]];
            if (offset - *before >= 200) free[*row[0]].push_back(std::stod(*row[2]));
        }
        before = offset;
    }
    for (auto& [direction, speeds] : free) std::sort(speeds.begin(), speeds.end());
    ASSERT_GT(free["+"].size(), 50u);
    ASSERT_LT(free["+"].size(), counted["+"] - 50);

    const CommandRun run = run_quarvo(with_database({"report", "060901-A", "--free-flow", "200"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray groups =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["groups"].toArray();
    for (const auto& [g, direction] : {std::pair{1, "+"}, std::pair{2, "-"}}) {
        SCOPED_TRACE(direction);
        const QJsonObject group = groups[g].toObject();
        const std::vector<double>& speeds = free[direction];
        EXPECT_EQ(group["headways"]["counted"].toInt(), static_cast<int>(counted[direction]));
        EXPECT_EQ(group["free_flowing"]["headway_at_least"].toInt(), 200);
        EXPECT_EQ(group["free_flowing"]["vehicles"].toInt(), static_cast<int>(speeds.size()));
        // Nearest rank: ceil(0.85 n).
        EXPECT_EQ(group["free_flowing"]["p85"].toDouble(),
                  speeds[(85 * speeds.size() + 99) / 100 - 1]);
    }
    EXPECT_EQ(groups[0]["free_flowing"]["vehicles"].toInt(),
              static_cast<int>(free["+"].size() + free["-"].size()));

    const CommandRun compared =
        run_quarvo(with_database({"compare", "060901-A", "060901-A", "--free-flow", "200"}));
    ASSERT_EQ(compared.status, 0) << compared.err;
    const QJsonObject comparison =
        QJsonDocument::fromJson(QByteArray::fromStdString(compared.out)).object();
    EXPECT_EQ(comparison["before"]["groups"][1]["free_flowing"]["vehicles"].toInt(),
              static_cast<int>(free["+"].size()));
    EXPECT_EQ(comparison["groups"][1]["free_flowing_mean_difference"].toDouble(-1), 0.0);
    const CommandRun history =
        run_quarvo(with_database({"history", "060901-A", "--free-flow", "200"}));
    ASSERT_EQ(history.status, 0) << history.err;
    const QJsonObject site =
        QJsonDocument::fromJson(QByteArray::fromStdString(history.out)).object();
    EXPECT_EQ(site["period"]["free_flow_headway_at_least"].toInt(), 200);
    EXPECT_EQ(site["surveys"][0]["groups"][2]["free_flowing"]["vehicles"].toInt(),
              static_cast<int>(free["-"].size()));
}

// The period a report gives back is one that --from and --to read again, a year before 1000
// with its four digits.
TEST_P(ReportCommand, AStudyPeriodGivenBackReadsAgainAsTheSamePeriod) {
    const CommandRun run =
        run_quarvo(with_database({"report", "060901-A", "--from", "0999-01-01"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject period =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["period"].toObject();
    EXPECT_EQ(period["from"].toString(), "0999-01-01 00:00");
    const CommandRun again =
        run_quarvo(with_database({"report", "060901-A", "--from", period["from"].toString()}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, run.out);
    // The words of the period, as every file states it.
    const QString csv = db().folder() + "/since.csv";
    ASSERT_EQ(
        run_quarvo(with_database({"report", "060901-A", "--from", "0999-01-01", "--csv", csv}))
            .status,
        0);
    const std::string figures = file_bytes((db().folder() + "/since-figures.csv").toStdString());
    EXPECT_NE(figures.find("\r\nStudy period,Study period,,from 01/01/0999 12:00 AM,,\r\n"),
              std::string::npos)
        << figures.substr(0, 300);
}

TEST_P(ReportCommand, AStudyPeriodThatCannotBeReadIsRefusedNamingItsOption) {
    struct Case {
        QStringList options;
        std::string err;
    };
    const Case cases[] = {
        {{"--hours", "25:00-06:00"},
         "--hours 25:00-06:00 is not a clock time window: give HH:MM-HH:MM.\n"},
        {{"--from", "2001-06-31"},
         "--from 2001-06-31 is not a date: give YYYY-MM-DD or \"YYYY-MM-DD HH:MM\".\n"},
        {{"--from", "2001-06-10", "--to", "2001-06-09 23:00"},
         "--to \"2001-06-09 23:00\" is not after --from 2001-06-10: the period ends before it "
         "starts.\n"},
        {{"--days", "weekday"},
         "--days weekday is not a list of days: give weekdays, weekends, or days such as "
         "mon,tue,sat.\n"},
        {{"--days", ""}, "--days \"\" is empty: give a value or leave the option out.\n"},
        {{"--free-flow", "0"},
         "--free-flow 0 is not a headway: give whole seconds from 1 to 3600.\n"},
        {{"--free-flow", "4s"},
         "--free-flow 4s is not a headway: give whole seconds from 1 to 3600.\n"},
        {{"--free-flow", ""}, "--free-flow \"\" is empty: give a value or leave the option out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        for (const QStringList& command :
             {QStringList{"report", "060901-A"}, QStringList{"compare", "060901-A", "060901-A"}}) {
            const CommandRun run = run_quarvo(with_database(command + c.options));
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        }
    }
}

TEST_P(ReportCommand, TwoOutputsInOneFileAreRefusedBeforeAnythingIsWritten) {
    const QString folder = db().folder();
    struct Case {
        const char* name;
        QStringList outputs;
        std::string err;
        QStringList not_written;
    };
    const Case cases[] = {
        {"one path for both",
         {"--pdf", folder + "/out.csv", "--csv", folder + "/out.csv"},
         "--pdf FILE and --csv FILE are one file, " + folder.toStdString() +
             "/out.csv: give each a file of its own.\n",
         {folder + "/out.csv", folder + "/out-figures.csv"}},
        {"the PDF where the figures go",
         {"--pdf", folder + "/out-figures.csv", "--csv", folder + "/out.csv"},
         "--pdf FILE and the figures of --csv are one file, " + folder.toStdString() +
             "/out-figures.csv: give each a file of its own.\n",
         {folder + "/out.csv", folder + "/out-figures.csv"}},
        {"the workbook where the figures go",
         {"--xlsx", folder + "/out-figures.csv", "--csv", folder + "/out.csv"},
         "the figures of --csv and --xlsx FILE are one file, " + folder.toStdString() +
             "/out-figures.csv: give each a file of its own.\n",
         {folder + "/out.csv", folder + "/out-figures.csv"}},
        {"one file by two names",
         {"--csv", folder + "/r.csv", "--pdf", folder + "/sub/../r.csv"},
         "--pdf FILE and --csv FILE are one file, " + folder.toStdString() +
             "/r.csv: give each a file of its own.\n",
         {folder + "/r.csv", folder + "/r-figures.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run =
            run_quarvo(with_database(QStringList{"report", "060901-A"} + c.outputs));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        for (const QString& file : c.not_written)
            EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    }
}

TEST_P(ReportCommand, AFileNameIsShownAsTheOperatorWroteIt) {
    const QString folder = db().folder() + QString::fromUtf8(
                                               "/donn\xc3\xa9"
                                               "es-\xc5\x81\xc3\xb3"
                                               "d\xc5\xba");
    const QString pdf = folder + "/r.pdf";
    const CommandRun missing = run_quarvo(with_database({"report", "060901-A", "--pdf", pdf}));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("The report cannot be written to " + pdf.toStdString() + ": "),
              std::string::npos)
        << missing.err;
    ASSERT_TRUE(QDir().mkpath(folder));
    const CommandRun saved =
        run_quarvo(with_database({"report", "060901-A", "--pdf", pdf, "--csv", folder + "/r.csv"}));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("The report of batch 060901-A is saved as " + pdf.toStdString() + "."),
              std::string::npos)
        << saved.out;
    EXPECT_NE(saved.out.find("the figures as " + folder.toStdString() + "/r-figures.csv."),
              std::string::npos)
        << saved.out;
}

// Six vehicles of 06/09/2001 from 2:05 PM, the fourth record's offset as given, then the records
// that mark the dump's end and are not stored.
std::string six_vehicle_dump(const std::string& fourth_offset) {
    std::string dump =
        "Location: 12345\r\nStart Date: 06/ 09/ 01\r\nStart Time: 14: 05\r\n"
        "Posted Speed:   035\r\nHigh Speed Cutoff:          040\r\nHigh Alarm: 045\r\n*DATA:\r\n";
    const std::string records[] = {
        "0,+,35,",    "600,-,41,",  "1200,+,29,", fourth_offset + ",?,33,",
        "3600,+,38,", "4200,+,52,", "4300,+,31,", "4310,-,44,",
        "4320,+,36,", "4330,-,40,", "4340,+,39,"};
    for (const std::string& record : records) dump += record + "\r\n";
    return dump + "END\r\n";
}

// A line error turns the fourth record's 3000 into 300000000: 9.5 years on the survey's clock
// with no vehicle, which once made a report of 1,061 pages. A single day without a vehicle stays
// a day of the day table, though no complete day; its quiet hours, with those around it, are one
// row of the hour tables.
TEST_P(ReportCommand, AGarbledOffsetLeavesTheReportAsShortAsItsVehicles) {
    struct Case {
        const char* name;
        const char* trailer;
        std::string fourth_offset;
        int hours;
        std::vector<std::string> days;
        int complete_days;
        // What the first page says of the clock, and the gap's record in the figures CSV.
        std::vector<QString> first_page;
        std::string gap_record;
        int day_gaps;
        std::string day_record;  // of a day listed
    };
    const Case cases[] = {
        {"garbled",
         "G",
         "300000000",
         10 + 20,
         {"06/09/2001", "12/11/2010"},
         0,
         {"The survey's clock runs over 3473 days",
          "no vehicle passes from 06/10/2001 to 12/10/2010",
          "from 4200 to 300000000 seconds at record 6 in record order"},
         "\r\nDaily volume,No vehicle from 06/10/2001 to 12/10/2010,,3471,days,\r\n",
         1,
         ""},
        // 4 PM on the 9th to 1 PM on the 11th: 46 hours without a vehicle.
        {"one empty day",
         "H",
         "172800",
         2 + 1,
         {"06/09/2001", "06/10/2001", "06/11/2001"},
         0,
         {"The survey's clock runs over 3 days",
          "no vehicle passes from 06/09/2001 04:00 PM to 06/11/2001 01:59 PM"},
         "\r\nHourly volume,No vehicle from 06/09/2001 04:00 PM to 06/11/2001 01:59 PM,,46,hours,"
         "\r\n",
         0,
         "\r\nDaily volume,Sun 06/10/2001,all,0,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dump = db().folder() + "/six-" + c.trailer + ".log";
        ASSERT_TRUE(save_survey_log(dump.toStdString(), six_vehicle_dump(c.fourth_offset)).ok());
        const CommandRun imported =
            run_quarvo(with_database({"import", dump, "--location", "Elm Rd", "--direction",
                                      "North", "--zone", "School", "--trailer", c.trailer}));
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "6 records added\n");
        const QString batch = QStringLiteral("060901-") + c.trailer;

        const CommandRun json_run = run_quarvo(with_database({"report", batch}));
        ASSERT_EQ(json_run.status, 0) << json_run.err;
        EXPECT_LT(json_run.out.size(), 64u * 1024);  // was 49 MB
        const QJsonObject report =
            QJsonDocument::fromJson(QByteArray::fromStdString(json_run.out)).object();
        // The figures over the vehicles as ever: 29, 33, 35, 38, 41 and 52 mph.
        const QJsonObject all = report["groups"].toArray()[0].toObject();
        EXPECT_EQ(all["vehicles"].toInt(), 6);
        EXPECT_EQ(all["mean"].toDouble(), 38.0);
        EXPECT_EQ(all["percentiles"].toObject()["p85"].toDouble(), 52);
        EXPECT_EQ(report["hourly"].toObject()["hours"].toArray().size(), c.hours);
        EXPECT_EQ(report["daily"].toObject()["gaps"].toArray().size(), c.day_gaps);
        std::vector<std::string> days;
        for (const QJsonValue& day : report["daily"].toObject()["days"].toArray())
            days.push_back(day.toObject()["date"].toString().toStdString());
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(report["daily"].toObject()["complete_days"].toInt(), c.complete_days);
        // The days between lie in the run without a vehicle: no complete day, no average.
        EXPECT_TRUE(report["daily"].toObject()["average_daily_traffic"].isNull());

        const QString pdf = db().folder() + "/six-" + c.trailer + ".pdf";
        const QString csv = db().folder() + "/six-" + c.trailer + ".csv";
        const CommandRun files =
            run_quarvo(with_database({"report", batch, "--pdf", pdf, "--csv", csv}));
        ASSERT_EQ(files.status, 0) << files.err;
        const std::string info = testing_support::run_program("pdfinfo", {pdf}).out;
        const std::size_t pages_at = info.find("Pages:");
        ASSERT_NE(pages_at, std::string::npos) << info;
        EXPECT_LE(std::stoi(info.substr(pages_at + 6)), 5);  // was 1,061
        const QString first_page =
            QString::fromStdString(
                testing_support::run_program("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}).out)
                .simplified();
        for (const QString& words : c.first_page)
            EXPECT_TRUE(first_page.contains(words))
                << words.toStdString() << "\nin " << first_page.toStdString();
        EXPECT_EQ(first_page.contains("clock runs"), !c.first_page.empty());
        const std::string figures =
            file_bytes((db().folder() + "/six-" + c.trailer + "-figures.csv").toStdString());
        // Was 83 MB; the quarter hours by direction of the 49 hours of "one empty day" are some
        // 40 KB of it.
        EXPECT_LT(figures.size(), 128u * 1024);
        EXPECT_NE(figures.find(c.gap_record), std::string::npos);
        if (!c.day_record.empty()) {
            EXPECT_NE(figures.find(c.day_record), std::string::npos);
        }
    }
}

#ifdef __linux__
TEST_P(ReportCommand, OneFileByALinkOrByTwoNamesIsRefusedToo) {
    const QString folder = db().folder();
    const std::string shown = folder.toStdString();
    ASSERT_TRUE(QFile::link(folder + "/f.csv", folder + "/to-records.pdf"));
    ASSERT_TRUE(QFile::link(folder + "/f-figures.csv", folder + "/to-figures.pdf"));
    {
        QFile kept(folder + "/kept.csv");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("kept\r\n") == 6);
    }
    ASSERT_EQ(::link(QFile::encodeName(folder + "/kept.csv").constData(),
                     QFile::encodeName(folder + "/kept.pdf").constData()),
              0);
    struct Case {
        const char* name;
        QStringList outputs;
        std::string err;
    };
    const Case cases[] = {
        {"a link to the records file",
         {"--pdf", folder + "/to-records.pdf", "--csv", folder + "/f.csv"},
         "--pdf FILE and --csv FILE are one file, " + shown +
             "/f.csv: give each a file of its own."},
        {"a link to where the figures go",
         {"--pdf", folder + "/to-figures.pdf", "--csv", folder + "/f.csv"},
         "--pdf FILE and the figures of --csv are one file, " + shown +
             "/f-figures.csv: give each a file of its own."},
        {"two names of one file",
         {"--pdf", folder + "/kept.pdf", "--csv", folder + "/kept.csv"},
         "--pdf FILE and --csv FILE are one file, " + shown +
             "/kept.csv: give each a file of its own."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run =
            run_quarvo(with_database(QStringList{"report", "060901-A"} + c.outputs));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_FALSE(QFile::exists(folder + "/f.csv"));
        EXPECT_FALSE(QFile::exists(folder + "/f-figures.csv"));
        EXPECT_EQ(file_bytes((folder + "/kept.csv").toStdString()), "kept\r\n");
    }
}

void ReportCommand::write_into(const NodeCase& c) {
    SCOPED_TRACE(c.name);
    const QString scratch = db().folder() + "/scratch";
    QDir(scratch).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(scratch));
    const QString node = scratch + "/node";
    if (const auto cannot = testing_support::make_node(node.toStdString(), c.node))
        GTEST_SKIP() << *cannot;
    PipeReader reader(node.toStdString());
    if (c.read) {
        reader.start();
    } else {
        reader.stop_reading();
    }
    const CommandRun run = run_quarvo(with_database({"report", "060901-A", c.option, node}));
    std::string said = c.said;
    said.replace(said.find("PATH"), 4, node.toStdString());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(said), std::string::npos)
        << run.out << run.err;
    if (c.read) {
        EXPECT_EQ(reader.bytes().substr(0, c.gets.size()), c.gets);
    }
    EXPECT_TRUE(testing_support::is_node(node.toStdString(), c.node));
}

TEST_P(ReportCommand, APipeIsWrittenIntoOnlyWhileAProgramReadsFromIt) {
    const NodeCase cases[] = {
        {"the PDF into a pipe that a program reads", Node::Pipe, "--pdf", true, 0,
         "The report of batch 060901-A is saved as PATH.", "%PDF-"},
        // The figures of --csv go to a file beside the records: a pipe has none.
        {"the records into a pipe that a program reads", Node::Pipe, "--csv", true, 2,
         "PATH is not a file: the vehicle records go there and their figures beside them", ""},
        {"the PDF into a pipe that no program reads", Node::Pipe, "--pdf", false, 2,
         "The report cannot be written to PATH: No program is reading from this pipe\n", ""},
        {"the records into a pipe that no program reads", Node::Pipe, "--csv", false, 2,
         "PATH is not a file: the vehicle records go there and their figures beside them", ""},
    };
    for (const NodeCase& c : cases) write_into(c);
}

TEST_P(ReportCommand, ADeviceIsWrittenIntoOrRefusedNeverReplaced) {
    const NodeCase cases[] = {
        {"the PDF into a null device", Node::NullDevice, "--pdf", false, 0,
         "The report of batch 060901-A is saved as PATH.\n", ""},
        // Nor a device: no file is made beside it.
        {"the records into a null device", Node::NullDevice, "--csv", false, 2,
         "PATH is not a file: the vehicle records go there and their figures beside them", ""},
        {"the PDF into a full device", Node::FullDevice, "--pdf", false, 2,
         "The report cannot be written to PATH: No space left on device\n", ""},
        {"the records into a full device", Node::FullDevice, "--csv", false, 2,
         "PATH is not a file: the vehicle records go there and their figures beside them", ""},
        {"the PDF onto a disk device", Node::DiskDevice, "--pdf", false, 2,
         "The report cannot be written to PATH: It is a disk device, which the file would "
         "overwrite\n",
         ""},
    };
    for (const NodeCase& c : cases) {
        write_into(c);
        if (IsSkipped()) return;
    }
}

// A filesystem of a few kilobytes for the test, mounted where the machine lets the test mount
// one (as root); none otherwise.
class SmallFilesystem {
  public:
    explicit SmallFilesystem(const QString& where) : where_(where.toLocal8Bit()) {
        QDir().mkpath(where);
        mounted_ = ::mount("tmpfs", where_.constData(), "tmpfs", 0, "size=16k") == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) ::umount(where_.constData());
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool mounted() const { return mounted_; }

  private:
    QByteArray where_;
    bool mounted_ = false;
};

// The command run with its files held to `limit` bytes, as a nearly full disk holds them.
CommandRun run_with_file_limit(const QStringList& arguments, rlim_t limit) {
    QProcess process;
    process.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")), arguments);
    CommandRun run;
    if (!process.waitForFinished(120000)) return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Both outputs written where they do not fit: each failure says why, and leaves no file.
void ReportCommand::expect_no_room(const QString& folder, const std::string& why,
                                   const std::function<CommandRun(const QStringList&)>& run,
                                   bool with_workbook) {
    const QString csv = folder + "/r.csv";
    const QString pdf = folder + "/r.pdf";
    const QString xlsx = folder + "/r.xlsx";
    const std::tuple<const char*, QString, std::string> outputs[] = {
        {"--csv", csv, "The file " + csv.toStdString() + " cannot be written: " + why + ".\n"},
        {"--pdf", pdf, "The report cannot be written to " + pdf.toStdString() + ": " + why + "\n"},
        {"--xlsx", xlsx, "The file " + xlsx.toStdString() + " cannot be written: " + why + ".\n"},
    };
    for (const auto& [option, file, message] : outputs) {
        if (file == xlsx && !with_workbook) continue;
        SCOPED_TRACE(file.toStdString());
        const CommandRun done = run(with_database({"report", "060901-A", option, file}));
        EXPECT_EQ(done.status, 2);
        EXPECT_NE(done.err.find(message), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("Unknown error"), std::string::npos) << done.err;
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_P(ReportCommand, AFullDiskSaysWhyAndLeavesNoFile) {
    const QString small = db().folder() + "/small";
    SmallFilesystem filesystem(small);
    if (!filesystem.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    expect_no_room(small, "No space left on device",
                   [](const QStringList& arguments) { return run_quarvo(arguments); });
}

TEST_P(ReportCommand, AFileSizeLimitSaysWhyAndLeavesNoFile) {
    // Above the 32 KiB that SQLite's shared-memory file takes, below the PDF and the CSV; the
    // compressed workbook of this survey is smaller.
    expect_no_room(
        db().folder(), "File too large",
        [](const QStringList& arguments) { return run_with_file_limit(arguments, 40000); }, false);
}
#endif

QUARVO_ON_EACH_ENGINE(ReportCommand);

TEST(ReportCommandDatabase, ADatabaseThatCannotBeOpenedExitsWithTwo) {
    QTemporaryDir dir;
    const CommandRun run =
        run_quarvo({"report", "060901-A", "--data-dir", dir.path() + "/no database here"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot be opened"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quarvo

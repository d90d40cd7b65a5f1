// quarvo compare, run as a script runs it, on two surveys stored by quarvo import of simulated
// dumps: a week with the sign dark and a week with it showing speeds.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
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
#endif

class CompareCommand : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        store(1, "09", "035", "--posted", "35");
        store(2, "16", "030", "--posted", "30");
    }

    void store(uint32_t seed, const char* day, const char* posted, const char* option,
               const char* value) {
        sign::DumpOptions options;
        options.seed = seed;
        options.records = 600;
        options.day = day;
        options.posted_speed = posted;
        auto dump = sign::generate_dump(options);
        ASSERT_TRUE(dump.ok());
        const QString path = db().folder() + QStringLiteral("/survey-%1.log").arg(seed);
        ASSERT_TRUE(save_survey_log(path.toStdString(), dump->text).ok());
        const CommandRun imported =
            run_quarvo(with_database({"import", path, "--location", "Elm Rd", "--direction",
                                      "North", "--zone", "School", option, value}));
        ASSERT_EQ(imported.status, 0) << imported.err;
    }

    QStringList with_database(QStringList arguments) {
        arguments << "--data-dir" << db().data_dir();
        if (!db().url().isEmpty()) arguments << "--database" << db().url();
        return arguments;
    }

    std::vector<double> speeds(const std::string& batch) {
        std::vector<double> found;
        for (const auto& row : db().rows(QStringLiteral("SELECT \"Speed\" FROM \"Veh_Data\" "
                                                        "WHERE \"Batch_Number\" = '%1'")
                                             .arg(QString::fromStdString(batch))))
            found.push_back(std::stod(*row[0]));
        std::sort(found.begin(), found.end());
        return found;
    }
};

double mean_of(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

double variance_of(const std::vector<double>& v) {
    const double mean = mean_of(v);
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    return squares / static_cast<double>(v.size() - 1);
}

double rank(const std::vector<double>& sorted, int p) {
    return sorted[static_cast<std::size_t>(
                      std::ceil(p / 100.0 * static_cast<double>(sorted.size()) - 1e-9)) -
                  1];
}

TEST_P(CompareCommand, TheDifferencesAsWorkedOutFromTheStoredRows) {
    const CommandRun run = run_quarvo(with_database({"compare", "060901-A", "061601-A"}));
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(json["before"].toObject()["batch"].toString(), "060901-A");
    EXPECT_EQ(json["after"].toObject()["batch"].toString(), "061601-A");
    EXPECT_EQ(json["before"].toObject()["posted_limit"].toInt(), 35);
    EXPECT_EQ(json["after"].toObject()["posted_limit"].toInt(), 30);
    EXPECT_EQ(json["after"].toObject()["groups"].toArray().size(), 4);

    const std::vector<double> before = speeds("060901-A"), after = speeds("061601-A");
    ASSERT_GT(before.size(), 500u);
    const QJsonObject all = json["groups"].toArray()[0].toObject();
    EXPECT_EQ(all["direction"].toString(), "all");
    const double difference = mean_of(after) - mean_of(before);
    EXPECT_NEAR(all["mean_difference"].toDouble(), difference, 0.006);
    // Hundreds of vehicles each: the t quantile is close to the normal one.
    const double error_of_difference =
        std::sqrt(variance_of(before) / static_cast<double>(before.size()) +
                  variance_of(after) / static_cast<double>(after.size()));
    const QJsonArray ci = all["mean_difference_ci95"].toArray();
    const double half = (ci[1].toDouble() - ci[0].toDouble()) / 2;
    EXPECT_NEAR((ci[1].toDouble() + ci[0].toDouble()) / 2, difference, 0.01);
    EXPECT_GT(half / error_of_difference, 1.955);
    EXPECT_LT(half / error_of_difference, 1.975);
    EXPECT_EQ(all["p50_difference"].toDouble(), rank(after, 50) - rank(before, 50));
    EXPECT_EQ(all["p85_difference"].toDouble(), rank(after, 85) - rank(before, 85));
    // Hundreds of vehicles each: both percentile intervals, of a width, within a few mph of the
    // nearest-rank difference.
    for (const char* key : {"p50", "p85"}) {
        const QJsonArray interval = all[QString(key) + "_difference_ci95"].toArray();
        ASSERT_EQ(interval.size(), 2) << key;
        const double nearest = all[QString(key) + "_difference"].toDouble();
        EXPECT_LT(interval[0].toDouble(), interval[1].toDouble()) << key;
        EXPECT_LT(interval[0].toDouble(), nearest + 1) << key;
        EXPECT_GT(interval[1].toDouble(), nearest - 1) << key;
        EXPECT_LT(interval[1].toDouble() - interval[0].toDouble(), 5) << key;
    }
    // Each share against its own limit.
    auto share_over = [](const std::vector<double>& v, double limit) {
        return 100.0 *
               static_cast<double>(
                   std::count_if(v.begin(), v.end(), [&](double s) { return s > limit; })) /
               static_cast<double>(v.size());
    };
    EXPECT_NEAR(all["over_limit_share_difference"].toDouble(),
                share_over(after, 30) - share_over(before, 35), 0.006);
    bool told = false;
    for (const QJsonValue& note : json["notes"].toArray())
        told = told || note.toString().startsWith(
                           "The surveys have different posted limits (35 "
                           "mph before, 30 mph after)");
    EXPECT_TRUE(told);
}

TEST_P(CompareCommand, WritesThePdfAndTheCsv) {
    const QString pdf = db().folder() + "/compare.pdf";
    const QString csv = db().folder() + "/compare.csv";
    const CommandRun run =
        run_quarvo(with_database({"compare", "060901-A", "061601-A", "--pdf", pdf, "--csv", csv}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "The comparison of batch 060901-A and batch 061601-A is saved as " +
                  pdf.toStdString() +
                  ".\nThe comparison of batch 060901-A and batch 061601-A: its figures are saved "
                  "as " +
                  csv.toStdString() + ".\n");
    EXPECT_EQ(file_bytes(pdf.toStdString()).substr(0, 5), "%PDF-");
    const std::string figures = file_bytes(csv.toStdString());
    EXPECT_EQ(figures.rfind("Section,Figure,Direction,Before,After,Difference,Low (95 %),High "
                            "(95 %),Unit\r\n",
                            0),
              0u);
    EXPECT_NE(figures.find("\r\nSurveys,Batch number,,060901-A,061601-A,,,,\r\n"),
              std::string::npos);
    EXPECT_NE(figures.find("\r\nFigures,Mean speed,all,"), std::string::npos);
    EXPECT_NE(figures.find("\r\nSpeed histogram,"), std::string::npos);
}

TEST_P(CompareCommand, BothSurveysOverTheSameStudyPeriod) {
    // Each survey of 600 vehicles runs from 02:05 PM for about two and a half hours: the hour
    // from 03:00 PM of each.
    const CommandRun run =
        run_quarvo(with_database({"compare", "060901-A", "061601-A", "--hours", "15:00-16:00"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    for (const char* side : {"before", "after"}) {
        SCOPED_TRACE(side);
        const QJsonObject survey = json[side].toObject();
        const QString batch = survey["batch"].toString();
        std::vector<double> in_hour;
        for (const auto& row :
             db().rows(QStringLiteral("SELECT \"Time\", \"Speed\" FROM \"Veh_Data\" WHERE "
                                      "\"Batch_Number\" = '%1'")
                           .arg(batch)))
            if (row[0]->rfind("03:", 0) == 0 && row[0]->substr(6) == "PM")
                in_hour.push_back(std::stod(*row[1]));
        ASSERT_GT(in_hour.size(), 50u);
        const QJsonObject period = survey["period"].toObject();
        EXPECT_EQ(period["hours"].toArray(), QJsonArray({"15:00-16:00"}));
        EXPECT_EQ(period["vehicles_in_period"].toInt(), static_cast<int>(in_hour.size()));
        EXPECT_EQ(period["vehicles_in_survey"].toInt(),
                  static_cast<int>(speeds(batch.toStdString()).size()));
        const QJsonObject all = survey["groups"].toArray()[0].toObject();
        EXPECT_EQ(all["vehicles"].toInt(), static_cast<int>(in_hour.size()));
        EXPECT_NEAR(all["mean"].toDouble(), mean_of(in_hour), 0.05);
        EXPECT_EQ(all["few_vehicles"].toBool(), false);
    }
    const QJsonObject all = json["groups"].toArray()[0].toObject();
    EXPECT_EQ(all["few_vehicles"].toObject()["before"].toBool(), false);
    // The "?" vehicles are few on each side, and the notes say what that means.
    EXPECT_EQ(json["groups"].toArray()[3].toObject()["few_vehicles"].toObject()["after"].toBool(),
              true);
    bool told = false;
    for (const QJsonValue& note : json["notes"].toArray())
        told = told || (note.toString().startsWith("Batch 061601-A (after): Few vehicles") &&
                        note.toString().contains("percentiles and pace are not reliable"));
    EXPECT_TRUE(told);

    // The CSV says the period first.
    const QString csv = db().folder() + "/compare-hour.csv";
    ASSERT_EQ(run_quarvo(with_database({"compare", "060901-A", "061601-A", "--hours", "15:00-16:00",
                                        "--csv", csv}))
                  .status,
              0);
    EXPECT_NE(file_bytes(csv.toStdString())
                  .find("(95 %),Unit\r\nStudy period,Study period: 03:00 PM to 04:00 PM,"),
              std::string::npos);
}

TEST_P(CompareCommand, ABatchNotStoredExitsWithOneAndAMisuseWithTwo) {
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"before not stored", with_database({"compare", "060901-Z", "061601-A"}), 1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"after not stored", with_database({"compare", "060901-A", "061601-Z"}), 1,
         "Batch 061601-Z is not stored in the survey database.\n"},
        {"one batch", with_database({"compare", "060901-A"}), 2, "usage: quarvo compare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

#ifdef __linux__
// A device or a pipe given for --pdf or --csv is written into as it is or refused, never
// replaced by a file; a link to the other output is one file with it. The pipes come first: the
// devices need root.
TEST_P(CompareCommand, ADeviceOrAPipeIsWrittenIntoAndALinkToTheOtherOutputIsRefused) {
    const QString folder = db().folder();
    ASSERT_TRUE(QFile::link(folder + "/c.csv", folder + "/c.pdf"));
    const CommandRun linked =
        run_quarvo(with_database({"compare", "060901-A", "061601-A", "--pdf", folder + "/c.pdf",
                                  "--csv", folder + "/c.csv"}));
    EXPECT_EQ(linked.status, 2);
    EXPECT_NE(linked.err.find("--pdf FILE and --csv FILE are one file, " + folder.toStdString() +
                              "/c.csv: give each a file of its own."),
              std::string::npos)
        << linked.err;
    EXPECT_FALSE(QFile::exists(folder + "/c.csv"));

    struct Case {
        const char* name;
        Node node;
        const char* option;
        bool read;  // a program reads from the pipe
        int status;
        std::string said;  // PATH stands for the node's path
        std::string gets;  // how what the reader gets starts
    };
    const Case cases[] = {
        {"the PDF into a pipe that a program reads", Node::Pipe, "--pdf", true, 0,
         "060901-A and batch 061601-A is saved as PATH.", "%PDF-"},
        {"the figures into a pipe that a program reads", Node::Pipe, "--csv", true, 0,
         "its figures are saved as PATH.", "Section,Figure,Direction,Before,After"},
        {"the figures into a pipe that no program reads", Node::Pipe, "--csv", false, 2,
         "The file PATH cannot be written: No program is reading from this pipe.\n", ""},
        {"the figures into a null device", Node::NullDevice, "--csv", false, 0,
         "its figures are saved as PATH.", ""},
        {"the PDF into a full device", Node::FullDevice, "--pdf", false, 2,
         "The report cannot be written to PATH: No space left on device\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString node = folder + "/node";
        QFile::remove(node);
        if (const auto cannot = testing_support::make_node(node.toStdString(), c.node))
            GTEST_SKIP() << *cannot;
        testing_support::PipeReader reader(node.toStdString());
        if (c.read) {
            reader.start();
        } else {
            reader.stop_reading();
        }
        const CommandRun run =
            run_quarvo(with_database({"compare", "060901-A", "061601-A", c.option, node}));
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
}
#endif

QUARVO_ON_EACH_ENGINE(CompareCommand);

}  // namespace
}  // namespace quarvo

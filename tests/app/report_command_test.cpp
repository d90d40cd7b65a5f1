// quarvo report, run as a script runs it, on a survey stored by quarvo import of a simulated dump.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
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
                        const std::function<CommandRun(const QStringList&)>& run);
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
            const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * speeds.size() - 1e-9));
            EXPECT_EQ(percentiles[QStringLiteral("p%1").arg(p)].toDouble(), speeds[rank - 1]) << p;
        }
        double sum = 0;
        for (double s : speeds) sum += s;
        EXPECT_NEAR(group["mean"].toDouble(), sum / speeds.size(), 0.05);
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
        {"the records into a pipe that a program reads", Node::Pipe, "--csv", true, 0,
         "vehicle records of batch 060901-A are saved as PATH,",
         "Batch_Number,Offset,Veh_Direction,Speed,Time,Date\r\n060901-A,"},
        {"the PDF into a pipe that no program reads", Node::Pipe, "--pdf", false, 2,
         "The report cannot be written to PATH: No program is reading from this pipe\n", ""},
        {"the records into a pipe that no program reads", Node::Pipe, "--csv", false, 2,
         "The file PATH cannot be written: No program is reading from this pipe.\n", ""},
    };
    for (const NodeCase& c : cases) write_into(c);
}

TEST_P(ReportCommand, ADeviceIsWrittenIntoOrRefusedNeverReplaced) {
    const NodeCase cases[] = {
        {"the PDF into a null device", Node::NullDevice, "--pdf", false, 0,
         "The report of batch 060901-A is saved as PATH.\n", ""},
        {"the records into a null device", Node::NullDevice, "--csv", false, 0,
         "vehicle records of batch 060901-A are saved as PATH,", ""},
        {"the PDF into a full device", Node::FullDevice, "--pdf", false, 2,
         "The report cannot be written to PATH: No space left on device\n", ""},
        {"the records into a full device", Node::FullDevice, "--csv", false, 2,
         "The file PATH cannot be written: No space left on device.\n", ""},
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
                                   const std::function<CommandRun(const QStringList&)>& run) {
    const QString csv = folder + "/r.csv";
    const QString pdf = folder + "/r.pdf";
    const std::pair<QString, std::string> outputs[] = {
        {csv, "The file " + csv.toStdString() + " cannot be written: " + why + ".\n"},
        {pdf, "The report cannot be written to " + pdf.toStdString() + ": " + why + "\n"},
    };
    for (const auto& [file, message] : outputs) {
        SCOPED_TRACE(file.toStdString());
        const CommandRun done = run(
            with_database({"report", "060901-A", file.endsWith(".csv") ? "--csv" : "--pdf", file}));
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
    // Above the 32 KiB that SQLite's shared-memory file takes, below either output.
    expect_no_room(db().folder(), "File too large", [](const QStringList& arguments) {
        return run_with_file_limit(arguments, 40000);
    });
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

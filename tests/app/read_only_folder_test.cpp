// A data folder that this program may not write: an archive on a read-only mount (a DVD, a
// read-only share), or a folder or file without write permission for the user. The commands that
// read (report, compare, inspect, history) read it; those that store (import, delete, summary)
// refuse, saying it is read-only, and change nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <optional>
#include <string>

#include "database/connection.h"
#include "database/record_set.h"
#include "dump/survey_log.h"
#include "tests/app/read_only_mount.h"
#include "tests/app/run_binary.h"
#include "tests/case_name.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::run_program;
using testing_support::run_quarvo;
// Not Run: that name is taken inside a test by GoogleTest's own.
using CommandRun = testing_support::Run;

enum class Way { Mount, FolderWithoutPermission, FileWithoutPermission };

struct ReadOnlyCase {
    const char* name;
    Way way;
};
QUARVO_PRINT_CASE_BY_NAME(ReadOnlyCase)

// Two stored surveys, 060901-A and 060901-B, and the dump they came from, in a data folder.
class StoredFolder {
  public:
    StoredFolder() {
        // Others may enter it, as the user who reads it may be another.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(data());
        QDir().mkpath(out());
        QFile::setPermissions(out(), QFile::permissions(out()) | QFile::WriteOther |
                                         QFile::ReadOther | QFile::ExeOther);
        sign::DumpOptions options;
        options.seed = 5;
        options.records = 300;
        EXPECT_TRUE(
            save_survey_log(dump().toStdString(), sign::generate_dump(options).value().text).ok());
        for (const char* trailer : {"A", "B"}) {
            const CommandRun run = import(data(), trailer);
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }

    QString path() const { return dir_.path(); }
    QString data() const { return dir_.path() + "/data"; }
    QString out() const { return dir_.path() + "/out"; }
    QString dump() const { return data() + "/radar.log"; }

    // The one dump under another batch number each time, on purpose: --again.
    static CommandRun import(const QString& data_dir, const QString& trailer) {
        return run_quarvo({"import", data_dir + "/radar.log", "--location", "Elm Rd", "--direction",
                           "North", "--zone", "School", "--trailer", trailer, "--again",
                           "--data-dir", data_dir});
    }

    // Header rows of the batch, in the folder's database.
    static long headers(const QString& data_dir, const std::string& batch) {
        auto connection = Connection::open(database_location(data_dir).value());
        if (!connection) return -1;
        auto rows = open_dynaset(*connection,
                                 QStringLiteral("SELECT count(*) AS \"n\" FROM \"Header\" WHERE "
                                                "\"Batch_Number\" = '%1'")
                                     .arg(QString::fromStdString(batch)));
        return rows ? std::stol(rows->Fields("n").Value.value_or("-1")) : -1;
    }

    // Rows of the figures kept in the folder's database.
    static long kept_figures(const QString& data_dir) {
        auto connection = Connection::open(database_location(data_dir).value());
        if (!connection) return -1;
        auto rows = open_dynaset(
            *connection, QStringLiteral("SELECT count(*) AS \"n\" FROM \"Survey_Figures\""));
        return rows ? std::stol(rows->Fields("n").Value.value_or("-1")) : -1;
    }

  private:
    QTemporaryDir dir_;
};

class ReadOnlyFolder : public ::testing::TestWithParam<ReadOnlyCase> {
  protected:
    // The command as built, run as a user without root's right to write anything when the test
    // runs as root.
    CommandRun as_reader(const QStringList& arguments) {
        if (GetParam().way == Way::Mount || ::geteuid() != 0) return run_quarvo(arguments);
        return run_program("runuser",
                           QStringList{"-u", "nobody", "--", reader_binary()} + arguments);
    }

  private:
    // A copy of the program where that user may run it: the build's folder may be one that only
    // its owner can enter, as a fresh clone in a private temporary folder is.
    QString reader_binary() {
        const QString copy = binary_folder_.filePath(QStringLiteral("quarvo"));
        if (!QFile::exists(copy)) {
            QFile::copy(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")), copy);
            const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadOther | QFile::ExeOther;
            QFile::setPermissions(binary_folder_.path(), everyone);
            QFile::setPermissions(copy, everyone);
        }
        return copy;
    }

    QTemporaryDir binary_folder_;
};

TEST_P(ReadOnlyFolder, ReadingCommandsReadItAndStoringCommandsRefuse) {
    StoredFolder stored;
    // As an earlier version stored them: without the figures kept for a site's history, which the
    // history then works out without keeping them.
    {
        auto connection = Connection::open(database_location(stored.data()).value());
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(connection->execute(QStringLiteral("DELETE FROM \"Survey_Figures\"")).ok());
    }
    QString data = stored.data();
    std::optional<ReadOnlyMount> mount;
    const QString database = data + "/quarvo.db";
    switch (GetParam().way) {
        case Way::Mount:
            if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a folder read-only";
            data = stored.path() + "/read-only";
            mount.emplace(stored.data(), data);
            if (!mount->problem().empty()) GTEST_SKIP() << mount->problem();
            break;
        case Way::FolderWithoutPermission:
            QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadOther);
            QFile::setPermissions(
                data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
            break;
        case Way::FileWithoutPermission:
            QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadOther);
            QFile::setPermissions(data, QFile::permissions(data) | QFile::WriteOther |
                                            QFile::ReadOther | QFile::ExeOther);
            break;
    }
    const std::string place = data.toStdString() + "/quarvo.db";
    const std::string read_only =
        "The survey database " + place + " is read-only, so nothing can be stored in it (";
    const QStringList where{"--data-dir", data};

    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string out_start;  // of standard output
        std::string err_start;  // of standard error, which ends with err_end
        std::string err_end;
    };
    const Case cases[] = {
        {"report", QStringList{"report", "060901-A"} + where, 0, "{\"batch\": \"060901-A\"", "",
         ""},
        {"report as CSV",
         QStringList{"report", "060901-A", "--csv", stored.out() + "/a.csv"} + where, 0, "", "",
         ""},
        {"compare", QStringList{"compare", "060901-A", "060901-B"} + where, 0,
         "{\"before\": {\"batch\": \"060901-A\"", "", ""},
        {"inspect", {"inspect", data + "/radar.log"}, 0, "{\"header\": ", "", ""},
        {"history", QStringList{"history", "--location", "elm rd"} + where, 0,
         "{\"site\": \"Elm Rd\", \"chosen\": null", "", ""},
        {"import",
         QStringList{"import", data + "/radar.log", "--location", "Elm Rd", "--direction", "North",
                     "--zone", "School", "--trailer", "C"} +
             where,
         2, "", read_only, "). Nothing of this survey was stored.\n"},
        {"delete", QStringList{"delete", "060901-A", "--yes"} + where, 2, "", read_only,
         "). Nothing of batch 060901-A was deleted.\n"},
        {"summary", QStringList{"summary", "060901-A"} + where, 2, "", read_only,
         "). The summary of batch 060901-A was not stored.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = as_reader(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.rfind(c.out_start, 0), 0u) << run.out.substr(0, 200);
        EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
        EXPECT_TRUE(run.err.ends_with(c.err_end)) << run.err;
        EXPECT_EQ(c.err_start.empty(), run.err.empty()) << run.err;
    }
    EXPECT_TRUE(QFile::exists(stored.out() + "/a-figures.csv"));
    mount.reset();
    // As it was, so that the folder can be read as usual and removed.
    QFile::setPermissions(stored.data(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    for (const char* batch : {"060901-A", "060901-B"})
        EXPECT_EQ(stored.headers(stored.data(), batch), 1);
    EXPECT_EQ(stored.kept_figures(stored.data()), 0);
    EXPECT_EQ(stored.headers(stored.data(), "060901-C"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReadOnlyFolder,
    ::testing::Values(ReadOnlyCase{"ReadOnlyMount", Way::Mount},
                      ReadOnlyCase{"FolderWithoutWritePermission", Way::FolderWithoutPermission},
                      ReadOnlyCase{"FileWithoutWritePermission", Way::FileWithoutPermission}),
    testing_support::CaseName());

// A copy of a data folder taken while another program had the database open: the last changes are
// still in the write-ahead log beside the file, quarvo.db-wal, with its index quarvo.db-shm. Read
// from a read-only mount, they are part of what the reading commands see; without the index, which
// a read-only folder cannot have made again, the file is not read as if it were all.
TEST(ReadOnlyCopy, HoldingChangesInItsLogIsReadWithThemOrNotAtAll) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a folder read-only";
    StoredFolder stored;
    const auto location = database_location(stored.data()).value();
    QString copies[2] = {stored.path() + "/copy", stored.path() + "/copy-without-index"};
    {
        // A reader that holds its snapshot keeps the import's pages in the log, as a program that
        // still had the database open would.
        auto reader = Connection::open(location);
        ASSERT_TRUE(reader.ok()) << reader.error().message();
        ASSERT_TRUE(reader->execute(QStringLiteral("BEGIN")).ok());
        auto rows = open_dynaset(*reader, QStringLiteral("SELECT count(*) FROM \"Header\""));
        ASSERT_TRUE(rows.ok());
        ASSERT_TRUE(rows->Close().ok());
        const CommandRun run = StoredFolder::import(stored.data(), "C");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const QString& copy : copies) {
            ASSERT_TRUE(QDir().mkpath(copy));
            for (const char* file : {"quarvo.db", "quarvo.db-wal", "quarvo.db-shm"}) {
                if (copy == copies[0] || std::strcmp(file, "quarvo.db-shm") != 0) {
                    ASSERT_TRUE(QFile::copy(stored.data() + "/" + file, copy + "/" + file));
                }
            }
        }
        ASSERT_GT(QFile(copies[0] + "/quarvo.db-wal").size(), 0);
        ASSERT_TRUE(reader->execute(QStringLiteral("COMMIT")).ok());
    }

    const QString seen = stored.path() + "/read-only";
    {
        ReadOnlyMount mount(copies[0], seen);
        if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
        const CommandRun report = run_quarvo({"report", "060901-C", "--data-dir", seen});
        EXPECT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.out.rfind("{\"batch\": \"060901-C\"", 0), 0u) << report.out.substr(0, 80);
    }
    {
        ReadOnlyMount mount(copies[1], seen);
        ASSERT_EQ(mount.problem(), "");
        const CommandRun report = run_quarvo({"report", "060901-A", "--data-dir", seen});
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(report.out, "");
        EXPECT_EQ(report.err, "The survey database " + seen.toStdString() +
                                  "/quarvo.db cannot be opened (the changes kept in quarvo.db-wal "
                                  "can be read only in a folder that can be written; copy the "
                                  "folder to one).\n");
    }
}

}  // namespace
}  // namespace quarvo

// `quarvo serve` as a command, the way an administrator starts it: it refuses an address beyond
// the loopback without TLS and accounts, saying why; --add-account asks twice and keeps a hash;
// it prints the address to open and stops cleanly on SIGTERM and SIGINT.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <string>

#include "tests/app/run_binary.h"
#include "tests/case_name.h"
#include "tests/test_paths.h"
#include "tests/web/web_fixture.h"

namespace quarvo::testing_support {
namespace {

// One row of the refusal table: tls and accounts choose which options are passed, and named must
// then appear in the message as written.
struct ExposureCase {
    const char* name;
    const char* listen;
    bool tls;
    bool accounts;
    const char* named;  // what the refusal names as missing
};
QUARVO_PRINT_CASE_BY_NAME(ExposureCase)

class Exposure : public ::testing::TestWithParam<ExposureCase> {};

// The wording of a fragment also shows what is not missing. "without --accounts" matches only when
// no TLS option stands between the two words, and the colon after "--tls-key" ends the list there,
// so a message that went on to name --accounts would fail that row.
const ExposureCase exposures[] = {
    {"every_address_bare", "0.0.0.0:18999", false, false,
     "--tls-certificate and --tls-key and --accounts"},
    {"a_lan_address_bare", "192.168.1.20:18999", false, false, "--tls-certificate"},
    {"every_address_without_accounts", "0.0.0.0:18999", true, false, "without --accounts"},
    {"every_address_without_tls", "0.0.0.0:18999", false, true,
     "without --tls-certificate and --tls-key:"},
    {"ipv6_every_address", "[::]:18999", false, false, "--accounts"},
};

// Refused before anything listens: the refusal comes before the certificate is read.
TEST_P(Exposure, RefusesToStartAndSaysWhy) {
    const ExposureCase& c = GetParam();
    QTemporaryDir dir;
    QStringList arguments{"serve", "--listen", c.listen, "--data-dir", dir.path()};
    // Neither file is created: the options count as given although there is nothing behind the
    // paths to read.
    if (c.tls)
        arguments << "--tls-certificate" << dir.filePath("none.crt") << "--tls-key"
                  << dir.filePath("none.key");
    if (c.accounts) arguments << "--accounts" << dir.filePath("accounts");
    const CommandRun run = run_quarvo(arguments, 30000);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("does not listen on"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("anyone on the network"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Serve, Exposure, ::testing::ValuesIn(exposures));

// Runs the command with the typed bytes on standard input and collects both output streams. On a
// timeout the result comes back without status or output, and the QProcess destructor kills the
// child.
CommandRun add_account(const QString& accounts, const QByteArray& typed) {
    QProcess process;
    process.start(QString::fromStdString(test_path("QUARVO_BINARY")),
                  {"serve", "--add-account", "engineer", "--accounts", accounts});
    process.write(typed);
    // The channel closes once the pending bytes are written, so a child asking for more input than
    // was typed meets end of file instead of waiting.
    process.closeWriteChannel();
    CommandRun run;
    if (!process.waitForFinished(60000)) return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(Serve, AddAccountAsksTwiceAndKeepsOnlyAHash) {
    QTemporaryDir dir;
    const QString accounts = dir.filePath("accounts");
    // The second entry lacks one letter, "hose" for "horse". This run must leave no file, as the
    // next one uses the same path and has to create it.
    const CommandRun differing = add_account(accounts, "correct horse\ncorrect hose\n");
    EXPECT_EQ(differing.status, 1);
    EXPECT_NE(differing.err.find("differ"), std::string::npos) << differing.err;
    EXPECT_FALSE(QFile::exists(accounts));
    const CommandRun stored = add_account(accounts, "correct horse\ncorrect horse\n");
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.err.find("Password: "), std::string::npos);
    EXPECT_NE(stored.err.find("again"), std::string::npos);
    QFile file(accounts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("engineer:$argon2id$")) << text.toStdString();
    // The word is part of the password but not of the account name, so finding it would mean the
    // password was stored as typed.
    EXPECT_FALSE(text.contains("horse"));
    // The session key is made beside it, readable by no one else.
    EXPECT_TRUE(QFile::exists(dir.filePath("session.key")));
    EXPECT_EQ(QFile::permissions(dir.filePath("session.key")) & QFile::ReadOther, 0);
}

TEST(Serve, PrintsTheAddressAndStopsCleanlyOnEitherSignal) {
    testing::gui_application();
    QTemporaryDir dir;
    const QString data = stored_folder(dir);
    // Both rounds use the same data folder, so the second server also has to start on what the
    // first one left.
    for (int stop : {SIGTERM, SIGINT}) {
        QProcess server;
        // Port 0 lets the system pick a free port, which is why the number has to be taken from
        // the printed line.
        server.start(QString::fromStdString(test_path("QUARVO_BINARY")),
                     {"serve", "--listen", "127.0.0.1:0", "--data-dir", data});
        ASSERT_TRUE(server.waitForReadyRead(30000)) << server.readAllStandardError().toStdString();
        const QByteArray line = server.readLine();
        const QByteArray opening = "quarvo serve: open http://127.0.0.1:";
        ASSERT_TRUE(line.startsWith(opening)) << line.toStdString();
        // What follows the opening is cut at the first slash: "40123/" gives "40123" and then
        // 40123.
        const auto port =
            static_cast<quint16>(line.mid(opening.size()).split('/').front().toUInt());
        // An answered request shows that the server is up before the signal goes out.
        EXPECT_EQ(exchange({port}, request_of("GET", "/")).status, 200);
        ::kill(static_cast<pid_t>(server.processId()), stop);
        ASSERT_TRUE(server.waitForFinished(30000));
        // Qt reports a process killed by a signal as CrashExit, so NormalExit means the server
        // handled the signal and exited by itself.
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
        EXPECT_TRUE(server.readAll().contains("stopped"));
    }
}

// A loopback address needs neither TLS nor accounts, so the run gets as far as the data folder,
// which was never created. Status 2 sets this failure apart from the refusals above, which exit
// with 1.
TEST(Serve, ADatabaseThatCannotBeReadIsToldAtTheStart) {
    QTemporaryDir dir;
    const CommandRun run =
        run_quarvo({"serve", "--listen", "127.0.0.1:0", "--data-dir", dir.filePath("none")}, 30000);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("does not exist"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quarvo::testing_support

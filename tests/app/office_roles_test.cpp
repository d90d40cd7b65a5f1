// The three roles of packaging/postgresql-roles.sql on an office's server of the test's own: the
// owner makes the tables at its first start; each account runs every command that works on the
// database with the real `quarvo` binary, and the window's list of stored surveys; what its role
// does not allow is refused in words that say what the account may and may not do, and changes
// nothing.

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>

#include "report/survey/report_store.h"
#include "tests/app/office_server.h"
#include "tests/test_paths.h"

namespace quarvo {
namespace {

using testing_support::OfficeServer;
using CommandRun = testing_support::Run;

// What a command is to do for an account: exit 0 or be refused with exactly this message.
struct Outcome {
    int status = 0;
    std::string err;
};

struct RoleCase {
    const char* account;
    const char* role;  // none: an account the script gave nothing
    Outcome import, read, edit, summary, deletion;
};

[[maybe_unused]] void PrintTo(const RoleCase& c, std::ostream* os) {
    *os << c.account;
}

std::string ask_for(const std::string& right) {
    return " Ask the administrator of 127.0.0.1 for the right to " + right + ".";
}

const std::string not_stored = " Nothing of this survey was stored.\n";
const std::string summary_not_stored = " The summary of batch 060901-A was not stored.\n";
const std::string not_changed = " Nothing of batch 060901-A was changed.\n";
const std::string not_deleted = " Nothing of batch 060901-B was deleted.\n";
const std::string change = "delete and correct surveys";

const RoleCase role_cases[] = {
    {"ash",
     "quarvo_reader",
     {2, "Your database account may read surveys but not store them." + ask_for("import") +
             not_stored},
     {},
     {2, "Your database account may read surveys but not correct them." + ask_for(change) +
             not_changed},
     {2, "Your database account may read surveys but not correct them." + ask_for(change) +
             summary_not_stored},
     {2, "Your database account may read surveys but not delete them." + ask_for(change) +
             not_deleted}},
    {"elm",
     "quarvo_importer",
     {},
     {},
     {2, "Your database account may read and store surveys but not correct them." +
             ask_for(change) + not_changed},
     {2, "Your database account may read and store surveys but not correct them." +
             ask_for(change) + summary_not_stored},
     {2, "Your database account may read and store surveys but not delete them." + ask_for(change) +
             not_deleted}},
    {"oak", "quarvo_editor", {}, {}, {}, {}, {}},
    {"yew",
     nullptr,
     {2,
      "Your database account may neither read nor store surveys." + ask_for("import") + not_stored},
     {2, "Your database account may not read surveys." + ask_for("read them") + "\n"},
     {2, "Your database account may neither read nor correct surveys." + ask_for(change) +
             not_changed},
     {2, "Your database account may neither read nor correct surveys." + ask_for(change) +
             summary_not_stored},
     {2, "Your database account may neither read nor delete surveys." + ask_for(change) +
             not_deleted}},
};

class OfficeRoles : public ::testing::TestWithParam<RoleCase> {
  protected:
    void SetUp() override {
        const std::string why = office_.start();
        if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
        dump_ = office_.dump();
        // The owner's first start makes the tables; then the administrator runs the script.
        for (const char* trailer : {"A", "B"})
            ASSERT_EQ(office_.import(dump_, trailer, office_.address("quarvo_owner")).status, 0);
        ASSERT_EQ(office_.roles_script(), "");
    }

    // Every row of the office's database, to see that a refused command changed nothing.
    std::string everything() const {
        return office_.value(
            "SELECT string_agg(t, '|' ORDER BY t) FROM (SELECT h::text AS t FROM \"Header\" h "
            "UNION ALL SELECT s::text FROM \"Summary\" s UNION ALL SELECT r::text FROM \"Radar\" "
            "r UNION ALL SELECT c::text FROM \"Survey_Vehicles\" c UNION ALL SELECT count(*)::text "
            "FROM \"Veh_Data\") rows");
    }

    // Runs a command as the account; checks its outcome, and that a refused one changed nothing.
    void expect(const QStringList& command, const Outcome& outcome, const QString& account) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const std::string before = everything();
        const CommandRun run = testing_support::run_quarvo(
            command + QStringList{"--data-dir", office_.folder.path(), "--database",
                                  office_.address(account)});
        EXPECT_EQ(run.status, outcome.status) << run.err;
        if (outcome.status == 0) {
            // A stored survey is told on standard error with what it was stored with.
            if (command[0] == "import")
                EXPECT_TRUE(run.err.starts_with("Batch 060901-") &&
                            run.err.ends_with(" stored in MPH with a posted speed limit of 035.\n"))
                    << run.err;
            else
                EXPECT_EQ(run.err, "");
            return;
        }
        EXPECT_EQ(run.err, outcome.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(everything(), before);
    }

    OfficeServer office_;
    QString dump_;
};

TEST_P(OfficeRoles, EachAccountMayDoWhatItsRoleAllowsAndIsToldWhatItMayNot) {
    const RoleCase& c = GetParam();
    const QString account = QString::fromLatin1(c.account);
    ASSERT_TRUE(office_.sql(
        "postgres", std::string("CREATE ROLE ") + c.account + " LOGIN" +
                        (c.role != nullptr ? std::string(" IN ROLE ") + c.role : std::string())));
    expect({"import", dump_, "--location", "Elm Rd", "--direction", "North", "--zone", "School",
            "--trailer", "C", "--again"},
           c.import, account);
    if (c.import.status == 0) {
        EXPECT_EQ(office_.rows_of(QStringLiteral("C")), office_.whole());
    }
    expect({"report", "060901-A"}, c.read, account);
    expect({"compare", "060901-A", "060901-B"}, c.read, account);
    expect(
        {"export", "060901-A", "--intervals", "60", "--csv", office_.folder.path() + "/hours.csv"},
        c.read, account);
    expect({"history", "--location", "Elm Rd"}, c.read, account);

    // The window's list of stored surveys.
    const auto location = database_location(office_.folder.path(), office_.address(account));
    ASSERT_TRUE(location.ok());
    const auto listed = stored_surveys(*location);
    if (c.read.status == 0) {
        ASSERT_TRUE(listed.ok()) << listed.error().message();
        EXPECT_EQ(listed->size(), c.import.status == 0 ? 3u : 2u);
    } else {
        ASSERT_FALSE(listed.ok());
        EXPECT_EQ(listed.error().message() + "\n", c.read.err);
    }

    expect({"edit", "060901-A", "--location", "Oak St", "--posted", "25"}, c.edit, account);
    if (c.edit.status == 0) {
        EXPECT_EQ(office_.value("SELECT \"Location\" || ' ' || \"Violation_Alert\" FROM "
                                "\"Header\" WHERE \"Batch_Number\" = '060901-A'"),
                  "Oak St 25");
    }
    // Naming a direction is a correction too: whoever may correct may name, and no one else.
    expect({"edit", "060901-A", "--approaching", "Northbound"}, c.edit, account);
    if (c.edit.status == 0) {
        EXPECT_EQ(office_.value("SELECT \"New_Value\" FROM \"Header_Corrections\" WHERE "
                                "\"Field\" = 'Approaching_Name'"),
                  "Northbound");
    }
    expect({"summary", "060901-A"}, c.summary, account);
    expect({"delete", "060901-B", "--yes"}, c.deletion, account);
    EXPECT_EQ(office_.rows_of(QStringLiteral("B")),
              c.deletion.status == 0 ? std::string("0 0 0") : office_.whole());
}

INSTANTIATE_TEST_SUITE_P(Accounts, OfficeRoles, ::testing::ValuesIn(role_cases),
                         [](const ::testing::TestParamInfo<RoleCase>& role_case) {
                             return std::string(role_case.param.role != nullptr
                                                    ? role_case.param.role
                                                    : "no_role");
                         });

// A database without its tables, first started by an account that may not make them: told so,
// naming the owner. The owner's first start makes them, and the script run again gives them to
// the roles.
TEST(OfficeFirstStart, AnAccountThatMayNotMakeTheTablesIsToldWhoMay) {
    OfficeServer office;
    const std::string why = office.start();
    if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
    const QString dump = office.dump();
    int status = -1;
    const std::string script = testing_support::test_path("QUARVO_ROLES_SCRIPT");
    EXPECT_EQ(office.server.psql_file("office", script, "-v owner=quarvo_owner", &status),
              "The survey tables are not there yet. Start quarvo once under the owner's account "
              "(its first start makes them), then run this script again.");
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(office.sql("postgres", "CREATE ROLE elm LOGIN IN ROLE quarvo_importer"));

    const CommandRun first = office.import(dump, QStringLiteral("A"), office.address("elm"));
    EXPECT_EQ(first.status, 2);
    EXPECT_EQ(first.err, "The survey database " + office.address("elm").toStdString() +
                             " has no survey tables yet, and your database account may not make "
                             "them. Ask the administrator of 127.0.0.1 to have them made: quarvo "
                             "makes them at its first start under the database's owner, "
                             "quarvo_owner. Nothing of this survey was stored.\n");
    EXPECT_EQ(office.value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");

    ASSERT_EQ(office.import(dump, QStringLiteral("A"), office.address("quarvo_owner")).status, 0);
    EXPECT_EQ(office.server.psql_file("office", script, "-v owner=quarvo_owner", &status), "");
    EXPECT_EQ(status, 0);
    const CommandRun importer = office.import(dump, QStringLiteral("B"), office.address("elm"));
    EXPECT_EQ(importer.status, 0) << importer.err;
    EXPECT_EQ(office.rows_of(QStringLiteral("B")), office.whole());
}

// A dump stored without its digest (by an earlier version still at work in the office) gets it
// at a start under the owner's account; an importer's start leaves it, and its own import goes
// on as ever.
TEST(OfficeDigests, TheOwnersStartWorksOutADigestThatAnImportersStartMayNot) {
    OfficeServer office;
    const std::string why = office.start();
    if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
    ASSERT_EQ(
        office.import(office.dump(), QStringLiteral("A"), office.address("quarvo_owner")).status,
        0);
    ASSERT_EQ(office.roles_script(), "");
    ASSERT_TRUE(office.sql("postgres", "CREATE ROLE elm LOGIN IN ROLE quarvo_importer"));
    const std::string digest_of_a =
        "SELECT coalesce(\"Digest\", 'none') FROM \"Survey_Dumps\" WHERE \"Batch_Number\" = "
        "'060901-A'";
    const std::string kept = office.value(digest_of_a);
    ASSERT_EQ(kept.size(), 64u) << kept;
    ASSERT_TRUE(office.sql("office", "ALTER TABLE \"Survey_Dumps\" DISABLE TRIGGER USER"));
    ASSERT_TRUE(office.sql("office", "UPDATE \"Survey_Dumps\" SET \"Digest\" = NULL"));
    ASSERT_TRUE(office.sql("office", "ALTER TABLE \"Survey_Dumps\" ENABLE TRIGGER USER"));

    const CommandRun importer =
        office.import(office.dump(300, 6), QStringLiteral("B"), office.address("elm"));
    EXPECT_EQ(importer.status, 0) << importer.err;
    EXPECT_EQ(importer.err, "Batch 060901-B stored in MPH with a posted speed limit of 035.\n");
    EXPECT_EQ(office.value(digest_of_a), "none");
    const CommandRun owner =
        office.import(office.dump(300, 7), QStringLiteral("C"), office.address("quarvo_owner"));
    EXPECT_EQ(owner.status, 0) << owner.err;
    EXPECT_EQ(office.value(digest_of_a), kept);
}

}  // namespace
}  // namespace quarvo

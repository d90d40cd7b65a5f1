// What an office's server itself lets each account write to the stored surveys, whatever program
// it uses: every write of ours tried through psql under each role of
// packaging/postgresql-roles.sql, on a server of the test's own. The importer adds a new survey
// whole and nothing to a stored one; the editor corrects the header's fields, adds to the
// corrections and works the summary out again, deletes a survey whole with its corrections, and
// never changes or deletes them while the survey stays; the reader writes nothing; the owner,
// who makes the tables, is not held. It holds on a new office, and on one set up by an earlier
// version whose tables the owner's start brought up to date while the earlier, wider rights of
// the roles are still in force.

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <ostream>
#include <string>

#include "tests/app/office_server.h"

namespace quarvo {
namespace {

using testing_support::OfficeServer;
using CommandRun = testing_support::Run;

// Who besides the owner may make the write; the reader may make none.
struct Allowed {
    bool importer = false;
    bool editor = false;
};

// A write, in statements run in one transaction. 060901-A is stored with a row in every table;
// 060901-B, stored by an earlier version, has no count, raw dump, kept figures or corrections.
struct WriteCase {
    const char* name;
    const char* sql;
    Allowed allowed;
};

constexpr Allowed by_nobody{};
constexpr Allowed by_editor{.editor = true};
constexpr Allowed by_both{.importer = true, .editor = true};

// The rows of a new survey, 060901-Z, each table's as an import or a copy stores them.
constexpr const char* new_survey =
    "INSERT INTO \"Header\" (\"Batch_Number\", \"Location\") VALUES ('060901-Z', 'Elm Rd');\n"
    "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Speed\") SELECT '060901-Z', i, "
    "30 FROM generate_series(1, 1000) i;\n"
    "INSERT INTO \"Summary\" (\"Batch_Number\") VALUES ('060901-Z');\n"
    "INSERT INTO \"Survey_Vehicles\" VALUES ('060901-Z', 1000);\n"
    "INSERT INTO \"Survey_Dumps\" (\"Batch_Number\", \"Dump\", \"Characters\", "
    "\"Received_At\") VALUES ('060901-Z', '\\x00', 1, '2001-06-09T00:00:00Z');\n"
    "INSERT INTO \"Survey_Figures\" (\"Batch_Number\", \"Direction\", \"Figures_Version\", "
    "\"Calendar_Days\", \"Unit\", \"Vehicles\", \"Measured\") VALUES ('060901-Z', 'all', 1, 0, "
    "'mph', 1000, 1000);\n"
    "INSERT INTO \"Header_Corrections\" VALUES ('060901-Z', 1, '2001-06-10T00:00:00Z', "
    "'Location', 'Elm', 'Elm Rd')";

// Every table of ours, each way of writing to it, and the writes quarvo makes in one transaction.
const WriteCase write_cases[] = {
    {"the header of a new survey", "INSERT INTO \"Header\" (\"Batch_Number\") VALUES ('060901-Z')",
     by_both},
    {"a new survey whole", new_survey, by_both},
    {"a correctable field of a stored header",
     "UPDATE \"Header\" SET \"Location\" = 'Oak St' WHERE \"Batch_Number\" = '060901-A'",
     by_editor},
    {"the date of a stored header",
     "UPDATE \"Header\" SET \"Date\" = '01/01/2001' WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the batch number of a stored header",
     "UPDATE \"Header\" SET \"Batch_Number\" = '060901-Y' WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the header of a stored survey deleted",
     "DELETE FROM \"Header\" WHERE \"Batch_Number\" = '060901-A'", by_editor},
    {"50,000 vehicles added to a stored survey",
     "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Speed\") SELECT '060901-B', i, 99 "
     "FROM generate_series(1, 50000) i",
     by_nobody},
    {"the vehicles of a stored survey changed",
     "UPDATE \"Veh_Data\" SET \"Speed\" = 99 WHERE \"Batch_Number\" = '060901-A'", by_nobody},
    {"the vehicles of a stored survey deleted",
     "DELETE FROM \"Veh_Data\" WHERE \"Batch_Number\" = '060901-A'", by_nobody},
    {"a summary added to a stored survey",
     "INSERT INTO \"Summary\" (\"Batch_Number\", \"Total_Vehicles\") VALUES ('060901-B', '1')",
     by_editor},
    {"the summary of a stored survey changed",
     "UPDATE \"Summary\" SET \"Total_Vehicles\" = '1' WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the summary of a stored survey deleted",
     "DELETE FROM \"Summary\" WHERE \"Batch_Number\" = '060901-A'", by_editor},
    {"a count added to a stored survey", "INSERT INTO \"Survey_Vehicles\" VALUES ('060901-B', 1)",
     by_nobody},
    {"the count of a stored survey written over as an import writes it",
     "INSERT INTO \"Survey_Vehicles\" VALUES ('060901-A', 1) ON CONFLICT (\"Batch_Number\") DO "
     "UPDATE SET \"Vehicles\" = excluded.\"Vehicles\"",
     by_nobody},
    {"the count of a stored survey changed",
     "UPDATE \"Survey_Vehicles\" SET \"Vehicles\" = 1 WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the count of a stored survey deleted",
     "DELETE FROM \"Survey_Vehicles\" WHERE \"Batch_Number\" = '060901-A'", by_nobody},
    {"a raw dump added to a stored survey",
     "INSERT INTO \"Survey_Dumps\" (\"Batch_Number\", \"Dump\", \"Characters\", \"Received_At\") "
     "VALUES ('060901-B', '\\x00', 1, '2001-06-09T00:00:00Z')",
     by_nobody},
    {"the raw dump of a stored survey changed",
     "UPDATE \"Survey_Dumps\" SET \"Dump\" = '\\x00' WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the raw dump of a stored survey deleted",
     "DELETE FROM \"Survey_Dumps\" WHERE \"Batch_Number\" = '060901-A'", by_nobody},
    {"kept figures added to a stored survey",
     "INSERT INTO \"Survey_Figures\" (\"Batch_Number\", \"Direction\", \"Figures_Version\", "
     "\"Calendar_Days\", \"Unit\", \"Vehicles\", \"Measured\") VALUES ('060901-B', 'all', 1, 0, "
     "'mph', 1, 1)",
     by_editor},
    {"the kept figures of a stored survey changed",
     "UPDATE \"Survey_Figures\" SET \"Vehicles\" = 1 WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"the kept figures of a stored survey deleted",
     "DELETE FROM \"Survey_Figures\" WHERE \"Batch_Number\" = '060901-A'", by_editor},
    {"a correction added to a stored survey",
     "INSERT INTO \"Header_Corrections\" VALUES ('060901-A', 99, '2001-06-10T00:00:00Z', "
     "'Location', 'Oak St', 'Elm Rd')",
     by_editor},
    {"the corrections of a stored survey changed",
     "UPDATE \"Header_Corrections\" SET \"New_Value\" = 'Ash St' WHERE \"Batch_Number\" = "
     "'060901-A'",
     by_nobody},
    {"the corrections of a stored survey deleted",
     "DELETE FROM \"Header_Corrections\" WHERE \"Batch_Number\" = '060901-A'", by_nobody},
    {"a stored survey deleted whole, its header first, as quarvo delete does",
     "DELETE FROM \"Header\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Veh_Data\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Summary\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Survey_Vehicles\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Survey_Dumps\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Survey_Figures\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Header_Corrections\" WHERE \"Batch_Number\" = '060901-A'",
     by_editor},
    {"the corrections deleted before the header of their survey",
     "DELETE FROM \"Header_Corrections\" WHERE \"Batch_Number\" = '060901-A';\n"
     "DELETE FROM \"Header\" WHERE \"Batch_Number\" = '060901-A'",
     by_nobody},
    {"vehicles added with a correction of the header",
     "UPDATE \"Header\" SET \"Location\" = 'Oak St' WHERE \"Batch_Number\" = '060901-A';\n"
     "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Speed\") VALUES ('060901-A', 1, "
     "99)",
     by_nobody},
    {"vehicles added to a survey deleted and stored again in one transaction",
     "DELETE FROM \"Header\" WHERE \"Batch_Number\" = '060901-A';\n"
     "INSERT INTO \"Header\" (\"Batch_Number\") VALUES ('060901-A');\n"
     "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Speed\") VALUES ('060901-A', 1, "
     "99)",
     by_nobody},
};

struct Account {
    const char* name;
    const char* role;
    bool Allowed::*allowed;  // none: the reader, allowed nothing
};

constexpr std::array<Account, 3> accounts = {{
    {"ash", "quarvo_reader", nullptr},
    {"elm", "quarvo_importer", &Allowed::importer},
    {"oak", "quarvo_editor", &Allowed::editor},
}};

enum class Setup {
    NewOffice,  // the owner's first start made the tables; then the roles script
    // Tables and rights of an earlier version, whose editor could change every row in place;
    // the owner's start of this version brought the tables up to date, the script not yet run
    // again.
    UpgradedOffice,
};

[[maybe_unused]] void PrintTo(Setup setup, std::ostream* os) {
    *os << (setup == Setup::NewOffice ? "a new office" : "an upgraded office");
}

// What the server did with `sql`, run by `account` in a transaction rolled back after it:
// "changed N" (the rows its last statement wrote), or "refused SQLSTATE".
std::string attempt(const OfficeServer& office, const std::string& account,
                    const std::string& sql) {
    int status = -1;
    const std::string said = office.server.psql_as(
        account, "office",
        "\\set VERBOSITY sqlstate\nBEGIN;\n" + sql + ";\n\\echo changed :ROW_COUNT\nROLLBACK;",
        &status);
    const auto error = said.find("ERROR:  ");
    if (status != 0 && error != std::string::npos) return "refused " + said.substr(error + 8, 5);
    return said;
}

class OfficeWrites : public ::testing::TestWithParam<Setup> {
  protected:
    void SetUp() override {
        const std::string why = office_.start();
        if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
        const QString dump = office_.dump();
        const QString owner = office_.address("quarvo_owner");
        for (const char* trailer : {"A", "B"})
            ASSERT_EQ(office_.import(dump, trailer, owner).status, 0);
        const CommandRun corrected =
            testing_support::run_quarvo({"edit", "060901-A", "--location", "Oak St", "--data-dir",
                                         office_.folder.path(), "--database", owner});
        ASSERT_EQ(corrected.status, 0) << corrected.err;
        // 060901-B as an earlier version stored it.
        ASSERT_TRUE(office_.sql(
            "office",
            "DELETE FROM \"Survey_Vehicles\" WHERE \"Batch_Number\" = '060901-B'; DELETE FROM "
            "\"Survey_Dumps\" WHERE \"Batch_Number\" = '060901-B'; DELETE FROM "
            "\"Survey_Figures\" WHERE \"Batch_Number\" = '060901-B'"));
        ASSERT_EQ(office_.value("SELECT count(*) FROM \"Header_Corrections\" WHERE "
                                "\"Batch_Number\" = '060901-A'"),
                  "1");
        if (GetParam() == Setup::UpgradedOffice) {
            ASSERT_NO_FATAL_FAILURE(upgrade_an_earlier_office(dump));
        } else {
            ASSERT_EQ(office_.roles_script(), "");
        }
        for (const Account& account : accounts)
            ASSERT_TRUE(office_.sql("postgres", std::string("CREATE ROLE ") + account.name +
                                                    " LOGIN IN ROLE " + account.role));
    }

    // The tables as an earlier version left them, without the server's guard, and the rights of
    // the roles as its script gave them; then the owner's start of this version.
    void upgrade_an_earlier_office(const QString& dump) {
        ASSERT_TRUE(office_.sql(
            "office",
            "DROP TABLE \"Survey_Transactions\"; DROP FUNCTION quarvo_rows_guard, "
            "quarvo_header_guard, quarvo_header_transactions, quarvo_survey_is_new CASCADE"));
        ASSERT_EQ(office_.roles_script(),
                  "The survey tables have no guard yet: until they have, an account may change "
                  "through other programs what its role does not allow. Start this version of "
                  "quarvo once under the owner's account (its start adds the guard).");
        ASSERT_TRUE(
            office_.sql("office", "GRANT UPDATE ON ALL TABLES IN SCHEMA public TO quarvo_editor"));
        ASSERT_TRUE(office_.sql("postgres", "CREATE ROLE birch LOGIN IN ROLE quarvo_importer"));
        // Without the guard the importer adds to a stored survey, as it could before.
        EXPECT_EQ(attempt(office_, "birch",
                          "INSERT INTO \"Veh_Data\" (\"Batch_Number\") VALUES ('060901-B')"),
                  "changed 1");
        ASSERT_EQ(office_.import(dump, "C", office_.address("quarvo_owner")).status, 0);
        EXPECT_EQ(attempt(office_, "birch",
                          "INSERT INTO \"Veh_Data\" (\"Batch_Number\") VALUES ('060901-B')"),
                  "refused 42501");
    }

    // Every row of every table of ours, to see that nothing tried changed anything for good.
    std::string everything() const {
        std::string rows;
        for (const char* table : {"Header", "Veh_Data", "Summary", "Radar", "Survey_Vehicles",
                                  "Survey_Dumps", "Survey_Figures", "Header_Corrections"})
            rows += office_.value(std::string("SELECT count(*) || ' ' || md5(coalesce(string_agg("
                                              "r::text, '|' ORDER BY r::text), '')) FROM \"") +
                                  table + "\" r") +
                    "\n";
        return rows;
    }

    // Every write of write_cases, by the owner and under every role.
    void expect_each_write() const {
        const std::string before = everything();
        for (const WriteCase& write : write_cases) {
            SCOPED_TRACE(write.name);
            // The owner is not held: every write is one the server can carry out.
            const std::string by_owner = attempt(office_, "quarvo_owner", write.sql);
            EXPECT_TRUE(by_owner.starts_with("changed ") && by_owner != "changed 0") << by_owner;
            for (const Account& account : accounts) {
                SCOPED_TRACE(account.role);
                const bool allowed = account.allowed != nullptr && write.allowed.*(account.allowed);
                const std::string outcome = attempt(office_, account.name, write.sql);
                if (allowed) {
                    EXPECT_EQ(outcome, by_owner);
                } else {
                    EXPECT_EQ(outcome, "refused 42501");
                }
            }
        }
        EXPECT_EQ(everything(), before);
    }

    OfficeServer office_;
};

TEST_P(OfficeWrites, EachRoleMakesTheWritesItsRoleAllowsAndTheServerRefusesTheOthers) {
    expect_each_write();
    if (GetParam() != Setup::UpgradedOffice) return;
    // The script run again takes from the editor the rights to change rows in place that the
    // earlier one gave, but for the header's fields that are corrected; the writes fare alike.
    EXPECT_EQ(office_.roles_script(), "");
    EXPECT_EQ(office_.value("SELECT count(*) FROM pg_class WHERE relnamespace = "
                            "'public'::regnamespace AND relkind = 'r' AND "
                            "has_table_privilege('quarvo_editor', oid, 'UPDATE')"),
              "0");
    EXPECT_EQ(office_.value("SELECT has_column_privilege('quarvo_editor', '\"Header\"', "
                            "'Location', 'UPDATE')"),
              "t");
    expect_each_write();
}

// What the server says of a refused write, to the account that tried it through psql.
struct RefusalCase {
    const char* account;
    const char* sql;
    const char* words;
    // Where the rights of the earlier script let the write through to the guard; none: the same.
    const char* guards_words = nullptr;
};

const RefusalCase refusal_cases[] = {
    {"elm",
     "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Speed\") SELECT '060901-B', i, 99 "
     "FROM generate_series(1, 50000) i",
     "rows of \"Veh_Data\" of batch '060901-B' are stored only with the survey, in the "
     "transaction that stores its row of \"Header\""},
    {"elm", "INSERT INTO \"Summary\" (\"Batch_Number\") VALUES ('060901-A')",
     "rows of \"Summary\" of batch '060901-A' are stored only with the survey, in the "
     "transaction that stores its row of \"Header\", or by an account that may correct the "
     "survey"},
    {"elm",
     "INSERT INTO \"Header_Corrections\" VALUES ('060901-A', 99, '2001-06-10T00:00:00Z', "
     "'Location', 'Oak St', 'Elm Rd')",
     "rows of \"Header_Corrections\" of batch '060901-A' are stored only with the survey, in the "
     "transaction that stores its row of \"Header\", or by an account that may correct the "
     "survey"},
    {"elm", "UPDATE \"Survey_Vehicles\" SET \"Vehicles\" = 1 WHERE \"Batch_Number\" = '060901-A'",
     "rows of \"Survey_Vehicles\" of batch '060901-A' are changed only in the transaction that "
     "stores the survey's row of \"Header\""},
    {"oak", "DELETE FROM \"Header_Corrections\" WHERE \"Batch_Number\" = '060901-A'",
     "rows of \"Header_Corrections\" of batch '060901-A' go only with the survey, once its row "
     "of \"Header\" is deleted in the same transaction"},
    {"oak",
     "UPDATE \"Header_Corrections\" SET \"New_Value\" = 'Ash St' WHERE \"Batch_Number\" = "
     "'060901-A'",
     "permission denied for table Header_Corrections",
     "the corrections kept in \"Header_Corrections\" are never changed"},
    {"oak", "UPDATE \"Header\" SET \"Date\" = '01/01/2001' WHERE \"Batch_Number\" = '060901-A'",
     "permission denied for table Header",
     "of the Header row of batch '060901-A' only Location, Direction, Zone, Violation_Alert and "
     "Radar_Mode are corrected: the other fields came from the sign and are never changed"},
};

TEST_P(OfficeWrites, TheServerSaysWhatItRefuses) {
    for (const RefusalCase& refusal : refusal_cases) {
        SCOPED_TRACE(refusal.sql);
        int status = -1;
        const std::string said = office_.server.psql_as(
            refusal.account, "office",
            std::string("\\set VERBOSITY terse\nBEGIN;\n") + refusal.sql + ";\nROLLBACK;", &status);
        EXPECT_NE(status, 0);
        const auto error = said.find("ERROR:  ");
        ASSERT_NE(error, std::string::npos) << said;
        const char* words = GetParam() == Setup::UpgradedOffice && refusal.guards_words != nullptr
                                ? refusal.guards_words
                                : refusal.words;
        EXPECT_EQ(said.substr(error + 8), words);
    }
}

INSTANTIATE_TEST_SUITE_P(Offices, OfficeWrites,
                         ::testing::Values(Setup::NewOffice, Setup::UpgradedOffice),
                         [](const ::testing::TestParamInfo<Setup>& setup) {
                             return std::string(setup.param == Setup::NewOffice ? "NewOffice"
                                                                                : "UpgradedOffice");
                         });

}  // namespace
}  // namespace quarvo

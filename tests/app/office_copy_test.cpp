// quarvo copy and the roles of packaging/postgresql-roles.sql on an office's server of the test's
// own: a laptop's surveys copied in by each account, the office's copied out to a laptop with
// --move. What a role allows is done; what it does not is refused in the words of the role, and
// changes nothing on the side that refused.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "tests/app/office_server.h"
#include "tests/test_paths.h"

namespace quarvo {
namespace {

using testing_support::OfficeServer;
using CommandRun = testing_support::Run;

struct CopyRoleCase {
    const char* name;
    const char* role;
    // Copying a laptop's surveys in: the exit status and the first words on standard error.
    int copy_in;
    std::string copy_in_refusal;
    // Moving the office's surveys out to a laptop.
    int move_out;
    std::string move_out_refusal;
};

std::string ask_for(const std::string& right) {
    return " Ask the administrator of 127.0.0.1 for the right to " + right + ".";
}

const CopyRoleCase cases[] = {
    {"reader", "quarvo_reader", 2,
     "Your database account may read surveys but not store them." + ask_for("import") +
         " Nothing of batch 060901-A was copied; the copy stopped there.\n",
     2,
     "Your database account may read surveys but not delete them." +
         ask_for("delete and correct surveys") +
         " Batch 060901-Z was copied, but not removed from the survey database it was copied "
         "from; the copy stopped there.\n"},
    {"importer", "quarvo_importer", 0, "", 2,
     "Your database account may read and store surveys but not delete them." +
         ask_for("delete and correct surveys") +
         " Batch 060901-Z was copied, but not removed from the survey database it was copied "
         "from; the copy stopped there.\n"},
    {"editor", "quarvo_editor", 0, "", 0, ""},
};

class OfficeCopy : public ::testing::TestWithParam<CopyRoleCase> {
  protected:
    void SetUp() override {
        const std::string why = office_.start();
        if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
        dump_ = office_.dump();
        // The owner's first start makes the tables; the administrator runs the script.
        ASSERT_EQ(office_.import(dump_, "Z", office_.address("quarvo_owner")).status, 0);
        ASSERT_EQ(office_.roles_script(), "");
        ASSERT_TRUE(office_.sql("postgres",
                                std::string("CREATE ROLE clerk LOGIN IN ROLE ") + GetParam().role));
        laptop_ = office_.folder.path() + "/laptop";
        for (const char* trailer : {"A", "B"}) {
            const CommandRun stored = testing_support::run_quarvo(
                {"import", dump_, "--location", "Elm Rd", "--direction", "North", "--zone",
                 "School", "--trailer", trailer, "--again", "--data-dir", laptop_});
            ASSERT_EQ(stored.status, 0) << stored.err;
        }
    }

    CommandRun quarvo(const QStringList& arguments) const {
        return testing_support::run_quarvo(arguments);
    }

    OfficeServer office_;
    QString dump_;
    QString laptop_;
};

TEST_P(OfficeCopy, AnAccountCopiesInAndMovesOutWhatItsRoleAllows) {
    const CopyRoleCase& c = GetParam();
    const QString office = office_.address("clerk");
    const CommandRun in = quarvo({"copy", "--all", "--to-database", office, "--data-dir", laptop_});
    EXPECT_EQ(in.status, c.copy_in) << in.err;
    EXPECT_EQ(in.err, c.copy_in_refusal);
    const std::string held = c.copy_in == 0 ? office_.whole() : "0 0 0";
    EXPECT_EQ(office_.rows_of("A"), held);
    EXPECT_EQ(office_.rows_of("B"), held);
    if (c.copy_in == 0) {
        const CommandRun again =
            quarvo({"copy", "--all", "--to-database", office, "--data-dir", laptop_});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.out.find("0 surveys copied (0 vehicles), 2 already there"),
                  std::string::npos)
            << again.out;
    }

    // The office's own survey out to another laptop, removed there only by an account that may.
    const QString other = office_.folder.path() + "/other";
    const CommandRun out = quarvo({"copy", "060901-Z", "--move", "--to-data-dir", other,
                                   "--data-dir", office_.folder.path(), "--database", office});
    EXPECT_EQ(out.status, c.move_out) << out.err;
    EXPECT_EQ(out.err, c.move_out_refusal);
    EXPECT_EQ(office_.rows_of("Z"), c.move_out == 0 ? std::string("0 0 0") : office_.whole());
    const CommandRun there = quarvo({"report", "060901-Z", "--data-dir", other});
    EXPECT_EQ(there.status, 0) << there.err;
}

// Rights on the kept digests given otherwise than by the script (none at all): the surveys are
// copied in all the same, and found there again from their rows.
TEST_P(OfficeCopy, WithoutRightsOnTheKeptDigestsSurveysAreCopiedAndFoundThereFromTheirRows) {
    if (GetParam().copy_in != 0) GTEST_SKIP() << "this account copies nothing in";
    ASSERT_TRUE(office_.sql("office",
                            "REVOKE ALL ON \"Survey_Digests\" FROM quarvo_reader, "
                            "quarvo_importer, quarvo_editor"));
    const QString office = office_.address("clerk");
    const CommandRun in = quarvo({"copy", "--all", "--to-database", office, "--data-dir", laptop_});
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(office_.rows_of("A"), office_.whole());
    EXPECT_EQ(office_.value("SELECT count(*) FROM \"Survey_Digests\""), "0");
    const CommandRun again =
        quarvo({"copy", "--all", "--to-database", office, "--data-dir", laptop_});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("2 already there"), std::string::npos) << again.out;
}

INSTANTIATE_TEST_SUITE_P(Roles, OfficeCopy, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<CopyRoleCase>& named) {
                             return std::string(named.param.name);
                         });

}  // namespace
}  // namespace quarvo

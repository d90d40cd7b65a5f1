// quarvo summary: the summary of a stored batch computed again, in place of its Summary rows.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/stored_surveys.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;

class SummaryCommand : public testing_support::StoredSurveys {};

TEST_P(SummaryCommand, ReplacesTheBatchsSummaryRowsWithTheOneTheImportStores) {
    import("A", {"--posted", "040", "--mode", "KPH"});
    import("a");
    const auto stored_by_import = summaries("060901-A");
    const auto twin = summaries("060901-a");
    ASSERT_EQ(stored_by_import.size(), 1u);
    ASSERT_NE(stored_by_import, twin);

    struct Case {
        const char* name;
        const char* before;  // what happens to the batch's Summary rows first
    };
    const Case cases[] = {
        {"no summary", "DELETE FROM \"Summary\" WHERE \"Batch_Number\" = '060901-A'"},
        {"two stale summaries",
         "INSERT INTO \"Summary\" (\"Batch_Number\", \"Total_Vehicles\") VALUES ('060901-A', "
         "'1'), ('060901-A', '2')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(c.before);
        const CommandRun run = quarvo({"summary", "060901-A"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "The summary of batch 060901-A is stored.\n");
        EXPECT_EQ(run.err, "");
        // The inputs come from the Header row: posted speed 040 and KPH, as imported.
        EXPECT_EQ(summaries("060901-A"), stored_by_import);
        EXPECT_EQ(summaries("060901-a"), twin);
    }
}

TEST_P(SummaryCommand, RefusesWhatIsNotStoredOrCannotBeSummarisedAndChangesNothing) {
    import("A");
    db().execute("UPDATE \"Header\" SET \"Violation_Alert\" = '99999999999'");
    const auto before = summaries("060901-A");
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"not stored",
         {"summary", "060901-Z"},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"letter-case twin not stored",
         {"summary", "060901-a"},
         1,
         "Batch 060901-a is not stored in the survey database.\n"},
        {"posted speed too large",
         {"summary", "060901-A"},
         1,
         "The posted speed limit \"99999999999\" is too large to compare the speeds with. The "
         "summary of batch 060901-A was not stored.\n"},
        {"no batch",
         {"summary"},
         2,
         "usage: quarvo summary BATCH [--data-dir DIR] [--database URL]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(summaries("060901-A"), before);

    QTemporaryDir nowhere;
    const CommandRun failed =
        testing_support::run_quarvo({"summary", "060901-A", "--data-dir", nowhere.path()});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("cannot be opened"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("The summary of batch 060901-A was not stored."), std::string::npos)
        << failed.err;
}

QUARVO_ON_EACH_ENGINE(SummaryCommand);

}  // namespace
}  // namespace quarvo

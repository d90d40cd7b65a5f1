// A batch number given to the commands that work on a stored batch (delete, summary, report,
// compare) matches a stored batch number exactly or is not stored: a character the survey
// database cannot keep is refused, naming it, and never read as another batch.

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "tests/app/stored_surveys.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;

class BatchArgument : public testing_support::StoredSurveys {
  protected:
    static std::string refusal(const std::string& batch, const std::string& character) {
        return "The batch number " + batch + " holds \"" + character +
               "\", which the survey database cannot keep, so no survey is stored under it. Use "
               "only letters of Western European languages.\n";
    }
};

TEST_P(BatchArgument, ACharacterBeyondLatin1IsRefusedAndReachesNoOtherBatch) {
    // 060901-? is the batch that "060901-Ł" turned into once the Ł became "?".
    import("?");
    const long vehicles = count("Veh_Data", "060901-?");
    const auto summary = summaries("060901-?");
    ASSERT_GT(vehicles, 250);
    ASSERT_EQ(summary.size(), 1u);
    const QString pdf = db().folder() + "/report.pdf";

    struct Case {
        const char* name;
        QStringList arguments;
        std::string err;
    };
    const Case cases[] = {
        {"delete", {"delete", "060901-Ł", "--yes"}, refusal("060901-Ł", "Ł")},
        {"summary", {"summary", "060901-Ł"}, refusal("060901-Ł", "Ł")},
        {"report", {"report", "060901-Ł"}, refusal("060901-Ł", "Ł")},
        {"report to a file", {"report", "060901-Ł", "--pdf", pdf}, refusal("060901-Ł", "Ł")},
        {"compare, the batch before",
         {"compare", "060901-Ł", "060901-?"},
         refusal("060901-Ł", "Ł")},
        // A character beyond 16 bits is named whole, not by half.
        {"compare, the batch after", {"compare", "060901-?", "060901-😀"}, refusal("060901-😀", "😀")},
        {"the euro sign", {"delete", "060901-€", "--yes"}, refusal("060901-€", "€")},
        {"export", {"export", "060901-Ł", "--vehicles", "--csv", pdf}, refusal("060901-Ł", "Ł")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = quarvo(c.arguments);
        // 1, as for a batch that is not stored, on each of the commands.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(count("Header", "060901-?"), 1);
        EXPECT_EQ(count("Veh_Data", "060901-?"), vehicles);
        EXPECT_EQ(summaries("060901-?"), summary);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST_P(BatchArgument, ALatin1LetterBeyondAsciiFindsItsOwnBatchExactly) {
    import("É");
    import("E");
    const long vehicles = count("Veh_Data", "060901-É");
    ASSERT_GT(vehicles, 250);

    const CommandRun report = quarvo({"report", "060901-É"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out.rfind("{\"batch\": \"060901-É\"", 0), 0u) << report.out.substr(0, 80);
    const CommandRun summary = quarvo({"summary", "060901-É"});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out, "The summary of batch 060901-É is stored.\n");
    const CommandRun deleted = quarvo({"delete", "060901-É", "--yes"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "Batch 060901-É deleted: 1 header, " + std::to_string(vehicles) +
                               " vehicle rows, 1 summary row.\n");
    EXPECT_EQ(count("Header", "060901-É"), 0);
    EXPECT_EQ(count("Header", "060901-E"), 1);
    const CommandRun gone = quarvo({"compare", "060901-E", "060901-É"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "Batch 060901-É is not stored in the survey database.\n");
}

QUARVO_ON_EACH_ENGINE(BatchArgument);

}  // namespace
}  // namespace quarvo

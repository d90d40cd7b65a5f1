// The web view only reads: it keeps nothing of what it works out (a history of surveys stored
// without their kept figures leaves the database as it was, though `quarvo history` would keep
// them), its list shows no p85 it cannot read from the figures kept, and a data folder on a
// read-only mount is served whole.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <optional>
#include <string>

#include "database/connection.h"
#include "database/record_set.h"
#include "tests/app/read_only_mount.h"
#include "tests/web/web_fixture.h"

namespace quarvo::testing_support {
namespace {

long count_of(const DatabaseLocation& where, const char* select) {
    auto connection = Connection::open(where);
    if (!connection) return -1;
    auto rows = open_dynaset(*connection, QString::fromLatin1(select));
    return rows ? std::stol(rows->Fields("n").Value.value_or("-1")) : -1;
}

QByteArray digest_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class Reads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::gui_application(); }
    void SetUp() override {
        data_ = stored_folder(dir_);
        where_ = database_location(data_).value();
        // As an earlier version stored them: without the figures a history keeps.
        kept_rows_ = count_of(where_, "SELECT count(*) AS \"n\" FROM \"Survey_Figures\"");
        ASSERT_GT(kept_rows_, 0);
        auto connection = Connection::open(where_);
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(connection->execute(QStringLiteral("DELETE FROM \"Survey_Figures\"")).ok());
    }
    web::SiteSettings site_at(const DatabaseLocation& where) const {
        return {where, std::nullopt, std::nullopt, 2};
    }

    QTemporaryDir dir_;
    QString data_;
    DatabaseLocation where_;
    long kept_rows_ = 0;
};

const char* const every_page[] = {
    "/",
    "/?sort=p85&order=desc",
    "/surveys/060901-A",
    "/surveys/060901-A.xlsx",
    "/surveys/060901-A/figures.csv",
    "/compare?before=060901-A&after=060901-B",
    "/history?location=%3Cscript%3Ealert(1)%3C%2Fscript%3E+Elm+St",
    "/history.json?location=%3Cscript%3Ealert(1)%3C%2Fscript%3E+Elm+St",
};

TEST_F(Reads, NothingIsWrittenWhateverIsRead) {
    const QByteArray before = digest_of(where_.file);
    {
        Served served(site_at(where_));
        for (const char* target : every_page) EXPECT_EQ(served.get(target).status, 200) << target;
        // The list cannot show a p85 that is not kept, and works none out.
        EXPECT_FALSE(served.get("/").body.contains("<td class=\"number\">4"));
    }
    EXPECT_EQ(count_of(where_, "SELECT count(*) AS \"n\" FROM \"Survey_Figures\""), 0);
    EXPECT_EQ(digest_of(where_.file), before);
    // The command does keep them: what the web view leaves undone is a write.
    const CommandRun history =
        run_quarvo({"history", "--location", hostile_location, "--data-dir", data_});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(count_of(where_, "SELECT count(*) AS \"n\" FROM \"Survey_Figures\""), kept_rows_);
}

TEST_F(Reads, ServesADataFolderOnAReadOnlyMount) {
    // Everything written is in the file: nothing left in the write-ahead log.
    {
        auto connection = Connection::open(where_);
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok());
    }
    const QString seen = dir_.path() + "/seen";
    ReadOnlyMount mount(data_, seen);
    if (!mount.problem().empty()) GTEST_SKIP() << "no read-only mount here: " << mount.problem();
    Served served(site_at(database_location(seen).value()));
    for (const char* target : every_page) {
        const Answer answer = served.get(target);
        EXPECT_EQ(answer.status, 200) << target << ": " << answer.body.left(300).toStdString();
    }
    EXPECT_TRUE(served.get("/surveys/060901-A").body.contains("Survey report of batch 060901-A"));
}

}  // namespace
}  // namespace quarvo::testing_support

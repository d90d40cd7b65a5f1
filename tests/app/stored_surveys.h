#pragma once

// Surveys stored by `quarvo import`, for the commands that work on stored batches, on an SQLite
// file and on a PostgreSQL database.

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

#include "database/schema.h"
#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tools/dump_generator.h"

namespace quarvo::testing_support {

// Not Run: that name is taken inside a test by GoogleTest's own.
using CommandRun = Run;

class StoredSurveys : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sign::DumpOptions options;
        options.seed = 5;
        options.records = 300;
        dump_path_ = db().folder() + "/survey.log";
        ASSERT_TRUE(
            save_survey_log(dump_path_.toStdString(), sign::generate_dump(options).value().text)
                .ok());
    }

    // The options that name this test's database.
    QStringList where() const {
        QStringList options{"--data-dir", database_->data_dir()};
        if (!database_->url().isEmpty()) options << "--database" << database_->url();
        return options;
    }

    // Batch 060901-<trailer>, stored with its summary: one dump under as many batch numbers as
    // a test needs, so each is stored --again.
    void import(const QString& trailer, const QStringList& more = {}) {
        const CommandRun run =
            run_quarvo(QStringList{"import", dump_path_, "--location", "Elm Rd", "--direction",
                                   "North", "--zone", "School", "--trailer", trailer, "--again"} +
                       more + where());
        ASSERT_EQ(run.status, 0) << run.err;
    }

    CommandRun quarvo(const QStringList& arguments) const {
        return run_quarvo(arguments + where());
    }

    long count(const char* table, const std::string& batch) const {
        return std::stol(db_value("SELECT count(*) FROM \"" + std::string(table) +
                                  "\" WHERE \"Batch_Number\" = '" + batch + "'")
                             .value_or("-1"));
    }

    // Every Summary row of the batch, fields in order.
    std::vector<TestDatabase::Row> summaries(const std::string& batch) const {
        QStringList columns;
        for (const char* field : summary_fields) columns << quoted(field);
        return database_->rows("SELECT " + columns.join(", ") +
                               " FROM \"Summary\" WHERE \"Batch_Number\" = '" +
                               QString::fromStdString(batch) + "'");
    }

    std::optional<std::string> db_value(const std::string& select) const {
        return database_->value(QString::fromStdString(select));
    }

    QString dump_path_;
};

}  // namespace quarvo::testing_support

#pragma once

// An office's PostgreSQL server of the test's own, on 127.0.0.1: the database "office", owned by
// the account quarvo_owner, and saved survey dumps to store in it with the real `quarvo` binary.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/throwaway_server.h"
#include "tools/dump_generator.h"

namespace quarvo::testing_support {

class OfficeServer {
  public:
    // Why it cannot run here when it cannot, empty when it runs.
    std::string start() {
        // A program run outside CTest stops here, before it has a server to leave running.
        (void)test_path("QUARVO_BINARY");
        if (auto why = server.start(); !why.empty()) return why;
        if (!sql("postgres", "CREATE ROLE quarvo_owner LOGIN") ||
            !sql("postgres", "CREATE DATABASE office OWNER quarvo_owner"))
            return "the office's database could not be made";
        return {};
    }

    // Runs `statement` as the server's superuser; false, with a failure, when psql refuses it.
    bool sql(const std::string& database, const std::string& statement) const {
        int status = -1;
        const std::string said = server.psql(database, statement, &status);
        EXPECT_EQ(status, 0) << statement << ": " << said;
        return status == 0;
    }
    // One value, as psql prints it.
    std::string value(const std::string& select) const { return server.psql("office", select); }

    // The office's database as `account` reaches it over TCP, with more options after "?".
    QString address(const QString& account, const QString& host = QStringLiteral("127.0.0.1"),
                    const QString& options = {}) const {
        QString address =
            QStringLiteral("postgresql://%1@%2:%3/office").arg(account, host).arg(server.port());
        if (!options.isEmpty()) address += QLatin1Char('?') + options;
        return address;
    }

    // A dump of `records` vehicles of 06/09/01, saved in the test's folder.
    QString dump(int records = 300, unsigned seed = 5) {
        sign::DumpOptions options;
        options.seed = seed;
        options.records = static_cast<std::size_t>(records);
        const QString path =
            folder.path() + QStringLiteral("/survey-%1-%2.log").arg(records).arg(seed);
        EXPECT_TRUE(
            save_survey_log(path.toStdString(), sign::generate_dump(options).value().text).ok());
        return path;
    }

    // packaging/postgresql-roles.sql run by the administrator for the owner quarvo_owner: what
    // it said, or that psql failed.
    std::string roles_script() const {
        int status = -1;
        const std::string said = server.psql_file("office", test_path("QUARVO_ROLES_SCRIPT"),
                                                  "-v owner=quarvo_owner", &status);
        return status == 0 ? said : "psql failed: " + said;
    }

    // `quarvo import` of `dump` as batch 060901-<trailer> into the database at `address`; the
    // tests store one dump under several batch numbers, so --again.
    Run import(const QString& dump, const QString& trailer, const QString& address) {
        Run run = run_quarvo({"import", dump, "--location", "Elm Rd", "--direction", "North",
                              "--zone", "School", "--trailer", trailer, "--again", "--data-dir",
                              folder.path(), "--database", address});
        if (run.status == 0) told = run.out.substr(0, run.out.find(' '));
        return run;
    }
    // What rows_of gives for a survey of the dump stored whole, once an import has told its count.
    std::string whole() const { return "1 " + told + " 1"; }

    // The rows of batch 060901-<trailer> in Header, Veh_Data and Summary: "1 292 1".
    std::string rows_of(const QString& trailer) const {
        const std::string batch = "'060901-" + trailer.toStdString() + "'";
        return value("SELECT (SELECT count(*) FROM \"Header\" WHERE \"Batch_Number\" = " + batch +
                     ") || ' ' || (SELECT count(*) FROM \"Veh_Data\" WHERE \"Batch_Number\" = " +
                     batch + ") || ' ' || (SELECT count(*) FROM \"Summary\" WHERE " +
                     "\"Batch_Number\" = " + batch + ")");
    }

    ThrowawayServer server;
    QTemporaryDir folder;
    std::string told = "?";  // the count of records the last import told
};

}  // namespace quarvo::testing_support

#pragma once

// Real databases for the tests: an SQLite file in a temporary folder, or a database of its own on
// the PostgreSQL server of the tests (postgres_for_tests).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/operator.h"
#include "database/connection.h"
#include "database/database_location.h"
#include "database/record_set.h"
#include "database/schema.h"
#include "dump/capture.h"
#include "tools/dump_generator.h"

namespace quarvo::testing_support {

class RecordingOperator : public Operator {
  public:
    void tell(const std::string& text) override { told.push_back(text); }
    bool ask(const std::string& question) override {
        questions.push_back(question);
        return store_again;
    }
    void set_pointer(Pointer pointer) override { pointers.push_back(pointer); }

    std::vector<std::string> told;
    std::vector<std::string> questions;
    std::vector<Pointer> pointers;
    // The answer to whether a download stored already is stored again: No unless a test stores
    // one download under several batches on purpose.
    bool store_again = false;
};

inline const char* engine_name(Engine engine) {
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace quarvo::testing_support

namespace quarvo {
// GoogleTest prints an engine parameter by its name.
[[maybe_unused]] inline void PrintTo(Engine engine, std::ostream* os) {
    *os << testing_support::engine_name(engine);
}
}  // namespace quarvo

namespace quarvo::testing_support {

struct EngineName {
    std::string operator()(const ::testing::TestParamInfo<Engine>& info) const {
        return engine_name(info.param);
    }
};

// The PostgreSQL server of the tests: the one QUARVO_TEST_POSTGRES_URL names, or else the
// throwaway server that CTest starts around a plain ctest (tests/CMakeLists.txt), whose address,
// or why there is none, scripts/postgres.sh writes into the file QUARVO_TEST_POSTGRES_RECORD names.
struct PostgresForTests {
    QString url;          // empty: none
    std::string skipped;  // why the PostgreSQL cases are left out, where they are
};

inline PostgresForTests postgres_for_tests() {
    const char* url = std::getenv("QUARVO_TEST_POSTGRES_URL");
    if (url != nullptr && *url != '\0') return {QString::fromLocal8Bit(url), {}};
    const char* skip = std::getenv("QUARVO_SKIP_POSTGRES");
    if (skip != nullptr && std::string(skip) == "1") return {{}, "QUARVO_SKIP_POSTGRES=1"};
    const char* record = std::getenv("QUARVO_TEST_POSTGRES_RECORD");
    std::ifstream file(record != nullptr ? record : "");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("url=")) return {QString::fromStdString(line.substr(4)), {}};
        if (line.starts_with("skip=")) return {{}, line.substr(5)};
    }
    return {};
}

inline QString postgres_url() {
    return postgres_for_tests().url;
}

// Why PostgreSQL tests cannot run here; empty when they can.
inline std::string postgres_unavailable() {
    if (!postgres_url().isEmpty()) return {};
    return "no PostgreSQL server for the tests: run them through ctest, which starts one, or set "
           "QUARVO_TEST_POSTGRES_URL (`source scripts/postgres.sh && postgres_start`), or set "
           "QUARVO_SKIP_POSTGRES=1 to leave these tests out";
}

// Why the PostgreSQL cases are left out (QUARVO_SKIP_POSTGRES=1, or no server programs for a
// plain ctest to start); empty when they run.
inline std::string postgres_left_out() {
    return postgres_for_tests().skipped;
}

// Runs one statement on the test server's own database, for creating and dropping the
// databases of the tests.
inline void postgres_admin(const QString& statement) {
    const auto server = database_location(QString(), postgres_url());
    ASSERT_TRUE(server.ok()) << server.error().message();
    auto connection = Connection::open(*server);
    ASSERT_TRUE(connection.ok()) << connection.error().message();
    auto done = connection->execute(statement);
    ASSERT_TRUE(done.ok()) << done.error().message();
}

// A database of its own for one test, gone with the object.
class TestDatabase {
  public:
    explicit TestDatabase(Engine engine) : engine_(engine) {
        data_dir_ = dir_.path() + QStringLiteral("/data");
        if (engine == Engine::SQLite) {
            location_ = database_location(data_dir_).value();
            return;
        }
        static std::atomic<int> next{0};
        name_ =
            QStringLiteral("quarvo_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++next);
        postgres_admin(QStringLiteral("CREATE DATABASE ") + name_);
        QUrl url(postgres_url());
        url.setPath(QLatin1Char('/') + name_);
        location_ = database_location(data_dir_, url.toString()).value();
    }
    ~TestDatabase() {
        if (!name_.isEmpty())
            postgres_admin(QStringLiteral("DROP DATABASE ") + name_ +
                           QStringLiteral(" WITH (FORCE)"));
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return engine_; }
    const DatabaseLocation& location() const { return location_; }
    const QString& data_dir() const { return data_dir_; }
    QString folder() const { return dir_.path(); }
    // The address the headless command takes; empty for the SQLite file.
    QString url() const {
        if (name_.isEmpty()) return {};
        QUrl url(postgres_url());
        url.setPath(QLatin1Char('/') + name_);
        return url.toString();
    }

    Connection connect() const {
        auto connection = Connection::open(location_);
        EXPECT_TRUE(connection.ok()) << connection.error().message();
        return std::move(connection).value();
    }

    // Every row of a select, each field as text or null.
    using Row = std::vector<std::optional<std::string>>;
    std::vector<Row> rows(const QString& select) const {
        Connection connection = connect();
        std::vector<Row> rows;
        auto records = open_dynaset(connection, select);
        EXPECT_TRUE(records.ok()) << records.error().message();
        if (!records) return rows;
        for (; !records->Eof(); records->MoveNext()) {
            Row row;
            for (const Field& field : records->fields()) row.push_back(field.Value);
            rows.push_back(std::move(row));
        }
        EXPECT_TRUE(records->Close().ok());
        return rows;
    }
    // One value of a select of one row and one column.
    std::optional<std::string> value(const QString& select) const {
        auto found = rows(select);
        if (found.size() != 1 || found[0].size() != 1) {
            ADD_FAILURE() << "expected one value from " << select.toStdString();
            return std::nullopt;
        }
        return found[0][0];
    }
    long count(const char* table) const {
        return std::stol(
            value(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(table)))
                .value_or("-1"));
    }
    void execute(const QString& statement) const {
        Connection connection = connect();
        auto done = connection.execute(statement);
        EXPECT_TRUE(done.ok()) << done.error().message();
    }

  private:
    Engine engine_;
    QTemporaryDir dir_;
    QString data_dir_;
    QString name_;
    DatabaseLocation location_;
};

// A test run on each engine. A test without its PostgreSQL server fails, unless PostgreSQL is
// left out.
class EngineTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            if (const std::string why = postgres_left_out(); !why.empty()) GTEST_SKIP() << why;
            if (const std::string why = postgres_unavailable(); !why.empty()) FAIL() << why;
        }
        database_ = std::make_unique<TestDatabase>(GetParam());
    }
    void TearDown() override { database_.reset(); }

    // The database with the four tables, as at the first start.
    TestDatabase& prepared() {
        auto prepared = prepare_database(database_->location());
        EXPECT_TRUE(prepared.ok()) << prepared.error().message();
        return *database_;
    }
    TestDatabase& db() { return *database_; }

    std::unique_ptr<TestDatabase> database_;
};

// A dump as the sign sends it, header fields at their places, followed by `stream` as the
// record stream. End the stream with "+++*" to have every record before it read.
inline std::string survey_dump(const std::string& stream, const std::string& posted = "035") {
    namespace at = sign::header_position;
    std::string text(140, '.');
    auto put = [&](std::size_t position, const std::string& value) {
        text.replace(position - 1, value.size(), value);
    };
    put(at::location_code, "12345");
    put(at::month, "06");
    put(at::day, "09");
    put(at::year, "01");
    put(at::hour, "08");
    put(at::minute, "30");
    put(at::posted_speed, posted);
    put(at::cutoff, "040");
    put(at::alarm, "045");
    return text + "*HDR01" + stream;
}

// The header as the window holds it after finishing `dump`, completed by the operator.
inline SurveyHeader completed_header(const std::string& dump, const std::string& trailer = "A") {
    SurveyHeader header;
    header.Trailer_code = trailer;
    extract_survey_header(dump, header);
    header.Input_Location = "Main St at 5th";
    header.Input_Direction = "North";
    header.Input_Zone = "School";
    return header;
}

#define QUARVO_ON_POSTGRESQL(suite)                                                           \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(::quarvo::Engine::PostgreSQL), \
                             ::quarvo::testing_support::EngineName())

#define QUARVO_ON_EACH_ENGINE(suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, suite, ::testing::Values(::quarvo::Engine::SQLite, ::quarvo::Engine::PostgreSQL), \
        ::quarvo::testing_support::EngineName())

}  // namespace quarvo::testing_support

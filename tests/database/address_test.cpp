// PostgreSQL addresses on real servers: what libpq is handed is what the address says, quoted so
// that any value arrives whole; several hosts are tried in turn; a service or a socket's folder
// names the server; our session settings stay in force beside the address's own; and a call on
// the second host of an address is still bounded by the stall time.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "database/connection.h"
#include "database/query.h"
#include "tests/database/database_test_support.h"
#include "tests/database/stoppable_server.h"
#include "tests/database/throwaway_server.h"

namespace quarvo {
namespace {

using testing_support::postgres_admin;
using testing_support::postgres_url;

class Address : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = testing_support::postgres_left_out(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(testing_support::postgres_unavailable(), "");
        const auto shared = database_location(QString(), postgres_url()).value();
        host_ = shared.hosts.at(0).host;
        port_ = shared.hosts.at(0).port;
        database_ = shared.database_name;
    }

    // One value that the server gives back on a connection made from `address`.
    std::optional<std::string> ask(const QString& address, const QString& select) const {
        auto location = database_location(dir_.path(), address);
        EXPECT_TRUE(location.ok()) << location.error().message();
        if (!location) return std::nullopt;
        auto connection = Connection::open(*location);
        EXPECT_TRUE(connection.ok()) << connection.error().message();
        if (!connection) return std::nullopt;
        auto answer = Query::run(
            *connection, QStringLiteral("SELECT ") + select + QStringLiteral(" AS \"answer\""));
        EXPECT_TRUE(answer.ok()) << answer.error().message();
        if (!answer) return std::nullopt;
        const Query::Column column = answer->column("answer");
        std::optional<std::string> value;
        if (answer->next()) value = answer->text(column);
        EXPECT_TRUE(answer->finish().ok());
        return value;
    }

    QString at(const QString& rest) const {
        return QStringLiteral("postgresql://quarvo@%1:%2/%3").arg(host_, port_, rest);
    }

    QTemporaryDir dir_;
    QString host_, port_, database_;
};

TEST_F(Address, AnyValueReachesTheServerWhole) {
    // Quotes, backslashes, spaces and a semicolon, which QPSQL would make a space outside quotes.
    const QString name = QStringLiteral("o'brien; \\ surveys");
    postgres_admin(QStringLiteral("CREATE DATABASE \"o'brien; \\ surveys\""));
    EXPECT_EQ(
        ask(at(QString::fromLatin1(QUrl::toPercentEncoding(name)) +
               QStringLiteral("?application_name=O%27Brien%20%5C%20van%203")),
            QStringLiteral("current_database() || '|' || current_setting('application_name')")),
        "o'brien; \\ surveys|O'Brien \\ van 3");
    postgres_admin(QStringLiteral("DROP DATABASE \"o'brien; \\ surveys\" WITH (FORCE)"));
    // Without a name of its own the connection is quarvo's in the server's lists.
    EXPECT_EQ(ask(at(database_), QStringLiteral("current_setting('application_name')")), "quarvo");
}

TEST_F(Address, TheAddressesSessionSettingsComeBesideOursWhichStayInForce) {
    const QString address =
        at(database_ + QStringLiteral("?options=-c%20statement_timeout%3D12345%20-c%20jit%3Don"));
    EXPECT_EQ(ask(address, QStringLiteral("current_setting('statement_timeout') || ' ' || "
                                          "current_setting('jit') || ' ' || "
                                          "current_setting('idle_in_transaction_session_timeout') "
                                          "|| ' ' || current_setting('client_min_messages')")),
              "12345ms off 30s error");
}

TEST_F(Address, SeveralHostsAreTriedInTurn) {
    // Nothing listens on port 1 of the loopback address.
    const QString address = QStringLiteral(
                                "postgresql://quarvo@127.0.0.1:1,%1:%2/%3?target_session_attrs="
                                "read-write&connect_timeout=5")
                                .arg(host_, port_, database_);
    EXPECT_EQ(ask(address, QStringLiteral("inet_server_port()::text")), port_.toStdString());

    auto none = database_location(dir_.path(),
                                  QStringLiteral("postgresql://quarvo@127.0.0.1:1,127.0.0.1:2/x"));
    ASSERT_TRUE(none.ok());
    auto refused = Connection::open(*none);
    ASSERT_FALSE(refused.ok());
    const std::string message = refused.error().message();
    EXPECT_EQ(message.rfind("The survey database postgresql://quarvo@127.0.0.1:1,127.0.0.1:2/x "
                            "cannot be opened (",
                            0),
              0u)
        << message;
    // Each host's own reason.
    EXPECT_NE(message.find("port 1 failed"), std::string::npos) << message;
    EXPECT_NE(message.find("port 2 failed"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST_F(Address, AServiceNamesTheServer) {
    const std::string file = dir_.path().toStdString() + "/pg_service.conf";
    std::ofstream(file) << "[office]\nhost=" << host_.toStdString()
                        << "\nport=" << port_.toStdString()
                        << "\nuser=quarvo\ndbname=" << database_.toStdString() << "\n";
    ::setenv("PGSERVICEFILE", file.c_str(), 1);
    EXPECT_EQ(ask(QStringLiteral("postgresql://?service=office"),
                  QStringLiteral("current_database() || ' ' || inet_server_port()")),
              database_.toStdString() + " " + port_.toStdString());
    ::unsetenv("PGSERVICEFILE");
}

TEST(AddressOfASocket, TheFolderOfTheServersSocketNamesIt) {
    testing_support::ThrowawayServer server;
    const std::string why = server.start();
    if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
    QTemporaryDir dir;
    const QString folder = QString::fromStdString(server.folder());
    for (const QString& address :
         {QStringLiteral("postgresql:///postgres?host=%1&port=%2&user=quarvo")
              .arg(folder)
              .arg(server.port()),
          // Percent-encoded before the path, as libpq documents it.
          QStringLiteral("postgresql://quarvo@") +
              QString::fromLatin1(QUrl::toPercentEncoding(folder)) +
              QStringLiteral(":%1/postgres").arg(server.port())}) {
        SCOPED_TRACE(address.toStdString());
        auto location = database_location(dir.path(), address);
        ASSERT_TRUE(location.ok()) << location.error().message();
        auto connection = Connection::open(*location);
        ASSERT_TRUE(connection.ok()) << connection.error().message();
        // A connection over a socket has no server address.
        auto answer = Query::run(
            *connection, QStringLiteral("SELECT (inet_server_addr() IS NULL)::int AS \"local\""));
        ASSERT_TRUE(answer.ok());
        const Query::Column local = answer->column("local");
        ASSERT_TRUE(answer->next());
        EXPECT_EQ(answer->text(local), "1");
        EXPECT_TRUE(answer->finish().ok());
    }
}

// The watch knows the socket only once libpq has settled on a host.
TEST(AddressOfSeveralHosts, AStalledSecondHostIsGivenUpAfterTheStallTime) {
    testing_support::StoppableServer server;
    const std::string why = server.start();
    if (!why.empty()) GTEST_SKIP() << "no server of its own to stop: " << why;
    DatabaseLocation location = server.location(2000);
    location.hosts.insert(location.hosts.begin(), ServerHost{QStringLiteral("127.0.0.1"), "1"});
    auto connection = Connection::open(location);
    ASSERT_TRUE(connection.ok()) << connection.error().message();
    server.stop();
    const auto stopped_at = std::chrono::steady_clock::now();
    auto read = connection->execute(QStringLiteral("SELECT 1"));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped_at).count();
    server.resume();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().problem, DatabaseProblem::ConnectionLost) << read.error().message();
    EXPECT_GE(waited, 1.0);
    EXPECT_LE(waited, 10.0);
}

}  // namespace
}  // namespace quarvo

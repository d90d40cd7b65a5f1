#include "database/database_location.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quarvo {
namespace {

TEST(DatabaseLocation, WithoutAnAddressTheSqliteFileInTheDataFolder) {
    auto location = database_location(QStringLiteral("/home/op/quarvo"));
    ASSERT_TRUE(location.ok());
    EXPECT_EQ(location->engine, Engine::SQLite);
    EXPECT_EQ(location->file, QStringLiteral("/home/op/quarvo/quarvo.db"));
    EXPECT_EQ(location->describe(), "/home/op/quarvo/quarvo.db");
}

struct AddressCase {
    const char* url;
    bool accepted;
    const char* user = "";
    const char* host = "";
    int port = 0;
    const char* database = "";
};

// A failing case reads as its address.
[[maybe_unused]] void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.url;
}

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreReadOrRefused) {
    const AddressCase& c = GetParam();
    auto location = database_location(QStringLiteral("/data"), QString::fromLatin1(c.url));
    ASSERT_EQ(location.ok(), c.accepted) << c.url;
    if (!c.accepted) {
        EXPECT_EQ(location.error().problem, DatabaseProblem::BadAddress);
        // Whatever the address held, the message never repeats it.
        EXPECT_EQ(location.error().message().find("s3cret"), std::string::npos);
        return;
    }
    EXPECT_EQ(location->engine, Engine::PostgreSQL);
    EXPECT_EQ(location->user.toStdString(), c.user);
    EXPECT_EQ(location->host.toStdString(), c.host);
    EXPECT_EQ(location->port, c.port);
    EXPECT_EQ(location->database_name.toStdString(), c.database);
    EXPECT_EQ(location->data_dir, QStringLiteral("/data"));
}

INSTANTIATE_TEST_SUITE_P(
    Postgresql, Addresses,
    ::testing::Values(AddressCase{"postgresql://quarvo@127.0.0.1:55432/quarvo_test", true, "quarvo",
                                  "127.0.0.1", 55432, "quarvo_test"},
                      AddressCase{"postgres://office@db.example:5433/surveys", true, "office",
                                  "db.example", 5433, "surveys"},
                      AddressCase{"postgresql://office@db.example/surveys", true, "office",
                                  "db.example", 5432, "surveys"},
                      AddressCase{"postgresql://office:s3cret@db.example:5432/surveys", false},
                      AddressCase{"postgresql://:s3cret@db.example/surveys", false},
                      AddressCase{"mysql://office@db.example/surveys", false},
                      AddressCase{"postgresql://office@db.example:5432/", false},
                      AddressCase{"postgresql://office@db.example:5432/a/b", false},
                      AddressCase{"postgresql://office@db.example/surveys?sslmode=require", false},
                      AddressCase{"postgresql:///surveys", false},
                      AddressCase{"not an address", false}));

TEST(DatabaseLocation, NamesTheServerWithoutAPassword) {
    auto location = database_location(
        QStringLiteral("/data"), QStringLiteral("postgresql://office@db.example:5433/surveys"));
    ASSERT_TRUE(location.ok());
    EXPECT_EQ(location->describe(), "postgresql://office@db.example:5433/surveys");
}

}  // namespace
}  // namespace quarvo

#include "database/database_location.h"

#include <gtest/gtest.h>

#include <QStringList>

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

// An address as libpq reads it: its hosts ("host|port" each, ";" between), user, database name
// and options ("key=value" each, "&" between), and how messages show it (the address itself when
// empty). A refused one names why, never repeating a password.
struct AddressCase {
    const char* name;
    const char* url;
    const char* hosts = "";
    const char* user = "";
    const char* database = "";
    const char* options = "";
    const char* described = "";
    const char* refusal = nullptr;  // a part of the reason, for a refused address
};

[[maybe_unused]] void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.url;
}

AddressCase refused(const char* name, const char* url, const char* why) {
    AddressCase c{name, url};
    c.refusal = why;
    return c;
}

std::string hosts_of(const DatabaseLocation& location) {
    QStringList hosts;
    for (const ServerHost& server : location.hosts) hosts << server.host + u'|' + server.port;
    return hosts.join(u';').toStdString();
}

std::string options_of(const DatabaseLocation& location) {
    QStringList options;
    for (const AddressOption& option : location.options)
        options << option.key + u'=' + option.value;
    return options.join(u'&').toStdString();
}

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreReadAsLibpqReadsThemOrRefused) {
    const AddressCase& c = GetParam();
    auto location = database_location(QStringLiteral("/data"), QString::fromUtf8(c.url));
    if (c.refusal != nullptr) {
        ASSERT_FALSE(location.ok()) << c.url;
        EXPECT_EQ(location.error().problem, DatabaseProblem::BadAddress);
        const std::string message = location.error().message();
        EXPECT_EQ(message.rfind("The database address cannot be used (", 0), 0u) << message;
        EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
        // Whatever the address held, the message never repeats a password.
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
        return;
    }
    ASSERT_TRUE(location.ok()) << location.error().message();
    EXPECT_EQ(location->engine, Engine::PostgreSQL);
    EXPECT_EQ(hosts_of(*location), c.hosts);
    EXPECT_EQ(location->user.toStdString(), c.user);
    EXPECT_EQ(location->database_name.toStdString(), c.database);
    EXPECT_EQ(options_of(*location), c.options);
    EXPECT_EQ(location->describe(), *c.described != 0 ? c.described : c.url);
    EXPECT_EQ(location->data_dir, QStringLiteral("/data"));
    // What messages show reads back as the same address.
    auto again =
        database_location(QStringLiteral("/data"), QString::fromStdString(location->describe()));
    ASSERT_TRUE(again.ok()) << location->describe();
    EXPECT_EQ(hosts_of(*again), c.hosts);
    EXPECT_EQ(options_of(*again), c.options);
}

const AddressCase address_cases[] = {
    {"one host", "postgresql://quarvo@127.0.0.1:55432/quarvo_test", "127.0.0.1|55432", "quarvo",
     "quarvo_test"},
    {"the short scheme", "postgres://office@db.example:5433/surveys", "db.example|5433", "office",
     "surveys", "", "postgresql://office@db.example:5433/surveys"},
    {"the default port", "postgresql://office@db.example/surveys", "db.example|", "office",
     "surveys"},
    {"a primary and its standby",
     "postgresql://office@db1:5432,db2:5433/quarvo?target_session_attrs=read-write",
     "db1|5432;db2|5433", "office", "quarvo", "target_session_attrs=read-write"},
    {"one port of two", "postgresql://db1,db2:5433/quarvo", "db1|;db2|5433", "", "quarvo"},
    {"IPv6", "postgresql://office@[::1]:5432/quarvo", "::1|5432", "office", "quarvo"},
    {"IPv6 without a port", "postgresql://[2001:db8::7]/quarvo", "2001:db8::7|", "", "quarvo"},
    {"percent-encoding",
     "postgresql://el%40m@db.example/survey%20data?application_name=van%203%2Fnorth", "db.example|",
     "el@m", "survey data", "application_name=van 3/north",
     "postgresql://el%40m@db.example/survey%20data?application_name=van%203/north"},
    {"a socket's folder as the host", "postgresql://%2Fvar%2Frun%2Fpostgresql/quarvo",
     "/var/run/postgresql|", "", "quarvo", "", "postgresql:///quarvo?host=/var/run/postgresql"},
    {"the host as an option", "postgresql:///quarvo?host=/var/run/postgresql&port=5433",
     "/var/run/postgresql|5433", "", "quarvo"},
    {"hosts and one port as options", "postgresql:///quarvo?host=db1,db2&port=5432",
     "db1|5432;db2|5432", "", "quarvo", "", "postgresql://db1:5432,db2:5432/quarvo"},
    {"user and database as options", "postgresql://db.example?user=elm&dbname=quarvo",
     "db.example|", "elm", "quarvo", "", "postgresql://elm@db.example/quarvo"},
    {"a service alone", "postgresql://?service=office", "", "", "", "service=office",
     "postgresql:///?service=office"},
    {"the local server's default socket", "postgresql:///surveys", "", "", "surveys"},
    {"libpq's default database", "postgresql://office@db.example:5432/", "db.example|5432",
     "office", ""},
    {"a database name with a slash", "postgresql://db.example/a/b", "db.example|", "", "a/b", "",
     "postgresql://db.example/a%2Fb"},
    {"every option an office needs",
     "postgresql://elm@db.example/quarvo?sslmode=verify-full&sslrootcert=/etc/quarvo/ca.crt&"
     "sslcert=/home/elm/.postgresql/elm.crt&sslkey=/home/elm/.postgresql/elm.key&"
     "sslcrl=/etc/quarvo/revoked.crl&sslcrldir=/etc/quarvo/crl&ssl_min_protocol_version=TLSv1.3&"
     "connect_timeout=5&application_name=van3&target_session_attrs=primary&"
     "options=-c%20search_path%3Dsurveys&service=office&hostaddr=10.0.0.5&"
     "passfile=/home/elm/office.pgpass",
     "db.example|", "elm", "quarvo",
     "sslmode=verify-full&sslrootcert=/etc/quarvo/ca.crt&sslcert=/home/elm/.postgresql/elm.crt&"
     "sslkey=/home/elm/.postgresql/elm.key&sslcrl=/etc/quarvo/revoked.crl&"
     "sslcrldir=/etc/quarvo/crl&ssl_min_protocol_version=TLSv1.3&connect_timeout=5&"
     "application_name=van3&target_session_attrs=primary&options=-c search_path=surveys&"
     "service=office&hostaddr=10.0.0.5&passfile=/home/elm/office.pgpass"},
    refused("a password", "postgresql://office:s3cret@db.example:5432/surveys", "a password"),
    refused("a password alone", "postgresql://:s3cret@db.example/surveys", "a password"),
    refused("an empty password", "postgresql://office:@db.example/surveys", "a password"),
    refused("a password option", "postgresql://db.example/surveys?password=s3cret", "a password"),
    refused("the key's password", "postgresql://db.example/s?sslpassword=s3cret", "a password"),
    refused("an unknown option", "postgresql://db.example/surveys?sslmode=require&frobnicate=1",
            "the option \"frobnicate\" is not one quarvo takes"),
    refused("libpq's own default name", "postgresql://db.example/s?fallback_application_name=x",
            "the option \"fallback_application_name\" is not one quarvo takes"),
    refused("a keepalive", "postgresql://db.example/s?keepalives=0", "is set by quarvo itself"),
    refused("an unknown sslmode", "postgresql://db.example/s?sslmode=verify",
            "sslmode=verify is not one of disable, allow"),
    refused("an unknown kind of session", "postgresql://db.example/s?target_session_attrs=writer",
            "target_session_attrs=writer is not one of any, read-write"),
    refused("an endless connect_timeout", "postgresql://db.example/s?connect_timeout=0",
            "whole number of seconds"),
    refused("a connect_timeout in words", "postgresql://db.example/s?connect_timeout=ten",
            "whole number of seconds"),
    refused("an option twice", "postgresql://db.example/s?sslmode=require&sslmode=disable",
            "gives the option sslmode twice"),
    refused("the host twice", "postgresql://db1/s?host=db2", "gives the host twice"),
    refused("the port twice", "postgresql://db1:1,db2:2/s?port=3", "gives the port twice"),
    refused("the user twice", "postgresql://elm@db1/s?user=ash", "gives the user twice"),
    refused("a semicolon", "postgresql://db.example/s?application_name=a;b", "\";\""),
    refused("a port in words", "postgresql://db.example:abc/s", "the port \"abc\""),
    refused("a port too large", "postgresql://db.example:70000/s", "from 1 to 65535"),
    refused("more ports than hosts", "postgresql:///s?host=a,b&port=1,2,3",
            "gives 2 hosts but 3 ports"),
    refused("IPv6 without its bracket", "postgresql://[::1/s", "closing \"]\""),
    refused("IPv6 followed by a name", "postgresql://[::1]x/s", "followed only by :PORT"),
    refused("a bad percent", "postgresql://db.example/s%zz", "two hexadecimal digits"),
    refused("a percent at the end", "postgresql://db.example/s%4", "two hexadecimal digits"),
    refused("a NUL", "postgresql://db.example/s%00", "%00"),
    refused("an option without a value", "postgresql://db.example/s?sslmode",
            "\"sslmode\" is not written as KEY=VALUE"),
    refused("two equals signs", "postgresql://db.example/s?sslmode=a=b", "KEY=VALUE"),
    refused("another scheme", "mysql://office@db.example/surveys", "postgresql://"),
    refused("no scheme", "not an address", "postgresql://"),
    refused("one slash", "postgresql:/db.example/s", "postgresql://"),
};

std::string case_name(const ::testing::TestParamInfo<AddressCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Postgresql, Addresses, ::testing::ValuesIn(address_cases), case_name);

TEST(DatabaseLocation, NamesTheServerWithoutAPassword) {
    auto location = database_location(
        QStringLiteral("/data"), QStringLiteral("postgresql://office@db.example:5433/surveys"));
    ASSERT_TRUE(location.ok());
    EXPECT_EQ(location->describe(), "postgresql://office@db.example:5433/surveys");
    EXPECT_EQ(location->server(), "db.example");
}

TEST(DatabaseLocation, NamesTheServerForItsAdministrator) {
    const struct {
        const char* url;
        const char* server;
    } cases[] = {
        {"postgresql://db1:5432,db2:5433,db1:5434/quarvo", "db1 and db2"},
        {"postgresql://[::1]:5432/quarvo", "::1"},
        {"postgresql:///quarvo", "this computer's database server"},
        {"postgresql:///quarvo?host=/var/run/postgresql", "this computer's database server"},
        {"postgresql://?service=office", "the database server of the service office"},
    };
    for (const auto& c : cases) {
        auto location = database_location(QStringLiteral("/data"), QString::fromLatin1(c.url));
        ASSERT_TRUE(location.ok()) << c.url;
        EXPECT_EQ(location->server(), c.server) << c.url;
    }
}

}  // namespace
}  // namespace quarvo

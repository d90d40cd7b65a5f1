// An office's server that takes only encrypted connections (hostssl lines alone), its certificate
// signed by a throwaway certificate authority of the test's own: `quarvo import` with
// sslmode=verify-full and that authority connects and stores the survey; a wrong authority, a
// certificate made out to another host name, sslmode=disable and a missing authority file are
// each refused in the operator's words naming the cause, and store nothing.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>

#include "database/connection.h"
#include "database/query.h"
#include "tests/app/office_server.h"

namespace quarvo {
namespace {

using testing_support::OfficeServer;
using CommandRun = testing_support::Run;

class EncryptedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = office_.start();
        if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
        const std::string at = office_.server.folder();
        // Two authorities: the office's, which signs the server's certificate, and another.
        // The certificate names localhost alone, not 127.0.0.1.
        const std::string openssl = "openssl req -newkey rsa:2048 -nodes -days 2 -subj ";
        std::ofstream(at + "/names") << "subjectAltName=DNS:localhost\n";
        ASSERT_TRUE(quiet(openssl + "'/CN=office authority' -x509 -keyout " + at + "/ca.key -out " +
                          at + "/ca.crt") &&
                    quiet(openssl + "'/CN=other authority' -x509 -keyout " + at +
                          "/other.key -out " + at + "/other-ca.crt") &&
                    quiet(openssl + "/CN=localhost -keyout " + at + "/server.key -out " + at +
                          "/server.csr") &&
                    quiet("openssl x509 -req -days 2 -in " + at + "/server.csr -CA " + at +
                          "/ca.crt -CAkey " + at + "/ca.key -CAcreateserial -extfile " + at +
                          "/names -out " + at + "/server.crt"))
            << "openssl could not make the certificates";
        ASSERT_TRUE(office_.server.own(at + "/server.key") &&
                    office_.server.own(at + "/server.crt"));
        office_.server.configure("ssl = on\nssl_cert_file = '" + at +
                                 "/server.crt'\nssl_key_file = '" + at + "/server.key'");
        office_.server.allow_only(
            "local all all trust\nhostssl all all 127.0.0.1/32 trust\nhostssl all all ::1/128 "
            "trust");
        ASSERT_TRUE(office_.server.restart());
        authority_ = QString::fromStdString(at + "/ca.crt");
        dump_ = office_.dump();
    }

    static bool quiet(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    // The import as an operator runs it, and what it left in the office's database.
    CommandRun import(const QString& trailer, const QString& host, const QString& options) {
        address_ = office_.address(QStringLiteral("quarvo_owner"), host, options);
        return office_.import(dump_, trailer, address_);
    }

    OfficeServer office_;
    QString authority_;
    QString dump_;
    QString address_;
};

TEST_F(EncryptedServer, VerifyFullWithTheOfficesAuthorityConnectsAndImports) {
    const CommandRun stored =
        import(QStringLiteral("A"), QStringLiteral("localhost"),
               QStringLiteral("sslmode=verify-full&sslrootcert=") + authority_);
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_TRUE(stored.out.ends_with(" records added\n")) << stored.out;
    EXPECT_EQ(stored.err, "Batch 060901-A stored in MPH with a posted speed limit of 035.\n");
    EXPECT_EQ(office_.rows_of(QStringLiteral("A")), office_.whole());

    // The connection quarvo makes with that address is encrypted.
    const auto location = database_location(office_.folder.path(), address_).value();
    auto connection = Connection::open(location);
    ASSERT_TRUE(connection.ok()) << connection.error().message();
    auto ssl = Query::run(*connection, QStringLiteral("SELECT ssl::int AS \"ssl\" FROM "
                                                      "pg_stat_ssl WHERE pid = pg_backend_pid()"));
    ASSERT_TRUE(ssl.ok()) << ssl.error().message();
    const Query::Column column = ssl->column("ssl");
    ASSERT_TRUE(ssl->next());
    EXPECT_EQ(ssl->text(column), "1");
    EXPECT_TRUE(ssl->finish().ok());
}

TEST_F(EncryptedServer, EachRefusalNamesItsCauseAndStoresNothing) {
    // The first import makes the tables, so that each refusal below is seen to store nothing.
    ASSERT_EQ(import(QStringLiteral("A"), QStringLiteral("localhost"),
                     QStringLiteral("sslmode=verify-full&sslrootcert=") + authority_)
                  .status,
              0);
    QTemporaryDir home;
    const QByteArray own_home = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const std::string other = office_.server.folder() + "/other-ca.crt";
    const QString other_file = QString::fromStdString(other);
    const struct {
        const char* name;
        QString host;
        QString options;
        std::string cause;
    } cases[] = {
        {"another authority", "localhost", "sslmode=verify-full&sslrootcert=" + other_file,
         "the server's certificate is not signed by the certificate authority in " + other +
             ", so it cannot be trusted to be the server of the address"},
        {"another host name", "127.0.0.1", "sslmode=verify-full&sslrootcert=" + authority_,
         "the server's certificate is made out to the host name \"localhost\", not to "
         "\"127.0.0.1\", the host name in the address; use the host name that the certificate "
         "names"},
        {"no encryption", "127.0.0.1", "sslmode=disable",
         "the server refused the connection because it was not encrypted: the server takes "
         "only encrypted connections, so ask for one with sslmode=verify-full instead of "
         "sslmode=disable"},
        {"no authority file", "localhost", "sslmode=verify-full",
         "the certificate authority file \"" + home.path().toStdString() +
             "/.postgresql/root.crt\", against which the server's certificate is checked, does "
             "not exist; give the office's certificate authority with sslrootcert=FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun refused = import(QStringLiteral("B"), c.host, c.options);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "The survey database " + address_.toStdString() +
                                   " cannot be opened (" + c.cause +
                                   "). Nothing of this survey was stored.\n");
        EXPECT_EQ(office_.rows_of(QStringLiteral("B")), "0 0 0");
    }
    qputenv("HOME", own_home);
    EXPECT_EQ(office_.rows_of(QStringLiteral("A")), office_.whole());
}

}  // namespace
}  // namespace quarvo

// The HTTP side of the web view, without a browser: the headers on every response, the methods
// it answers, the bounds on a request, TLS, the exact batch numbers of its paths, the files it
// never serves, and the escaping of every stored text.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>

#include <string>

#include "tests/case_name.h"
#include "tests/web/web_fixture.h"

namespace quarvo::testing_support {
namespace {

// Raw requests go to a site without accounts, and the status, headers and body that come back are
// checked. Rows of this type feed the two parameterised suites, one for the headers on every kind
// of answer and one for refused methods; the tests after them cover size limits, batch numbers,
// paths, escaping and TLS. Each test starts its own server on its own port, over surveys stored
// once for its suite. The TLS test first makes its certificates by running openssl.
struct RequestCase {
    const char* name;
    const char* method;
    const char* target;
    int status;
};
QUARVO_PRINT_CASE_BY_NAME(RequestCase)

class EveryResponse : public WebTest, public ::testing::WithParamInterface<RequestCase> {};

// The pages, the files, the refusals and the failures alike.
const RequestCase every_kind[] = {
    {"list", "GET", "/", 200},
    {"head_of_the_list", "HEAD", "/", 200},
    {"report", "GET", "/surveys/060901-A", 200},
    {"report_json", "GET", "/surveys/060901-A.json", 200},
    {"workbook", "GET", "/surveys/060901-A.xlsx", 200},
    {"raw_dump", "GET", "/surveys/060901-A/dump", 200},
    {"style", "GET", "/style.css", 200},
    {"icon", "GET", "/favicon.ico", 200},
    {"no_such_page", "GET", "/nothing/here", 404},
    {"batch_not_stored", "GET", "/surveys/999999-Z", 404},
    {"period_refused", "GET", "/surveys/060901-A?hours=25:00-26:00", 400},
    {"put", "PUT", "/", 405},
    {"post_to_a_page", "POST", "/surveys/060901-A", 405},
    {"login_without_accounts", "GET", "/login", 303},
};

// A policy without script-src falls back to default-src for scripts, and 'none' there forbids
// them. That is why the absence of script-src is checked along with the presence of default-src.
TEST_P(EveryResponse, CarriesTheSecurityHeaders) {
    const RequestCase& c = GetParam();
    Served served(open_site());
    const Answer answer = served.send(request_of(c.method, c.target));
    EXPECT_EQ(answer.status, c.status);
    const std::string policy = answer.header("content-security-policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("script-src"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(answer.header("referrer-policy"), "no-referrer");
    if (std::string(c.method) == "HEAD") {
        EXPECT_TRUE(answer.body.isEmpty());
        // A HEAD answer states the length that a GET of the same address would have, so a second
        // request fetches the body to measure it.
        EXPECT_EQ(answer.header("content-length"),
                  std::to_string(served.get(c.target).body.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Web, EveryResponse, ::testing::ValuesIn(every_kind));

// A suite of its own over the same row type, because a TEST_P runs for every row given to its
// suite and these rows need an Allow header too.
class OtherMethods : public WebTest, public ::testing::WithParamInterface<RequestCase> {};

const RequestCase other_methods[] = {
    {"put", "PUT", "/surveys/060901-A", 405},
    {"delete", "DELETE", "/surveys/060901-A", 405},
    {"patch", "PATCH", "/", 405},
    {"options", "OPTIONS", "/", 405},
    {"post_to_the_list", "POST", "/", 405},
    {"post_to_a_download", "POST", "/surveys/060901-A.csv", 405},
    {"delete_the_login", "DELETE", "/login", 405},
};

TEST_P(OtherMethods, Get405AndTheMethodsAllowed) {
    const RequestCase& c = GetParam();
    Served served(open_site());
    const Answer answer = served.send(request_of(c.method, c.target));
    EXPECT_EQ(answer.status, 405);
    // HTTP asks for an Allow header with a 405. PUT must not be named in it, as the first row has
    // just been refused for that method.
    EXPECT_FALSE(answer.header("allow").empty());
    EXPECT_EQ(answer.header("allow").find("PUT"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Web, OtherMethods, ::testing::ValuesIn(other_methods));

TEST_F(WebTest, OversizedRequestsAreRefusedAndTheServerGoesOn) {
    Served served(open_site());
    // A single header of 20480 bytes is over the bound, and so is the request line of more than
    // 40960 bytes below; both get 431.
    const Answer long_headers =
        served.send(request_of("GET", "/", "X-Filler: " + QByteArray(20 * 1024, 'x') + "\r\n"));
    EXPECT_EQ(long_headers.status, 431);
    EXPECT_TRUE(long_headers.closed);
    const Answer long_address = served.get("/?q=" + QByteArray(40 * 1024, 'a'));
    EXPECT_EQ(long_address.status, 431);
    // The body is a little over 204800 bytes and gets 413, an answer that must carry the same
    // protective headers as a page.
    const Answer large_body = served.send(
        request_of("POST", "/login", {}, "name=a&password=" + QByteArray(200 * 1024, 'p')));
    EXPECT_EQ(large_body.status, 413);
    EXPECT_TRUE(large_body.closed);
    EXPECT_EQ(large_body.header("x-content-type-options"), "nosniff");
    // The same server is asked once more, to show that the refusals ended only their own
    // connections.
    EXPECT_EQ(served.get("/").status, 200);
}

// Case and spaces count: 060901-a is another number than 060901-A, and a %20 before or after it
// decodes to a space that is not trimmed away.
TEST_F(WebTest, TakesABatchNumberExactly) {
    Served served(open_site());
    EXPECT_EQ(served.get("/surveys/060901-A").status, 200);
    EXPECT_EQ(served.get("/surveys/060901-a").status, 404);
    EXPECT_EQ(served.get("/surveys/060901-A%20").status, 404);
    EXPECT_EQ(served.get("/surveys/%20060901-A").status, 404);
    // The extension goes, the rest is the batch number: no survey is stored as "060901-A.json".
    EXPECT_EQ(served.get("/surveys/060901-A.json.json").status, 404);
    // An ending that is no known format does not lead to the report of 060901-A.
    EXPECT_EQ(served.get("/surveys/060901-A.txt").status, 404);
    EXPECT_EQ(served.get("/surveys/060901-A.json").header("content-type"), "application/json");
    // A character that the database cannot hold is refused, not turned into another batch.
    EXPECT_EQ(served.get("/surveys/060901-%E2%82%AC").status, 404);
}

TEST_F(WebTest, NoRequestNamesAFileOfTheMachine) {
    Served served(open_site());
    // The attempts climb with plain dots, with encoded slashes that stay inside one segment until
    // decoded, and with encoded dots; others give an absolute path, go on behind a real file name,
    // or put a zero byte after one.
    for (const char* target :
         {"/../../../../etc/passwd", "/surveys/..%2F..%2F..%2F..%2Fetc%2Fpasswd",
          "/surveys/%2Fetc%2Fpasswd/dump", "/style.css/../../../etc/passwd",
          "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/surveys/..%2F..%2Fquarvo.db.json",
          "/favicon.ico%00/etc/passwd"}) {
        const Answer answer = served.get(target);
        // Any refusal will do, since the cases may fail at different steps. The body is checked as
        // well: "root:" is typical of a passwd file, and a SQLite database begins with "SQLite
        // format".
        EXPECT_NE(answer.status, 200) << target;
        EXPECT_FALSE(answer.body.contains("root:")) << target;
        EXPECT_FALSE(answer.body.contains("SQLite format")) << target;
    }
}

TEST_F(WebTest, EveryStoredTextIsEscaped) {
    Served served(open_site());
    for (const char* target :
         {"/", "/surveys/060901-A", "/compare?before=060901-A&after=060901-B",
          "/history?location=%3Cscript%3Ealert(1)%3C%2Fscript%3E%20Elm%20St"}) {
        const Answer answer = served.get(target);
        EXPECT_EQ(answer.status, 200) << target;
        // The escaped text must be there, or a page that left the location out would pass the next
        // check without proving anything.
        EXPECT_TRUE(answer.body.contains("&lt;script&gt;alert(1)&lt;/script&gt; Elm St")) << target;
        // Without the closing bracket this also finds a script tag with attributes, so these pages
        // can have no script of their own either.
        EXPECT_FALSE(answer.body.contains("<script")) << target;
    }
}

// A throwaway certificate authority and a server certificate for localhost signed by it.
struct Authority {
    // Holds the keys and certificates, and is deleted with the object.
    QTemporaryDir dir;
    // True only if every step worked; a test must check it before using the certificates.
    bool made = false;

    // The order matters: the authority's key and certificate come first, then the server's key and
    // request, and the last step signs that request with both.
    Authority() {
        // False if openssl cannot be started, takes over 60 seconds or ends with an error.
        auto run = [&](const QStringList& arguments) {
            QProcess openssl;
            openssl.setWorkingDirectory(dir.path());
            openssl.start(QStringLiteral("openssl"), arguments);
            return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
        };
        QFile ext(dir.filePath("ext"));
        // TLS clients compare the host name with these names, and exchange connects to
        // "localhost".
        made = ext.open(QIODevice::WriteOnly) &&
               ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n") > 0;
        // Closing writes the buffered text out, so that openssl finds it in the file.
        ext.close();
        // The chain stops at the first step that fails. With -nodes the keys have no passphrase,
        // so openssl asks for none and QSslKey can read them as they are.
        made = made &&
               run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=test authority", "-keyout", "ca.key", "-out", "ca.crt"}) &&
               run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                    "server.key", "-out", "server.csr"}) &&
               run({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                    "-CAcreateserial", "-days", "2", "-extfile", "ext", "-out", "server.crt"});
    }

    // Gives empty bytes if the file cannot be read.
    QByteArray file(const char* name) const {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The chain holds only the server's certificate; the client has the authority's from
    // certificate().
    QSslConfiguration server() const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(QSslCertificate::fromData(file("server.crt")));
        tls.setPrivateKey(QSslKey(file("server.key"), QSsl::Rsa));
        return tls;
    }
    QSslCertificate certificate() const { return QSslCertificate(file("ca.crt")); }
};

TEST_F(WebTest, ServesOverTlsWithACertificateOfAThrowawayAuthority) {
    const Authority authority;
    ASSERT_TRUE(authority.made) << "openssl could not make the authority";
    Served served(open_site(), authority.server());
    const Answer answer =
        exchange({served.port(), authority.certificate()}, request_of("GET", "/surveys/060901-A"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("Survey report of batch 060901-A"));
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
    // Plain HTTP gets no page from it.
    const Answer plain = exchange({served.port(), std::nullopt, 3000}, request_of("GET", "/"));
    EXPECT_EQ(plain.status, 0);
    // Nor does a client that trusts another authority.
    const Authority other;
    ASSERT_TRUE(other.made);
    // Both authorities bear the same subject name but have different keys, so the client must
    // refuse by the signature. The handshake fails and exchange returns before it sends the
    // request.
    const Answer untrusted =
        exchange({served.port(), other.certificate(), 5000}, request_of("GET", "/"));
    EXPECT_EQ(untrusted.status, 0);
}

}  // namespace
}  // namespace quarvo::testing_support

// Accounts and sessions of the web view: a login is needed, a wrong password refused and
// repeated failures slowed; the session cookie is random, HttpOnly, Secure, SameSite=Strict and
// ends; it is signed with the key of a file, so that it holds across a restart and instances,
// and nowhere else.

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "tests/web/web_fixture.h"
#include "web/accounts.h"
#include "web/sessions.h"

namespace quarvo::testing_support {
namespace {

// Each test serves a site in this process with two accounts and a session key, then talks to it
// over plain HTTP. SetUp writes the account file, with_accounts reads it and the key into the
// settings of a Served, log_in posts the form, and cookie_of turns the answer into the header that
// later requests carry. The folder belongs to the test object, so accounts and key start anew for
// each test, while the stored surveys are shared by the suite.
class AccountsTest : public WebTest {
  protected:
    // The library is made ready before the first password is hashed. The key file is only named
    // here: the first with_accounts call has session_key make it.
    void SetUp() override {
        ASSERT_TRUE(web::sodium_ready());
        accounts_path_ = folder_.filePath("accounts");
        ASSERT_TRUE(web::store_account(accounts_path_, "engineer", "correct horse").ok());
        ASSERT_TRUE(web::store_account(accounts_path_, "clerk", "battery staple").ok());
        key_path_ = folder_.filePath("session.key");
    }

    // Reads both files anew at each call, so two sites share their sessions just as long as the
    // key file between the calls stays the same.
    web::SiteSettings with_accounts() const {
        web::SiteSettings settings = open_site();
        settings.accounts = web::Accounts::read(accounts_path_).value();
        settings.sessions.emplace(web::session_key(key_path_).value());
        return settings;
    }

    // Only spaces are encoded, as '+', so a name or password given here must hold no '&', '%' or
    // '+' of its own. The next field decodes to /surveys/060901-A.
    static QByteArray login_body(const char* name, const char* password) {
        return QByteArray("name=") + name + "&password=" + QByteArray(password).replace(' ', '+') +
               "&next=%2Fsurveys%2F060901-A";
    }
    static Answer log_in(const Served& served, const char* name, const char* password) {
        return served.send(request_of("POST", "/login", {}, login_body(name, password)));
    }
    // "quarvo_session=..." of a Set-Cookie header.
    static QByteArray cookie_of(const Answer& answer) {
        // Only the part before the first ';' goes back to the server, as a browser does it: the
        // attributes after it are for the browser alone.
        const QByteArray set = QByteArray::fromStdString(answer.header("set-cookie"));
        return "Cookie: " + set.left(set.indexOf(';')) + "\r\n";
    }

    QTemporaryDir folder_;
    QString accounts_path_;
    QString key_path_;
};

TEST_F(AccountsTest, TheFileKeepsOnlyASaltedSlowHash) {
    QFile file(accounts_path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("correct horse"));
    EXPECT_TRUE(text.contains("engineer:$argon2id$"));
    // The same password twice is two hashes: each has its own salt.
    ASSERT_TRUE(web::store_account(accounts_path_, "second", "correct horse").ok());
    // Opened again so that the reading starts at the first line and sees what store_account has
    // left at the path.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_NE(lines[0].mid(lines[0].indexOf(':')), lines[2].mid(lines[2].indexOf(':')));
    EXPECT_EQ(QFile::permissions(accounts_path_) & (QFile::ReadOther | QFile::WriteOther), 0);
    const auto accounts = web::Accounts::read(accounts_path_).value();
    EXPECT_TRUE(accounts.check("engineer", "correct horse"));
    // The trailing space counts: a password is compared as typed, not trimmed.
    EXPECT_FALSE(accounts.check("engineer", "correct horse "));
    EXPECT_FALSE(accounts.check("nobody", "correct horse"));
}

TEST_F(AccountsTest, ALoginIsNeededAndAWrongPasswordRefused) {
    Served served(with_accounts());
    for (const char* target : {"/", "/surveys/060901-A", "/surveys/060901-A.pdf",
                               "/surveys/060901-A/dump", "/history?location=x"}) {
        const Answer answer = served.get(target);
        EXPECT_EQ(answer.status, 303) << target;
        // rfind with position 0 finds the text at the very start or not at all, so 0 means that
        // the address begins with it.
        EXPECT_EQ(answer.header("location").rfind("/login?next=", 0), 0u) << target;
        EXPECT_FALSE(answer.body.contains("060901-A")) << target;
    }
    // The login page and its style must come without a session, or the redirect would lead to
    // another redirect.
    EXPECT_EQ(served.get("/login").status, 200);
    EXPECT_EQ(served.get("/style.css").status, 200);
    const Answer wrong = log_in(served, "engineer", "wrong horse");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_TRUE(wrong.header("set-cookie").empty());
    const Answer unknown = log_in(served, "nobody", "correct horse");
    EXPECT_EQ(unknown.status, 403);
    // The two refusals must agree on this word, so that it does not tell an unknown name from a
    // wrong password.
    EXPECT_EQ(unknown.body.contains("wrong"), wrong.body.contains("wrong"));

    const Answer right = log_in(served, "engineer", "correct horse");
    EXPECT_EQ(right.status, 303);
    EXPECT_EQ(right.header("location"), "/surveys/060901-A");
    const std::string cookie = right.header("set-cookie");
    // 28800 seconds are 8 hours, the same span that the session test steps past.
    for (const char* attribute :
         {"HttpOnly", "Secure", "SameSite=Strict", "Max-Age=28800", "Path=/"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << cookie;
    const Answer page = served.get("/surveys/060901-A", cookie_of(right));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("engineer"));
    // Two logins, two sessions: the cookie is random.
    EXPECT_NE(cookie_of(log_in(served, "engineer", "correct horse")), cookie_of(right));
}

TEST_F(AccountsTest, ALoginNeverSendsTheBrowserElsewhere) {
    Served served(with_accounts());
    // In turn: a full address, one that starts with two slashes and so names a host, one with a
    // backslash that browsers read as a slash, and a line break that would start a header of its
    // own.
    for (const char* next : {"https%3A%2F%2Fevil.example%2F", "%2F%2Fevil.example%2F",
                             "%2F%5Cevil.example", "%2Fx%0D%0ASet-Cookie%3A+a%3Db"}) {
        const Answer answer = served.send(request_of(
            "POST", "/login", {}, QByteArray("name=engineer&password=correct+horse&next=") + next));
        EXPECT_EQ(answer.status, 303) << next;
        const std::string location = answer.header("location");
        EXPECT_EQ(location.rfind('/', 0), 0u) << location;
        EXPECT_NE(location.rfind("//", 0), 0u) << location;
        // Just the session's own cookie: parse_answer would count a header smuggled in by the last
        // case as a second one.
        EXPECT_EQ(answer.headers.count("set-cookie"), 1u) << next;
    }
}

TEST_F(AccountsTest, ASessionHoldsAcrossARestartAndInstancesAndEnds) {
    Answer right;
    {
        // The inner scope ends the first server before the second starts, so nothing held in its
        // memory can carry the session over.
        Served first(with_accounts());
        right = log_in(first, "clerk", "battery staple");
        ASSERT_EQ(right.status, 303);
    }
    // Another instance, or the same started again, reading the same key file.
    Served second(with_accounts());
    EXPECT_EQ(second.get("/", cookie_of(right)).status, 200);
    // Tampered with: the name changed, or the signature.
    QByteArray cookie = cookie_of(right);
    // The name stands in the cookie as base64url without padding. It is swapped while the
    // signature stays; if the name were not found, the cookie would stay valid and the check below
    // would fail.
    QByteArray other_name = cookie;
    other_name.replace(
        QByteArray("clerk").toBase64(QByteArray::Base64UrlEncoding |
                                     QByteArray::OmitTrailingEquals),
        QByteArray("engineer")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    EXPECT_EQ(second.get("/", other_name).status, 303);
    QByteArray bad_mac = cookie;
    // The header ends in CR LF, so size() - 4 is the last but one character of the cookie.
    // Choosing between 'A' and 'B' makes sure that it really changes.
    bad_mac[bad_mac.size() - 4] = bad_mac[bad_mac.size() - 4] == 'A' ? 'B' : 'A';
    EXPECT_EQ(second.get("/", bad_mac).status, 303);
    // Past its end.
    second.site().set_clock([] { return QDateTime::currentDateTimeUtc().addSecs(8 * 3600 + 60); });
    // The clock stands at 28860 seconds from now, a minute past Max-Age. The test still sends the
    // cookie, so it is the server that must find it ended.
    EXPECT_EQ(second.get("/", cookie).status, 303);
    // Another key: no session of the first.
    ASSERT_TRUE(QFile::remove(key_path_));
    // With the file gone a new key is made. This site runs on the real time, so the cookie is
    // refused for its signature and not for its age.
    Served third(with_accounts());
    EXPECT_EQ(third.get("/", cookie).status, 303);
    // The logout ends the browser's cookie.
    const Answer out = third.get("/logout", cookie);
    EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos);
}

TEST_F(AccountsTest, RepeatedFailuresFromOneAddressAreSlowed) {
    Served served(with_accounts());
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The site reads now through the reference, so assigning to it moves the server's time without
    // any sleeping.
    served.site().set_clock([&now] { return now; });
    for (int i = 0; i < web::LoginThrottle::free_failures; ++i)
        EXPECT_EQ(log_in(served, "engineer", "guess").status, 403) << i;
    // One failure more than the free ones is still answered 403, but it starts the wait.
    EXPECT_EQ(log_in(served, "engineer", "guess").status, 403);
    // Now it must wait, and even the right password is not tried meanwhile.
    const Answer waiting = log_in(served, "engineer", "correct horse");
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(waiting.header("retry-after"), "1");
    EXPECT_TRUE(waiting.header("set-cookie").empty());
    now = now.addSecs(1);
    // The attempt refused with 429 did not lengthen the wait: one second later a password is tried
    // again. This failure starts a longer wait, which is over after the two seconds added below.
    EXPECT_EQ(log_in(served, "engineer", "guess").status, 403);
    EXPECT_EQ(log_in(served, "engineer", "correct horse").status, 429);
    now = now.addSecs(2);
    EXPECT_EQ(log_in(served, "engineer", "correct horse").status, 303);
    // A login that succeeds forgets the failures.
    EXPECT_EQ(log_in(served, "engineer", "guess").status, 403);
    // Had the earlier failures still counted, the guess before would have started a wait and this
    // would be 429.
    EXPECT_EQ(log_in(served, "engineer", "correct horse").status, 303);
}

}  // namespace
}  // namespace quarvo::testing_support

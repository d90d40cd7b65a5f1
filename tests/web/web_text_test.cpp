// The texts of the web view: every stored text escaped whatever it holds, the form fields a
// browser sends, the addresses --listen takes, and which of them need TLS and accounts.

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"
#include "web/form_fields.h"
#include "web/html.h"
#include "web/listen_address.h"
#include "web/login_page.h"

namespace quarvo::testing_support {
namespace {

// Functions that turn one text into another are called directly, with no server and no stored
// surveys. Escaping and listen addresses run from tables, one row for each test, while attributes,
// form fields and login targets have tests of their own. The expected texts are compared byte for
// byte, so a change in the escaping shows at once.
struct EscapeCase {
    const char* name;
    // A std::string, because one row holds a zero byte that would end a C string early.
    std::string latin1;
    const char* page;  // UTF-8
};
QUARVO_PRINT_CASE_BY_NAME(EscapeCase)

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, NoStoredTextBecomesMarkup) {
    EXPECT_EQ(web::escaped(GetParam().latin1).toStdString(), GetParam().page);
}

// Each Latin-1 byte becomes UTF-8, so E9 turns into C3 A9. The zero byte, 1B and 85 become the
// replacement character EF BF BD, while tab and line break stay. The 9 counts the bytes past the
// zero, and the expected text is split before 'b' because a hex escape would take that letter as a
// digit.
const EscapeCase escapes[] = {
    {"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"attribute_quotes", "\" onmouseover='x'", "&quot; onmouseover=&#39;x&#39;"},
    {"ampersand", "Fish & Chips &amp;", "Fish &amp; Chips &amp;amp;"},
    {"latin1_letters", "Caf\xE9 \xC0 l'\xE9glise", "Caf\xC3\xA9 \xC3\x80 l&#39;\xC3\xA9glise"},
    {"control_characters", std::string("a\0b\x1b[2Jc\x85", 9),
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD[2Jc\xEF\xBF\xBD"},
    {"line_break_and_tab", "a\tb\nc", "a\tb\nc"},
};

INSTANTIATE_TEST_SUITE_P(Web, Escaping, ::testing::ValuesIn(escapes));

TEST(Web, AttributeValuesAreEscapedToo) {
    web::Html html;
    // An unescaped quote would end the attribute and let the rest of the value become a tag.
    html.element("a", "<b>", {{"href", "\"><script>x</script>"}});
    EXPECT_EQ(html.bytes().toStdString(),
              "<a href=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">&lt;b&gt;</a>");
}

TEST(Web, FormFieldsAreReadAsABrowserSendsThem) {
    // The first of two fields of the same name wins, and a name without '=' reads as empty.
    const auto fields = web::form_fields("q=Elm+Street&hours=07%3A00-09%3A00&q=second&empty=&bare");
    EXPECT_EQ(fields.at("q"), "Elm Street");
    EXPECT_EQ(fields.at("hours"), "07:00-09:00");
    EXPECT_EQ(fields.at("empty"), "");
    EXPECT_EQ(fields.at("bare"), "");
    EXPECT_EQ(web::form_fields("name=Caf%C3%A9").at("name"), QString::fromUtf8("Caf\xC3\xA9"));
    // In a path a '+' is just a plus; it stands for a space only in form fields.
    EXPECT_EQ(web::path_segment("060901%2FA+B"), "060901/A+B");
    EXPECT_EQ(web::link_escaped("a/b c?&"), "a%2Fb%20c%3F%26");
}

struct ListenCase {
    const char* name;
    const char* given;
    bool reads;
    // Looked at only if the address reads, since the test returns before that otherwise.
    bool loopback;
};
QUARVO_PRINT_CASE_BY_NAME(ListenCase)

class Listening : public ::testing::TestWithParam<ListenCase> {};

TEST_P(Listening, ReadsTheAddressAndKnowsTheLoopback) {
    const ListenCase& c = GetParam();
    const auto where = web::read_listen_address(QString::fromLatin1(c.given));
    ASSERT_EQ(where.ok(), c.reads) << (where ? "" : where.error().toStdString());
    if (!where) {
        // The message must quote what was given, so that the user sees which text was refused.
        EXPECT_NE(where.error().toStdString().find(c.given), std::string::npos);
        return;
    }
    // Off the loopback only both flags together lift the refusal, and either one alone does not;
    // on the loopback none is needed.
    EXPECT_EQ(web::exposure_refusal(where->address, false, false).has_value(), !c.loopback);
    EXPECT_FALSE(web::exposure_refusal(where->address, true, true).has_value());
    EXPECT_EQ(web::exposure_refusal(where->address, true, false).has_value(), !c.loopback);
    EXPECT_EQ(web::exposure_refusal(where->address, false, true).has_value(), !c.loopback);
}

const ListenCase listens[] = {
    {"default", "127.0.0.1:8080", true, true},
    {"loopback_range", "127.0.0.9:8080", true, true},
    {"localhost", "localhost:8080", true, true},
    {"ipv6_loopback", "[::1]:8443", true, true},
    {"every_interface", "0.0.0.0:8080", true, false},
    {"lan_address", "10.1.2.3:8443", true, false},
    {"ipv6_everywhere", "[::]:8443", true, false},
    {"no_port", "127.0.0.1", false, false},
    {"port_too_large", "127.0.0.1:70000", false, false},
    {"ipv6_without_brackets", "::1:8080", false, false},
    {"a_name", "office.example:8080", false, false},
};

INSTANTIATE_TEST_SUITE_P(Web, Listening, ::testing::ValuesIn(listens));

TEST(Web, ALoginGoesOnlyToAPathOfThisServer) {
    EXPECT_EQ(web::local_path("/surveys/060901-A?days=weekdays"),
              "/surveys/060901-A?days=weekdays");
    // Whatever is not plainly a path here becomes "/", including a text without a leading slash,
    // an empty one and one with a line break.
    for (const char* elsewhere : {"https://evil.example/", "//evil.example/", "/\\evil.example",
                                  "evil", "", "/x\r\nSet-Cookie: a=b"})
        EXPECT_EQ(web::local_path(QString::fromLatin1(elsewhere)), "/") << elsewhere;
}

}  // namespace
}  // namespace quarvo::testing_support

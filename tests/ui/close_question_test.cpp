// "Close", the close box and Alt+F4 with the capture at risk: characters from the sign that are
// neither saved nor stored are never thrown away without a question; otherwise the window goes at
// once. Downloads come over real pseudo-terminals; the imports go into a real SQLite file.

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "database/record_set.h"
#include "database/schema.h"
#include "tests/case_name.h"
#include "tests/ui/download_fixture.h"

namespace quarvo::testing {
namespace {

const std::string close_question =
    "The data received from the sign has not been saved or stored. Close anyway?";
const std::string reload_question =
    "The data received from the sign has not been saved or stored. Replace it with the old "
    "\"radar.log\" file?";

struct CloseCase {
    const char* name;
    // Brings the window to the state the question is put in.
    std::function<void(class CloseQuestion&)> before;
    bool asks;
};
QUARVO_PRINT_CASE_BY_NAME(CloseCase)

class CloseQuestion : public DownloadTest, public ::testing::WithParamInterface<CloseCase> {
  public:
    // Shown, the window is loaded: its database is made.
    void SetUp() override {
        DownloadTest::SetUp();
        window->show();
    }

    // "Close" pressed in a running event loop: the loop's exit status, 0 from "Close", or 7 when
    // the window stayed.
    int press_close() {
        // Both timers go with the call, so that none ends a later loop.
        QTimer give_up;
        give_up.setSingleShot(true);
        QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        give_up.start(200);
        QTimer::singleShot(0, &give_up, [this] { click("Command1"); });
        return QApplication::exec();
    }

    // What "No" must leave as it was.
    struct State {
        CaptureBuffer capture;
        std::string visibility;
        bool port_open;
        bool shown;
        bool operator==(const State&) const = default;
    };
    State state() const { return {buffer(), visibility(), port().PortOpen(), window->isVisible()}; }

    void download(const std::string& dump) {
        click("Command7");
        send(line1, dump);
    }
    void complete_header() {
        control<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Rd"));
        control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("North"));
        control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("School"));
    }
    // "Process Data To Database >>"; whether the operator was told the count.
    bool import() {
        const std::size_t told = op.messages.size();
        click("Command2");
        return op.messages.size() > told &&
               op.messages.back().find("records added") != std::string::npos;
    }
};

TEST_P(CloseQuestion, AsksOnlyWhileTheCaptureIsAtRisk) {
    const CloseCase& c = GetParam();
    c.before(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(window->capture_at_risk(), c.asks);
    const std::vector<std::string> asked =
        c.asks ? std::vector<std::string>{close_question} : std::vector<std::string>{};
    const State before = state();

    // "Close": No leaves everything as it was, Yes ends the program.
    op.questions.clear();
    op.answers = {false};
    EXPECT_EQ(press_close(), c.asks ? 7 : 0);
    EXPECT_EQ(op.questions, asked);
    EXPECT_TRUE(state() == before);
    op.questions.clear();
    op.answers = {true};
    EXPECT_EQ(press_close(), 0);
    EXPECT_EQ(op.questions, asked);

    // The close box and Alt+F4 close the window through a close event.
    op.questions.clear();
    op.answers = {false};
    EXPECT_EQ(window->close(), !c.asks);
    EXPECT_EQ(op.questions, asked);
    if (c.asks) {
        EXPECT_TRUE(state() == before);
        EXPECT_TRUE(window->capture_at_risk());
        op.questions.clear();
        op.answers = {true};
        EXPECT_TRUE(window->close());
        EXPECT_EQ(op.questions, asked);
    }
    EXPECT_FALSE(window->isVisible());
}

const CloseCase close_cases[] = {
    {"nothing_received", [](CloseQuestion&) {}, false},
    {"port_opened_nothing_received", [](CloseQuestion& t) { t.click("Command7"); }, false},
    {"characters_received", [](CloseQuestion& t) { t.download(generated_dump(40)); }, true},
    {"received_then_the_line_lost",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.line1.close_master();
         ASSERT_TRUE(wait_until([&] { return !t.op.messages.empty(); }));
     },
     true},
    {"processed",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
     },
     true},
    {"processed_and_saved",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.click("SaveLog");
         ASSERT_TRUE(std::filesystem::exists(t.log_path()));
     },
     false},
    {"a_save_that_failed",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         // A folder where the file should go: the save cannot replace it.
         std::filesystem::create_directory(t.log_path());
         t.click("SaveLog");
         ASSERT_EQ(t.op.messages.size(), 1u);
     },
     true},
    {"stored_by_an_import",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.complete_header();
         ASSERT_TRUE(t.import());
     },
     false},
    {"refused_by_an_import",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         // No location: the import refuses.
         ASSERT_FALSE(t.import());
         ASSERT_EQ(t.op.messages, std::vector<std::string>{"You must input a valid location!"});
     },
     true},
    {"an_import_that_failed",
     [](CloseQuestion& t) {
         // The vehicle rows have nowhere to go.
         {
             auto location = database_location(t.options.data_dir).value();
             auto connection = Connection::open(location, true).value();
             ASSERT_TRUE(connection.execute(QStringLiteral("DROP TABLE \"Veh_Data\"")));
         }
         t.op.messages.clear();
         t.download(generated_dump(40));
         t.process();
         t.complete_header();
         ASSERT_FALSE(t.import());
         ASSERT_EQ(t.op.messages.size(), 1u);
         ASSERT_NE(t.op.messages[0].find("Nothing of this survey was stored."), std::string::npos)
             << t.op.messages[0];
     },
     true},
    {"radar_log_reloaded", [](CloseQuestion& t) { t.reload(generated_dump(40)); }, false},
    // The reload asks first; Yes replaces the capture with the saved file.
    {"radar_log_reloaded_over_a_download",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.op.answers = {true};
         t.reload(generated_dump(30));
         ASSERT_EQ(t.op.questions, std::vector<std::string>{reload_question});
         ASSERT_EQ(t.buffer().size(), generated_dump(30).size());
     },
     false},
    // No keeps the download as it was, the port still open.
    {"radar_log_reload_declined_over_a_download",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         const CaptureBuffer received = t.buffer();
         t.op.answers = {false};
         t.reload(generated_dump(30));
         ASSERT_EQ(t.op.questions, std::vector<std::string>{reload_question});
         ASSERT_EQ(t.buffer(), received);
         ASSERT_TRUE(t.port().PortOpen());
     },
     true},
    {"stored_then_another_file_and_ok",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.click("SaveLog");
         t.click("Command3");
         t.click("Command7");
     },
     false},
    {"stored_then_another_file_ok_and_new_characters",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.click("SaveLog");
         t.click("Command3");
         t.download(generated_dump(30));
     },
     true},
    // "<< Download Another File" gives the capture up: the window no longer shows it and offers
    // no way to save or store it. What arrives after it is at risk again.
    {"processed_then_another_file",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.click("Command3");
     },
     false},
    {"saved_then_another_file_and_stray_characters",
     [](CloseQuestion& t) {
         t.download(generated_dump(40));
         t.process();
         t.click("SaveLog");
         t.click("Command3");
         t.send(t.line1, "stray");
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Captures, CloseQuestion, ::testing::ValuesIn(close_cases),
                         testing_support::CaseName());

}  // namespace
}  // namespace quarvo::testing

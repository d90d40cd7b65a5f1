// The download session without a window: a QCoreApplication only, under which any widget made by
// the session would stop the test. A real pseudo-terminal stands for the sign's cable and carries
// the sign simulator's dumps; the steps are those of the window's buttons, and what the session
// says and holds after each road is checked.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_dumps.h"
#include "serial/mscomm.h"
#include "tests/case_name.h"
#include "tests/event_loop.h"
#include "tests/serial/pty_pair.h"
#include "tests/ui/recording_operator.h"
#include "tests/ui/sign_dumps.h"
#include "ui/window/download_session.h"
#include "ui/window/survey_log_messages.h"

namespace quarvo::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::wait_until;
using Stage = DownloadSession::Stage;

QCoreApplication& core_application() {
    static int argc = 1;
    static char name[] = "download_session_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

const std::string port_unavailable = "Port locked or unavailable, select another port";
const std::string still_arriving =
    "Characters are still arriving from the sign. Process the data received so far?";
const std::string reload_question =
    "The data received from the sign has not been saved or stored. Replace it with the old "
    "\"radar.log\" file?";
const std::string process_hint =
    "\nPress \"Process The Imported Data\" to finish what has arrived.";
const QString missing_device = QStringLiteral("/nonexistent-quarvo/ttyS1");

std::string finished(CaptureBuffer text) {
    return finished_as_inspect_does(std::move(text)).buffer;
}

class SessionTest : public ::testing::Test {
  public:
    void SetUp() override {
        core_application();
        ASSERT_TRUE(folder.isValid());
        session = std::make_unique<DownloadSession>(line.device(), missing_device, op);
        session->set_clock([this] { return now; });
        QObject::connect(session.get(), &DownloadSession::stage_changed,
                         [this](Stage stage) { stages.push_back(stage); });
        QObject::connect(session.get(), &DownloadSession::block_read, [this] { ++blocks; });
        QObject::connect(session.get(), &DownloadSession::progress_changed, [this] { ++progress; });
        QObject::connect(session.get(), &DownloadSession::line_lost, [this] { ++lost; });
    }
    // The session lets go of the line before it closes.
    void TearDown() override { session.reset(); }

    // Sends on the line and waits until the session has appended all of it.
    void send(const std::string& bytes) {
        sent += bytes;
        const std::size_t expected = session->capture().size() + bytes.size();
        ASSERT_TRUE(line.write(bytes));
        ASSERT_TRUE(wait_until([&] { return session->capture().size() >= expected; }))
            << session->capture().size() << " of " << expected;
    }
    // The first part of `bytes`, then the rest while the adapter is pulled right after its last
    // character: what arrives of the rest is up to the line.
    void send_and_pull_the_cable(const std::string& bytes) {
        send(bytes.substr(0, 4000));
        sent += bytes.substr(4000);
        std::thread sign([&] {
            line.write(bytes.substr(4000));
            line.close_master();
        });
        const bool told = wait_until([&] { return lost > 0; }, 15000);
        sign.join();
        ASSERT_TRUE(told);
    }
    void pull_the_cable() {
        line.close_master();
        ASSERT_TRUE(wait_until([&] { return lost > 0; }));
    }
    // "Process The Imported Data", `after` the last character; what the capture held before the
    // first finishing is kept for the checks.
    bool finish(std::chrono::milliseconds after = 2000ms) {
        now += after;
        if (!before_finish) before_finish = session->capture();
        return session->finish();
    }
    std::filesystem::path saved_file(const std::string& text) const {
        const std::filesystem::path path =
            folder.filePath(QStringLiteral("radar.log")).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    PtyPair line;
    QTemporaryDir folder;
    RecordingOperator op;
    std::unique_ptr<DownloadSession> session;
    std::chrono::steady_clock::time_point now{};
    std::vector<Stage> stages;
    int blocks = 0;
    int progress = 0;
    int lost = 0;
    std::string sent;
    std::optional<CaptureBuffer> before_finish;
    const std::string dump = generated_dump(1000);
};

// How the operator heard of a lost line: not at all, with the way to finish what came, or, once
// no download is in hand, with the port's words alone.
enum class LostLine { No, WhileDownloading, AfterTheReArm };

struct Road {
    const char* name;
    // After "OK" opened port 1, which stands for the sign's cable.
    std::function<void(SessionTest&)> steps;
    std::vector<Stage> stages;  // every stage the session said, from "OK" on
    bool port_open;
    bool at_risk;
    bool finished;
    EarlyEnd early_end;  // of the origin
    // What the capture holds at the end.
    std::function<std::string(const SessionTest&)> capture;
    std::vector<std::string> questions;
    LostLine lost_line = LostLine::No;
    std::vector<std::string> told = {};  // after the lost line's message, if any
};
QUARVO_PRINT_CASE_BY_NAME(Road)

std::string as_sent(const SessionTest& t) {
    return t.sent;
}
std::string sent_finished(const SessionTest& t) {
    EXPECT_EQ(t.before_finish, t.sent) << "everything sent arrived before the finishing";
    return finished(t.sent);
}
// What arrived before the cable was pulled, finished.
std::string arrived_finished(const SessionTest& t) {
    EXPECT_TRUE(t.before_finish && t.sent.starts_with(*t.before_finish));
    return t.before_finish ? finished(*t.before_finish) : "";
}

class SessionRoads : public SessionTest, public ::testing::WithParamInterface<Road> {};

TEST_P(SessionRoads, EndAsTabulated) {
    const Road& road = GetParam();
    ASSERT_TRUE(session->open(1));
    EXPECT_EQ(session->origin(), (CaptureOrigin{line.device().toStdString(), "", EarlyEnd::None}));
    road.steps(*this);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(stages, road.stages);
    EXPECT_EQ(session->stage(), road.stages.back());
    EXPECT_EQ(session->port().PortOpen(), road.port_open);
    EXPECT_EQ(session->at_risk(), road.at_risk);
    EXPECT_EQ(session->finished(), road.finished);
    EXPECT_EQ(session->origin().early_end, road.early_end);
    EXPECT_TRUE(session->capture() == road.capture(*this)) << "the capture differs";
    EXPECT_EQ(op.questions, road.questions);
    std::vector<std::string> told = road.told;
    if (road.lost_line != LostLine::No) {
        const std::string hint = road.lost_line == LostLine::WhileDownloading ? process_hint : "";
        told.insert(told.begin(), session->port().error_text() + hint);
    }
    EXPECT_EQ(op.messages, told);
    EXPECT_EQ(lost, road.lost_line == LostLine::No ? 0 : 1);
}

const Road roads[] = {
    {"whole_dump",
     [](SessionTest& t) {
         t.send(t.dump);
         ASSERT_TRUE(t.finish());
     },
     {Stage::Receiving, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::None,
     sent_finished,
     {}},
    {"cut_dump",
     [](SessionTest& t) {
         t.send_and_pull_the_cable(t.dump.substr(0, 9000));
         ASSERT_TRUE(t.finish());
     },
     {Stage::Receiving, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::LineLost,
     arrived_finished,
     {},
     LostLine::WhileDownloading},
    // The sign had ended its dump: what the line did after it changes nothing.
    {"line_lost_after_the_whole_dump",
     [](SessionTest& t) {
         t.send(t.dump);
         t.pull_the_cable();
         ASSERT_TRUE(t.finish());
     },
     {Stage::Receiving, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::None,
     sent_finished,
     {},
     LostLine::WhileDownloading},
    {"still_arriving_yes",
     [](SessionTest& t) {
         t.send(t.dump.substr(0, 4000));
         t.op.answers = {true};
         ASSERT_TRUE(t.finish(1900ms));
     },
     {Stage::Receiving, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::ProcessedWhileSending,
     sent_finished,
     {still_arriving}},
    // No leaves the download going on as it was.
    {"still_arriving_no",
     [](SessionTest& t) {
         t.send(t.dump.substr(0, 4000));
         t.op.answers = {false};
         ASSERT_FALSE(t.finish(1900ms));
         t.send(t.dump.substr(4000, 100));
     },
     {Stage::Receiving},
     true,
     true,
     false,
     EarlyEnd::None,
     as_sent,
     {still_arriving}},
    {"still_arriving_after_the_whole_dump",
     [](SessionTest& t) {
         t.send(t.dump);
         t.op.answers = {true};
         ASSERT_TRUE(t.finish(1900ms));
     },
     {Stage::Receiving, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::None,
     sent_finished,
     {still_arriving}},
    // The end marks once: a second finishing would cut more vehicles from the records.
    {"second_finish",
     [](SessionTest& t) {
         t.send(t.dump);
         ASSERT_TRUE(t.finish());
         ASSERT_TRUE(t.finish());
     },
     {Stage::Receiving, Stage::Finished, Stage::Finished},
     false,
     true,
     true,
     EarlyEnd::None,
     sent_finished,
     {}},
    // The capture stays until the next "OK": what comes after the re-arm joins it, at risk.
    {"re_arm",
     [](SessionTest& t) {
         t.send(t.dump);
         ASSERT_TRUE(t.finish());
         ASSERT_TRUE(t.session->rearm());
         EXPECT_FALSE(t.session->at_risk()) << "given up with the finish panel";
         EXPECT_EQ(t.session->received().characters(), 0u);
         t.send("stray");
     },
     {Stage::Receiving, Stage::Finished, Stage::Listening},
     true,
     true,
     false,
     EarlyEnd::None,
     [](const SessionTest& t) { return finished(t.dump) + "stray"; },
     {}},
    {"line_lost_after_the_re_arm",
     [](SessionTest& t) {
         t.send(t.dump);
         ASSERT_TRUE(t.finish());
         ASSERT_TRUE(t.session->rearm());
         t.pull_the_cable();
     },
     {Stage::Receiving, Stage::Finished, Stage::Listening},
     false,
     false,
     true,
     EarlyEnd::None,
     [](const SessionTest& t) { return finished(t.dump); },
     {},
     LostLine::AfterTheReArm},
    // Only what the file holds, finished, and nothing of it at risk.
    {"reload_over_a_download",
     [](SessionTest& t) {
         t.send(t.dump.substr(0, 5000));
         t.op.answers = {true};
         ASSERT_TRUE(t.session->reload(t.saved_file(generated_dump(40))));
         EXPECT_EQ(t.session->origin().source, shown_path(t.saved_file(generated_dump(40))));
     },
     {Stage::Receiving, Stage::Reloaded},
     false,
     false,
     true,
     EarlyEnd::None,
     [](const SessionTest&) { return finished(generated_dump(40)); },
     {reload_question}},
    {"reload_declined",
     [](SessionTest& t) {
         t.send(t.dump.substr(0, 5000));
         t.op.answers = {false};
         ASSERT_FALSE(t.session->reload(t.saved_file(generated_dump(40))));
     },
     {Stage::Receiving},
     true,
     true,
     false,
     EarlyEnd::None,
     as_sent,
     {reload_question}},
    // The capture is given up at "OK" even when the port does not open.
    {"open_fails",
     [](SessionTest& t) {
         t.send("first");
         ASSERT_FALSE(t.session->open(2));
     },
     {Stage::Receiving, Stage::Idle},
     false,
     false,
     false,
     EarlyEnd::None,
     [](const SessionTest&) { return std::string(); },
     {},
     LostLine::No,
     {port_unavailable}},
    // The port that failed stays handed to MSComm1, so the re-arm fails too; the reloaded
    // capture stays.
    {"re_arm_fails",
     [](SessionTest& t) {
         ASSERT_FALSE(t.session->open(2));
         ASSERT_TRUE(t.session->reload(t.saved_file(generated_dump(40))));
         ASSERT_FALSE(t.session->rearm());
     },
     {Stage::Receiving, Stage::Idle, Stage::Reloaded, Stage::Idle},
     false,
     false,
     true,
     EarlyEnd::None,
     [](const SessionTest&) { return finished(generated_dump(40)); },
     {},
     LostLine::No,
     {port_unavailable, port_unavailable}},
};

INSTANTIATE_TEST_SUITE_P(Steps, SessionRoads, ::testing::ValuesIn(roads),
                         testing_support::CaseName());

TEST_F(SessionTest, WhileADownloadComesInItSaysHowMuchCameAndThatTheSignStopped) {
    ASSERT_TRUE(session->open(1));
    EXPECT_FALSE(session->watching_line());
    send(std::string(345, 'a'));
    EXPECT_EQ(session->received().text(), "345 characters in 0:00");
    EXPECT_GE(progress, 1);
    EXPECT_FALSE(session->sign_stopped());
    EXPECT_TRUE(session->watching_line());

    // The session looks at the line by itself; only the clock says how long it has been quiet.
    const int said = progress;
    now += 2900ms;
    QTest::qWait(700);
    EXPECT_FALSE(session->sign_stopped());
    EXPECT_GT(progress, said) << "the line was looked at";
    now += 100ms;
    ASSERT_TRUE(wait_until([&] { return session->sign_stopped(); }));
    EXPECT_FALSE(session->watching_line()) << "a quiet line is no longer watched";

    // The sign sends again.
    send(std::string(655, 'b'));
    EXPECT_FALSE(session->sign_stopped());
    EXPECT_TRUE(session->watching_line());
    EXPECT_EQ(session->received().characters(), 1000u);

    ASSERT_TRUE(finish(3s));
    EXPECT_FALSE(session->watching_line());
    // After the re-arm the characters join the capture, but no download is watched.
    ASSERT_TRUE(session->rearm());
    const int before_stray = progress;
    send("stray");
    EXPECT_EQ(progress, before_stray);
    EXPECT_FALSE(session->watching_line());
    EXPECT_EQ(session->received().characters(), 5u);
}

TEST_F(SessionTest, ALostLineIsNeverTakenForASignThatStopped) {
    ASSERT_TRUE(session->open(1));
    send_and_pull_the_cable(dump);
    EXPECT_FALSE(session->watching_line());
    now += 10s;
    QTest::qWait(700);
    EXPECT_FALSE(session->sign_stopped());
    EXPECT_EQ(session->stage(), Stage::Receiving);
}

TEST_F(SessionTest, EachReadIsOneBlockEvenOneThatFindsNothing) {
    ASSERT_TRUE(session->open(1));
    send(std::string(100, 'a'));
    EXPECT_EQ(blocks, 1);
    // A receive event whose read finds nothing waiting still counts.
    ASSERT_EQ(session->port().CommEvent(), comm_event_receive);
    session->receive();
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(session->capture(), std::string(100, 'a'));
}

TEST_F(SessionTest, ASaveEndsTheRiskAndOneThatFailedSaysWhyAndKeepsIt) {
    ASSERT_TRUE(session->open(1));
    send(dump.substr(0, 3000));
    ASSERT_TRUE(finish());
    const std::filesystem::path nowhere =
        std::filesystem::path(folder.path().toStdString()) / "missing" / "radar.log";
    EXPECT_FALSE(session->save(nowhere));
    EXPECT_TRUE(session->at_risk());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0], "The survey could not be saved as " + shown_path(nowhere) +
                                  ": the folder " + shown_path(nowhere.parent_path()) +
                                  " does not exist.\nThe survey is still here: you can save it "
                                  "again or process it to the database.");

    const std::filesystem::path path = saved_file("");
    EXPECT_TRUE(session->save(path));
    EXPECT_FALSE(session->at_risk());
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow,
                                                 Pointer::Hourglass, Pointer::Arrow}));
    std::ifstream saved(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), session->capture() + "\r\n");
}

// Stored, the capture is safe: the survey keeps it with where it came from and how it ended.
TEST_F(SessionTest, AStoredSurveyEndsTheRiskAndKeepsTheCaptureWithItsOrigin) {
    const auto location = database_location(folder.path()).value();
    ASSERT_TRUE(prepare_database(location).ok());
    DataSource Data1(location, QStringLiteral("Summary"));
    ASSERT_TRUE(Data1.open().ok());
    ASSERT_TRUE(session->open(1));
    send_and_pull_the_cable(dump.substr(0, 9000));
    ASSERT_TRUE(finish());
    SurveyHeader header = finished_as_inspect_does(*before_finish).header;
    op.messages.clear();

    // Refused without a location: nothing is safe yet.
    EXPECT_EQ(session->store(header, location, Data1).import.status, ImportStatus::Refused);
    EXPECT_TRUE(session->at_risk());
    header.Input_Location = "Elm Rd";
    header.Input_Direction = "North";
    header.Input_Zone = "School";
    const StoreOutcome stored = session->store(header, location, Data1);
    EXPECT_EQ(stored.import.status, ImportStatus::Stored);
    EXPECT_EQ(stored.summary, SummaryStatus::Stored);
    EXPECT_FALSE(session->at_risk());
    EXPECT_EQ(op.messages.at(1), std::to_string(stored.import.records) + " records added");

    auto connection = Connection::open(location).value();
    const auto facts = download_facts(connection, header.Input_Batch_Number).value();
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->source, line.device().toStdString());
    EXPECT_EQ(facts->received_at, session->origin().received_at);
    EXPECT_EQ(facts->early_end, "line lost");
    EXPECT_EQ(facts->characters, session->capture().size());
}

}  // namespace
}  // namespace quarvo::testing

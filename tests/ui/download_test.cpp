// The serial download in the window: "OK", the receive events, "Process The Imported Data" and
// "<< Download Another File", on real pseudo-terminals standing for the cable to the sign.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "database/connection.h"
#include "database/database_location.h"
#include "dump/records.h"
#include "tests/ui/download_fixture.h"

namespace quarvo::testing {
namespace {

// The rows of Veh_Data in the SQLite database of a data folder.
long stored_vehicles(const QString& data_dir) {
    auto location = database_location(data_dir);
    if (!location) return -1;
    auto connection = Connection::open(*location);
    if (!connection) return -1;
    QSqlQuery query(connection->database());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM \"Veh_Data\"")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

TEST_F(DownloadTest, TheRoadOfADownloadShowsAndHidesAsTabulated) {
    make_window(line1.device(), missing_device);
    const std::string dump = generated_dump(200);
    struct Step {
        const char* operation;
        std::function<void()> act;
        const char* expected;  // '-': as before the operation
    };
    const Step road[] = {
        {"start", [] {}, "SHHHHHHHHS"},
        {"\"OK\", port opened", [&] { click("Command7"); }, "HSSHH-----"},
        {"data received", [&] { send(line1, dump); }, "--S-------"},
        {"\"Process The Imported Data\"", [&] { process(); }, "--HSSSSS--"},
        {"\"<< Download Another File\"", [&] { click("Command3"); }, "SHSHHHHH--"},
        {"data received again", [&] { send(line1, "late"); }, "--S-------"},
        {"\"OK\", port not opened",
         [&] {
             choose_port(1);
             click("Command7");
         },
         "--HHH-----"},
        {"\"OK\" on the other port",
         [&] {
             choose_port(0);
             click("Command7");
         },
         "HSSHH-----"},
    };
    std::string before = visibility();
    for (const Step& step : road) {
        SCOPED_TRACE(step.operation);
        step.act();
        std::string expected = step.expected;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i] == '-') expected[i] = before[i];
        EXPECT_EQ(visibility(), expected);
        before = visibility();
    }
    EXPECT_EQ(op.messages, std::vector<std::string>{port_unavailable});
}

TEST_F(DownloadTest, OKOpensTheChosenPortAndSaysWhichOne) {
    struct Case {
        int option;
        const char* status;
    };
    for (const Case c : {Case{0, "Communication Port #1 Open For Download"},
                         Case{1, "Communication Port #2 Open For Download"}}) {
        SCOPED_TRACE(c.status);
        PtyPair first;
        PtyPair second;
        make_window(first.device(), second.device());
        choose_port(c.option);
        click("Command7");
        EXPECT_TRUE(port().PortOpen());
        EXPECT_EQ(port().CommPort(), c.option + 1);
        EXPECT_EQ(caption("Label2"), QLatin1String(c.status));
        EXPECT_EQ(count(), "0");
        EXPECT_EQ(port().Settings(), "9600,n,8,1");
        EXPECT_EQ(port().Handshaking(), 0);
        EXPECT_EQ(port().RThreshold(), 1);
        EXPECT_EQ(port().InputLen(), 0);

        // Only the chosen line reaches the capture.
        const PtyPair& chosen = c.option == 0 ? first : second;
        const PtyPair& other = c.option == 0 ? second : first;
        ASSERT_TRUE(other.write("other line"));
        send(chosen, "chosen line");
        EXPECT_EQ(buffer(), "chosen line");
        EXPECT_TRUE(op.messages.empty());
        window.reset();
    }
}

TEST_F(DownloadTest, APortThatDoesNotExistLeavesThePortPanelForAnotherChoice) {
    make_window(line1.device(), missing_device);
    reload(generated_dump(50));
    // "<< Download Another File" from the reloaded dump shows the port panel again.
    click("Command3");
    ASSERT_TRUE(port().PortOpen());
    ASSERT_FALSE(buffer().empty());

    choose_port(1);
    click("Command7");
    EXPECT_EQ(op.messages, std::vector<std::string>{port_unavailable});
    EXPECT_TRUE(shown("CommPanel"));
    EXPECT_TRUE(buffer().empty());
    for (const char* name : {"FinishPanel", "BlockPanel", "txtTerm", "ProcessPanel"})
        EXPECT_FALSE(shown(QLatin1String(name))) << name;
    EXPECT_FALSE(port().PortOpen());
    // The failed port stays handed to CommPort, so the next re-arm tries it again.
    EXPECT_EQ(port().CommPort(), 2);

    choose_port(0);
    click("Command7");
    EXPECT_EQ(op.messages.size(), 1u);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Open For Download"));
}

TEST_F(DownloadTest, EachReadCountsOneBlockEvenWhenItFindsNothing) {
    click("Command7");
    send(line1, std::string(100, 'a'));
    EXPECT_EQ(count(), "1");
    // A receive event whose read finds nothing waiting still counts.
    ASSERT_EQ(port().CommEvent(), comm_event_receive);
    ASSERT_EQ(port().InBufferCount(), 0);
    window->receive_data();
    EXPECT_EQ(count(), "2");
    send(line1, "bbbbb");
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(buffer(), std::string(100, 'a') + "bbbbb");
    // The dump view waits for the finishing.
    EXPECT_TRUE(control<QTextEdit>("txtTerm")->toPlainText().isEmpty());
}

TEST_F(DownloadTest, EventsOtherThanReceivedCharactersChangeNothing) {
    click("Command7");
    ASSERT_TRUE(line1.write("waiting"));
    // No event has been raised yet: CommEvent still reads 0.
    ASSERT_EQ(port().CommEvent(), 0);
    window->receive_data();
    EXPECT_TRUE(buffer().empty());
    EXPECT_EQ(count(), "0");
    ASSERT_TRUE(wait_until([&] { return buffer() == "waiting"; }));
    EXPECT_EQ(count(), "1");

    // The device goes away: the operator is told, and the capture and count stay as they were.
    line1.close_master();
    ASSERT_TRUE(wait_until([&] { return !op.messages.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(op.messages.size(), 1u);
    ASSERT_EQ(port().CommEvent(), comm_event_device_lost);
    window->receive_data();
    EXPECT_EQ(buffer(), "waiting");
    EXPECT_EQ(count(), "1");
}

TEST_F(DownloadTest, ProcessTheImportedDataClosesThePortAndFinishesTheCapture) {
    const std::string dump = generated_dump(300);
    click("Command7");
    send(line1, dump);
    ASSERT_EQ(buffer(), dump);

    process();
    const Finished expected = finished_as_inspect_does(dump);
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(buffer(), expected.buffer);
    EXPECT_EQ(window->read_survey_header(), expected.header);
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "112823-A");
    EXPECT_EQ(control<QTextEdit>("txtTerm")->toPlainText(),
              QString::fromLatin1(expected.buffer).replace("\r\n", "\n"));

    // Sent after the press: lost, and the capture keeps what had arrived.
    ASSERT_TRUE(line1.write("too late"));
    QCoreApplication::processEvents();
    EXPECT_EQ(buffer(), expected.buffer);

    // Pressed again, the button shows the finished capture again: no further marks.
    window->write_survey_header({});
    process();
    EXPECT_EQ(buffer(), expected.buffer);
    EXPECT_EQ(window->read_survey_header(), expected.header);
    EXPECT_TRUE(op.messages.empty());
}

// Each further end mark would cut vehicles from the end of the records: however often the button
// is pressed, the import stores every vehicle that the first finishing kept.
TEST_F(DownloadTest, PressingProcessAgainKeepsEveryVehicleTheFirstFinishingKept) {
    const std::string dump = generated_dump(500);
    const Finished once = finished_as_inspect_does(dump);
    const std::size_t kept = extract_vehicle_records(once.buffer, once.header).value().size();
    ASSERT_GT(kept, 400u);
    for (int presses : {1, 2, 3}) {
        SCOPED_TRACE(presses);
        // A database of its own for each, so that each stores the survey as new.
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        options.data_dir = data.path();
        PtyPair line;
        make_window(line.device(), missing_device);
        window->show();
        click("Command7");
        send(line, dump);
        for (int i = 0; i < presses; ++i) process();
        EXPECT_EQ(buffer(), once.buffer);

        control<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Rd"));
        control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("North"));
        control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("School"));
        op.messages.clear();
        click("Command2");
        EXPECT_EQ(op.messages, std::vector<std::string>{std::to_string(kept) + " records added"});
        window.reset();
        EXPECT_EQ(stored_vehicles(data.path()), static_cast<long>(kept));
    }
}

TEST_F(DownloadTest, CharactersSentWhileThePortWasClosedNeverReachACapture) {
    // Noise on the line before the first "OK".
    ASSERT_TRUE(line1.write("noise"));
    ASSERT_TRUE(wait_until([&] { return line1.waiting() == 5; }));
    const std::string dump = generated_dump(80);
    click("Command7");
    send(line1, dump);
    EXPECT_EQ(buffer(), dump);

    // The sign sends on after an early "Process The Imported Data".
    process();
    const CaptureBuffer finished = buffer();
    ASSERT_TRUE(line1.write("sent after the finish"));
    ASSERT_TRUE(wait_until([&] { return line1.waiting() == 21; }));
    click("Command3");
    send(line1, "x");
    EXPECT_EQ(buffer(), finished + "x");

    click("Command7");
    send(line1, dump);
    EXPECT_EQ(buffer(), dump);
    EXPECT_EQ(finished_as_inspect_does(buffer()).header.Input_Location_Code, "24680");
}

TEST_F(DownloadTest, ProcessingWhileTheSignIsSendingAsksFirst) {
    using namespace std::chrono_literals;
    const std::string question =
        "Characters are still arriving from the sign. Process the data received so far?";
    struct Case {
        const char* name;
        bool received;  // characters came before the press
        std::chrono::milliseconds since_last;
        bool lose_device;            // the adapter is pulled before the press
        std::optional<bool> answer;  // none: no question is expected
    };
    const Case cases[] = {
        {"nothing received", false, 0ms, false, std::nullopt},
        {"1.9 s after the last character, No", true, 1900ms, false, false},
        {"1.9 s after the last character, Yes", true, 1900ms, false, true},
        {"2 s after the last character", true, 2000ms, false, std::nullopt},
        {"a lost device sends no more", true, 100ms, true, std::nullopt},
    };
    const std::string dump = generated_dump(80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        make_window(line.device(), missing_device);
        op.questions.clear();
        op.messages.clear();
        if (c.answer) op.answers = {*c.answer};
        click("Command7");
        if (c.received) send(line, dump);
        if (c.lose_device) {
            line.close_master();
            ASSERT_TRUE(wait_until([&] { return !op.messages.empty(); }));
        }
        const std::string count_before = count();
        now += c.since_last;

        click("Process_Data");
        EXPECT_EQ(op.questions,
                  c.answer ? std::vector<std::string>{question} : std::vector<std::string>{});
        if (c.answer == std::optional<bool>(false)) {
            // Everything as it was, and the download goes on.
            EXPECT_EQ(buffer(), dump);
            EXPECT_TRUE(port().PortOpen());
            EXPECT_EQ(visibility(), "HSSHHHHHHS");
            EXPECT_EQ(count(), count_before);
            send(line, "more");
            EXPECT_EQ(buffer(), dump + "more");
        } else {
            EXPECT_FALSE(port().PortOpen());
            EXPECT_TRUE(shown("FinishPanel"));
            EXPECT_EQ(buffer(), finished_as_inspect_does(c.received ? dump : "").buffer);
            EXPECT_EQ(count(), "0");
        }
        window.reset();
    }
}

TEST_F(DownloadTest, DownloadAnotherFileEmptiesTheHeaderAndListensAtOnce) {
    const std::string dump = generated_dump(120);
    click("Command7");
    send(line1, dump);
    process();
    control<QComboBox>("Trailer_code")->setCurrentText(QStringLiteral("C"));
    window->compose_batch_number();
    SurveyHeader entered = window->read_survey_header();
    entered.Input_Location = "Main Street";
    entered.Input_Direction = "North";
    entered.Input_Zone = "School";
    entered.Combo1 = "KPH";
    entered.Input_Posted_Speed = "030";
    window->write_survey_header(entered);

    click("Command3");
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Open For Download"));
    EXPECT_TRUE(control<QTextEdit>("txtTerm")->toPlainText().isEmpty());
    SurveyHeader emptied = entered;
    for (std::string* field :
         {&emptied.Input_Batch_Date, &emptied.Input_Start_Time, &emptied.Input_Batch_Number,
          &emptied.Input_Location_Code, &emptied.Input_Cutoff_Set, &emptied.Input_Alarm_Set,
          &emptied.Input_Location, &emptied.Input_Posted_Speed})
        field->clear();
    EXPECT_EQ(window->read_survey_header(), emptied);
    EXPECT_EQ(emptied.Label38, "112823");
    EXPECT_EQ(emptied.Trailer_code, "C");

    // Characters before the next "OK" join the previous dump and are counted...
    const CaptureBuffer previous = buffer();
    send(line1, "stray");
    EXPECT_EQ(buffer(), previous + "stray");
    EXPECT_EQ(count(), "1");
    // ...and "OK" empties the buffer but leaves the count.
    click("Command7");
    EXPECT_TRUE(buffer().empty());
    EXPECT_EQ(count(), "1");
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(DownloadTest, DownloadAnotherFileReopensThePortLastHandedToCommPort) {
    choose_port(1);
    click("Command7");
    send(line2, "first");
    process();
    // The option buttons now say port 1; the re-arm does not read them.
    choose_port(0);
    click("Command3");
    EXPECT_EQ(port().CommPort(), 2);
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #2 Open For Download"));
    ASSERT_TRUE(line1.write("not this one"));
    send(line2, "second");
    EXPECT_EQ(buffer().substr(buffer().size() - 6), "second");
    EXPECT_EQ(buffer().find("not this one"), std::string::npos);
}

TEST_F(DownloadTest, WithoutAnOKSinceStartTheReArmUsesPort1) {
    choose_port(1);  // chosen but never confirmed
    reload(generated_dump(40));
    click("Command3");
    EXPECT_EQ(port().CommPort(), 1);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Open For Download"));

    // The reload closes the port that the re-arm opened, and hides the port panel and counter.
    window->reload_survey_log();
    EXPECT_FALSE(port().PortOpen());
    EXPECT_FALSE(shown("CommPanel"));
    EXPECT_FALSE(shown("BlockPanel"));
}

TEST_F(DownloadTest, AReArmThatCannotOpenThePortSaysSoAndKeepsThePortPanel) {
    make_window(line1.device(), missing_device);
    choose_port(1);
    click("Command7");  // fails, but hands port 2 to CommPort
    choose_port(0);
    reload(generated_dump(60));
    const CaptureBuffer kept = buffer();
    op.messages.clear();

    click("Command3");
    EXPECT_EQ(op.messages, std::vector<std::string>{port_unavailable});
    EXPECT_FALSE(port().PortOpen());
    // As after an "OK" that failed: the port panel for another choice, no block counter.
    EXPECT_EQ(visibility(), "SHHHHHHHHS");
    EXPECT_TRUE(control<QTextEdit>("txtTerm")->toPlainText().isEmpty());
    EXPECT_TRUE(window->read_survey_header().Input_Batch_Date.empty());
    EXPECT_EQ(buffer(), kept);

    click("Command7");
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(visibility(), "HSSHHHHHHS");
}

TEST_F(DownloadTest, AMegabyteDumpAsFastAsTheLineGoesArrivesWholeAndFinishesAsInspectDoes) {
    std::string dump;
    for (std::size_t records = 80000; dump.size() < (1u << 20); records += 10000)
        dump = generated_dump(records);
    click("Command7");

    std::thread sign([&] { line1.write(dump); });
    const bool complete = wait_until([&] { return buffer().size() >= dump.size(); }, 60000);
    sign.join();
    ASSERT_TRUE(complete) << buffer().size() << " of " << dump.size();
    EXPECT_TRUE(buffer() == dump) << "the capture differs from what was sent";
    EXPECT_GE(std::stoi(count()), 1);

    process();
    const Finished expected = finished_as_inspect_does(dump);
    EXPECT_TRUE(buffer() == expected.buffer);
    EXPECT_EQ(window->read_survey_header(), expected.header);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(DownloadTest, ADeviceThatVanishesMidDownloadLosesNothingThatArrived) {
    const std::string dump = generated_dump(3000);
    const std::string first = dump.substr(0, 5000);
    click("Command7");
    send(line1, first);

    // The rest goes out and the adapter is pulled before the window has read it all.
    std::thread sign([&] {
        line1.write(dump.substr(first.size()));
        line1.close_master();
    });
    const bool told = wait_until([&] { return !op.messages.empty(); }, 15000);
    sign.join();
    ASSERT_TRUE(told);
    QCoreApplication::processEvents();
    ASSERT_EQ(op.messages.size(), 1u);
    const std::string& message = op.messages.front();
    EXPECT_NE(message.find(port().error_text()), std::string::npos) << message;
    EXPECT_NE(message.find("no longer available"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Process The Imported Data\""), std::string::npos) << message;
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Is No Longer Available"));
    const CaptureBuffer arrived = buffer();
    ASSERT_GE(arrived.size(), first.size());
    EXPECT_TRUE(arrived == dump.substr(0, arrived.size()));
    EXPECT_TRUE(shown("ProcessPanel"));

    process();
    const Finished expected = finished_as_inspect_does(arrived);
    EXPECT_TRUE(buffer() == expected.buffer);
    EXPECT_EQ(window->read_survey_header(), expected.header);
    EXPECT_EQ(window->read_survey_header().Input_Location_Code, "24680");
    EXPECT_EQ(op.messages.size(), 1u);
}

TEST_F(DownloadTest, ADeviceThatVanishesAfterTheReArmIsReportedWithoutTheProcessButton) {
    choose_port(1);
    click("Command7");
    send(line2, generated_dump(20));
    process();
    click("Command3");
    send(line2, "stray");
    const CaptureBuffer arrived = buffer();

    line2.close_master();
    ASSERT_TRUE(wait_until([&] { return !op.messages.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages.front(), port().error_text());
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #2 Is No Longer Available"));
    EXPECT_EQ(buffer(), arrived);
    EXPECT_TRUE(shown("CommPanel"));
}

TEST_F(DownloadTest, ClosingTheWindowReleasesAnOpenPort) {
    click("Command7");
    ASSERT_TRUE(port().PortOpen());
    window.reset();
    MSComm next(line1.device(), line1.device());
    auto opened = next.PortOpen(true);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
}

}  // namespace
}  // namespace quarvo::testing

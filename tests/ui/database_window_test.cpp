// The survey database seen from the window: the data sources at load, and the import and summary
// behind "Process Data To Database >>", on a real SQLite file and a real PostgreSQL server.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include "database/schema.h"
#include "database/survey_dumps.h"
#include "database/survey_import.h"
#include "dump/records.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

class WindowDatabase : public EngineTest {
  protected:
    void SetUp() override {
        testing::qt_application();
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        window_ = open_window(db());
    }

    std::unique_ptr<Download> open_window(const TestDatabase& database) {
        WindowOptions options;
        options.data_dir = database.data_dir();
        options.database_url = database.url();
        auto window = std::make_unique<Download>(options, op_);
        window->load();
        return window;
    }

    template <class T = QWidget>
    T* control(const char* name) const {
        T* found = window_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The operator's part of a download: the log reloaded, the header completed.
    void reload_and_complete(const std::string& dump) {
        std::filesystem::create_directories(db().data_dir().toStdString());
        testing::write_file(window_->survey_log_path(), dump);
        window_->reload_survey_log();
        control<QLineEdit>("Input_Location")->setText(QStringLiteral("Main St, \"north\" end"));
        control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("North"));
        control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("School"));
    }

    testing::RecordingOperator op_;
    std::unique_ptr<Download> window_;
};

std::string simulated_dump(std::size_t records) {
    sign::DumpOptions options;
    options.seed = 42;
    options.records = records;
    return sign::generate_dump(options).value().text;
}

// How many records the finishing of `dump` yields, worked out as `quarvo inspect` does.
std::size_t records_read(const std::string& dump) {
    CaptureBuffer buffer = dump + "\r\n";
    SurveyHeader header;
    mark_capture_end(buffer);
    extract_survey_header(buffer, header);
    return extract_vehicle_records(buffer, header).value().size();
}

TEST_P(WindowDatabase, TheFirstStartMakesTheDatabaseAndCombo1ShowsTheStoredMode) {
    EXPECT_EQ(control<QComboBox>("Combo1")->currentText(), QStringLiteral("MPH"));
    EXPECT_EQ(db().count("Radar"), 1);
    if (GetParam() == Engine::SQLite) {
        EXPECT_TRUE(std::filesystem::exists(db().data_dir().toStdString() + "/quarvo.db"));
    }

    db().execute(QStringLiteral("UPDATE \"Radar\" SET \"Radar_Mode\" = 'KPH'"));
    auto second = open_window(db());
    EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(),
              QStringLiteral("KPH"));
    EXPECT_TRUE(op_.messages.empty());
}

TEST_P(WindowDatabase, StoresWhatTheHeadlessImportStores) {
    const std::string dump = simulated_dump(400);
    reload_and_complete(dump);
    control<QPushButton>("Command2")->click();

    const std::size_t expected = records_read(dump);
    ASSERT_EQ(op_.messages, std::vector<std::string>{std::to_string(expected) + " records added"});
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Veh_Data"), static_cast<long>(expected));
    EXPECT_EQ(db().count("Summary"), 1);
    // The summary went through Data1's bound labels.
    EXPECT_EQ(control<QLabel>("aTotal_Vehicles")->text().toStdString(), std::to_string(expected));
    EXPECT_EQ(control<QLabel>("aBatch_Number")->text(), QStringLiteral("060901-A"));

    // The same file through the headless command, on a database of its own.
    TestDatabase headless(GetParam());
    const std::filesystem::path file = window_->survey_log_path();
    QStringList arguments = {"import",      QString::fromStdString(file.string()),
                             "--location",  "Main St, \"north\" end",
                             "--direction", "North",
                             "--zone",      "School",
                             "--data-dir",  headless.data_dir()};
    if (!headless.url().isEmpty()) arguments << "--database" << headless.url();
    auto run = testing_support::run_quarvo(arguments);
    ASSERT_EQ(run.status, 0) << run.err;

    for (
        const char* select :
        {R"(SELECT * FROM "Header")", R"(SELECT * FROM "Summary")",
         R"(SELECT "Batch_Number", "Offset", "Veh_Direction", "Speed", "Time", "Date" FROM "Veh_Data" ORDER BY "Offset", "Speed")",
         R"(SELECT "Radar_Mode" FROM "Radar")"})
        EXPECT_EQ(db().rows(QString::fromLatin1(select)),
                  headless.rows(QString::fromLatin1(select)))
            << select;
}

TEST_P(WindowDatabase, KeepsTheReloadedCaptureAsTheSurveysRawDump) {
    // CR LF and bytes above 127 beside the records, as a noisy line leaves them.
    const std::string dump = simulated_dump(200) + "\r\nEND \xe9\xff\x80\r\n";
    reload_and_complete(dump);
    control<QPushButton>("Command2")->click();
    ASSERT_EQ(db().count("Header"), 1);
    const std::string capture = window_->capture_buffer();
    ASSERT_NE(capture, dump) << "the reload finished it";
    std::string stored;
    auto read = read_survey_dump(db().location(), "060901-A", [&](std::string_view piece) {
        stored += piece;
        return true;
    });
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, DumpRead::Written);
    EXPECT_EQ(stored, capture);
    EXPECT_EQ(db().value(QStringLiteral("SELECT \"Characters\" FROM \"Survey_Dumps\"")),
              std::to_string(capture.size()));
}

TEST_P(WindowDatabase, RefusalsStoreNothingAndTheDuplicateComesSecond) {
    const std::string dump = simulated_dump(60);
    reload_and_complete(dump);
    control<QLineEdit>("Input_Location")->clear();
    control<QPushButton>("Command2")->click();
    EXPECT_EQ(op_.messages, std::vector<std::string>{"You must input a valid location!"});
    EXPECT_TRUE(op_.pointers.empty()) << "the checks come before the hourglass";
    EXPECT_EQ(db().count("Header"), 0);

    control<QLineEdit>("Input_Location")->setText(QStringLiteral(" "));
    control<QPushButton>("Command2")->click();
    control<QPushButton>("Command2")->click();
    ASSERT_EQ(op_.messages.size(), 3u);
    EXPECT_EQ(op_.messages[2], duplicate_batch_message);
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Summary"), 1);

    // Another trailer letter, chosen from the list, makes a new batch number; the same download
    // stored under it would count twice, so the operator is asked first, and No stores nothing.
    control<QComboBox>("Trailer_code")->setCurrentIndex(1);
    window_->compose_batch_number();
    op_.answers = {false};
    control<QPushButton>("Command2")->click();
    EXPECT_EQ(op_.questions,
              std::vector<std::string>{"This download is already stored as batch 060901-A. "
                                       "Store it again as 060901-B?"});
    EXPECT_EQ(op_.messages.size(), 3u) << "No is answer enough";
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(op_.pointers.back(), Pointer::Default);
    op_.answers = {true};
    control<QPushButton>("Command2")->click();
    EXPECT_EQ(op_.questions.size(), 2u);
    ASSERT_EQ(op_.messages.size(), 4u);
    EXPECT_EQ(op_.messages[3], op_.messages[1]);
    EXPECT_EQ(db().count("Header"), 2);
    EXPECT_EQ(db().value(QStringLiteral("SELECT \"Location\" FROM \"Header\" WHERE "
                                        "\"Batch_Number\" = '060901-B'")),
              std::optional<std::string>(" "));
}

TEST_P(WindowDatabase, APostedSpeedThatIsNotANumberIsRefusedAndNothingIsStored) {
    reload_and_complete(simulated_dump(60));
    // Typed over the one read from the dump: a slip of the finger.
    control<QLineEdit>("Input_Posted_Speed")->setText(QStringLiteral("3S"));
    control<QPushButton>("Command2")->click();
    EXPECT_EQ(op_.messages, std::vector<std::string>{"The posted speed limit \"3S\" is not a "
                                                     "number. Correct it and try again."});
    EXPECT_TRUE(op_.pointers.empty()) << "the checks come before the hourglass";
    EXPECT_EQ(db().count("Header"), 0);
    EXPECT_EQ(db().count("Veh_Data"), 0);

    control<QLineEdit>("Input_Posted_Speed")->setText(QStringLiteral("35"));
    control<QPushButton>("Command2")->click();
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().value(QStringLiteral("SELECT \"Violation_Alert\" FROM \"Header\"")),
              std::optional<std::string>("35"));
}

QUARVO_ON_EACH_ENGINE(WindowDatabase);

// Each label is "a" and its field, but for the two the window spells its own way, and every field
// of Summary has its label, in the order of the table.
TEST(SummaryLabels, PairWithTheSummaryFieldsInOrder) {
    ASSERT_EQ(summary_labels.size(), summary_fields.size());
    for (std::size_t i = 0; i < summary_fields.size(); ++i) {
        SCOPED_TRACE(summary_fields[i]);
        EXPECT_EQ(std::string(summary_labels[i].field), summary_fields[i]);
        std::string field = summary_labels[i].field;
        if (field == "Averge_Over") field = "Average_Over";
        if (field == "Total_Unknown") field = "Total_question";
        EXPECT_EQ(std::string(summary_labels[i].label), "a" + field);
    }
}

class WindowWithoutDatabase : public testing::WindowTest {};

TEST_F(WindowWithoutDatabase, ADatabaseLackingATableIsToldAtLoadAndTheWindowGoesOn) {
    {
        auto location = database_location(options.data_dir).value();
        auto connection = Connection::open(location, true).value();
        ASSERT_TRUE(
            connection.execute(QStringLiteral("CREATE TABLE \"Radar\" (\"Radar_Mode\" TEXT)")));
    }
    window->load();
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].find("\"Header\""), std::string::npos) << op.messages[0];
    EXPECT_NE(op.messages[0].find("\"Veh_Data\""), std::string::npos) << op.messages[0];

    reload(testing::fixture_dump());
    control<QLineEdit>("Input_Location")->setText(QStringLiteral("Here"));
    control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("East"));
    control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("Church"));
    control<QPushButton>("Command2")->click();
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_NE(op.messages[1].find("Header"), std::string::npos) << op.messages[1];
    EXPECT_EQ(op.pointers.back(), Pointer::Default) << "the pointer comes back after a failure";
    EXPECT_TRUE(shown("FinishPanel"));
}

TEST_F(WindowWithoutDatabase, AnAddressWithAPasswordIsRefusedWithoutShowingIt) {
    options.database_url = QStringLiteral("postgresql://quarvo:s3cret@127.0.0.1:1/quarvo");
    window = std::make_unique<Download>(options, op);
    window->load();
    reload(testing::fixture_dump());
    control<QPushButton>("Command2")->click();
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[0], op.messages[1]);
    EXPECT_EQ(op.messages[0].find("s3cret"), std::string::npos) << op.messages[0];
}

}  // namespace
}  // namespace quarvo

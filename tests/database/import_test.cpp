#include "database/survey_import.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/data_source.h"
#include "database/engine_handles.h"
#include "dump/records.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;
using testing_support::survey_dump;
using testing_support::TestDatabase;
using Row = TestDatabase::Row;

// The records of the worked example, each read; "+++*" ends the stream after them.
const std::string three_records = "5,+,31,20,-,44,38,+,29,+++*";

// `count` records, 10 seconds apart, all approaching at 35.
std::string many_records(int count) {
    std::string stream;
    for (int i = 0; i < count; ++i) stream += std::to_string(i * 10) + ",+,35,";
    return stream + "+++*";
}

class Import : public EngineTest {
  protected:
    ImportOutcome import(const SurveyHeader& header, const std::string& dump) {
        return import_survey(header, dump, db().location(), op);
    }
    ImportOutcome import(const std::string& dump) {
        return import(testing_support::completed_header(dump), dump);
    }

    RecordingOperator op;
};

struct ValidationCase {
    const char* name;
    std::string SurveyHeader::*emptied;
    std::string SurveyHeader::*also_emptied;
    const char* message;
};

TEST(ImportValidation, TheFirstEmptyFieldStopsTheImportBeforeAnythingElse) {
    const ValidationCase cases[] = {
        {"location", &SurveyHeader::Input_Location, nullptr, "You must input a valid location!"},
        {"direction", &SurveyHeader::Input_Direction, nullptr,
         "You must select the direction of traffic in the survey!"},
        {"zone", &SurveyHeader::Input_Zone, nullptr, "You must select the survey zone!"},
        {"posted speed", &SurveyHeader::Input_Posted_Speed, nullptr,
         "You must input the posted speed limit of the survey!"},
        {"location and zone", &SurveyHeader::Input_Zone, &SurveyHeader::Input_Location,
         "You must input a valid location!"},
        {"direction and posted speed", &SurveyHeader::Input_Posted_Speed,
         &SurveyHeader::Input_Direction, "You must select the direction of traffic in the survey!"},
    };
    // No database at all: the checks must not reach for one.
    QTemporaryDir nowhere;
    const auto location = database_location(nowhere.path() + "/none").value();
    const std::string dump = survey_dump(three_records);
    for (const ValidationCase& c : cases) {
        SurveyHeader header = testing_support::completed_header(dump);
        header.*c.emptied = "";
        if (c.also_emptied) header.*c.also_emptied = "";
        RecordingOperator op;
        const ImportOutcome outcome = import_survey(header, dump, location, op);
        EXPECT_EQ(outcome.status, ImportStatus::Refused) << c.name;
        EXPECT_EQ(op.told, std::vector<std::string>{c.message}) << c.name;
        EXPECT_TRUE(op.pointers.empty()) << c.name;
    }
}

TEST(ImportValidation, APostedSpeedThatIsNotANumberIsRefusedAfterTheEmptinessChecks) {
    struct Case {
        const char* name;
        std::string location;
        std::string posted;
        std::string message;
    };
    const Case cases[] = {
        {"a letter after the digit", "Elm Rd", "3S",
         "The posted speed limit \"3S\" is not a number. Correct it and try again."},
        {"letters", "Elm Rd", "abc",
         "The posted speed limit \"abc\" is not a number. Correct it and try again."},
        {"a blank", "Elm Rd", " ",
         "The posted speed limit \" \" is not a number. Correct it and try again."},
        {"an empty location first", "", "abc", "You must input a valid location!"},
    };
    QTemporaryDir nowhere;
    const auto location = database_location(nowhere.path() + "/none").value();
    const std::string dump = survey_dump(three_records);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyHeader header = testing_support::completed_header(dump);
        header.Input_Location = c.location;
        header.Input_Posted_Speed = c.posted;
        RecordingOperator op;
        EXPECT_EQ(import_survey(header, dump, location, op).status, ImportStatus::Refused);
        EXPECT_EQ(op.told, std::vector<std::string>{c.message});
        EXPECT_TRUE(op.pointers.empty());
        EXPECT_FALSE(QFileInfo::exists(nowhere.path() + "/none")) << "nothing is made or stored";
    }
}

TEST_P(Import, StoresTheHeaderTheRadarModeAndOneVehicleRowPerRecord) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    SurveyHeader header = testing_support::completed_header(dump);
    header.Combo1 = "KPH";
    header.Input_Location = " ";  // a blank is not empty

    const ImportOutcome outcome = import(header, dump);
    EXPECT_EQ(outcome.status, ImportStatus::Stored);
    EXPECT_EQ(outcome.records, 3u);
    EXPECT_EQ(op.told, std::vector<std::string>{"3 records added"});
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));

    EXPECT_EQ(db.rows("SELECT \"Batch_Number\", \"Location_Code\", \"Location\", \"Date\", "
                      "\"Time\", \"Violation_Alert\", \"Blank_Speed\", \"Alarm_Speed\", "
                      "\"Radar_Mode\", \"Direction\", \"Zone\" FROM \"Header\""),
              (std::vector<Row>{{"060901-A", "12345", " ", "06/09/2001", "08:30", "035", "040",
                                 "045", "KPH", "North", "School"}}));
    EXPECT_EQ(db.rows("SELECT \"Radar_Mode\" FROM \"Radar\""), std::vector<Row>{{"KPH"}});
    EXPECT_EQ(db.rows("SELECT \"Batch_Number\", \"Offset\", \"Veh_Direction\", \"Speed\", "
                      "\"Time\", \"Date\" FROM \"Veh_Data\" ORDER BY \"Offset\""),
              (std::vector<Row>{{"060901-A", "5", "+", "31", "08:30 AM", "06/09/01"},
                                {"060901-A", "20", "-", "44", "08:30 AM", "06/09/01"},
                                {"060901-A", "38", "+", "29", "08:30 AM", "06/09/01"}}));
}

TEST_P(Import, StoresEveryRecordOfASimulatorDumpInStreamOrder) {
    TestDatabase& db = prepared();
    sign::DumpOptions options;
    options.seed = 7;
    options.records = 1234;
    std::string dump = sign::generate_dump(options).value().text;
    mark_capture_end(dump);
    const SurveyHeader header = testing_support::completed_header(dump, "C");
    const auto expected = extract_vehicle_records(dump, header).value();
    ASSERT_GT(expected.size(), 1200u);

    const ImportOutcome outcome = import(header, dump);
    ASSERT_EQ(outcome.status, ImportStatus::Stored) << testing::PrintToString(op.told);
    EXPECT_EQ(op.told, std::vector<std::string>{records_added_message(expected.size())});
    const auto rows = db.rows(
        QStringLiteral(
            "SELECT \"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", \"Date\" FROM \"Veh_Data\" "
            "WHERE \"Batch_Number\" = '%1' ORDER BY \"Offset\"")
            .arg(QString::fromStdString(header.Input_Batch_Number)));
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const VehicleRecord& r = expected[i];
        ASSERT_EQ(rows[i], (Row{r.Offset, r.Veh_Direction, r.Speed, r.Time, r.Date})) << i;
    }
}

TEST_P(Import, NumbersAreStoredAsTheNumbersTheirTextsRead) {
    TestDatabase& db = prepared();
    // An empty speed is a vehicle without a measured speed; 035, 27.5 and " 41" are numbers.
    // The largest 64-bit whole number, and one with many leading zeros, are kept exactly.
    const ImportOutcome outcome =
        import(survey_dump("7,+,,8,-,035,9,?,27.5,10,+, 41,11,+,9223372036854775807,12,-,"
                           "000000000000000000000042,+++*"));
    ASSERT_EQ(outcome.status, ImportStatus::Stored) << testing::PrintToString(op.told);
    EXPECT_EQ(db.rows("SELECT \"Offset\", \"Speed\" FROM \"Veh_Data\" ORDER BY \"Offset\""),
              (std::vector<Row>{{"7", std::nullopt},
                                {"8", "35"},
                                {"9", "27.5"},
                                {"10", "41"},
                                {"11", "9223372036854775807"},
                                {"12", "42"}}));
}

TEST_P(Import, AStreamWithoutCompleteRecordsStoresTheHeaderAndCountsNothing) {
    TestDatabase& db = prepared();
    const ImportOutcome outcome = import(survey_dump("5,+,+++*"));
    EXPECT_EQ(outcome.status, ImportStatus::Stored);
    EXPECT_EQ(op.told, std::vector<std::string>{"0 records added"});
    EXPECT_EQ(db.count("Header"), 1);
    EXPECT_EQ(db.count("Veh_Data"), 0);
}

TEST_P(Import, ABatchNumberAlreadyStoredIsRefusedExactlyAsSpelled) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    ASSERT_EQ(import(dump).status, ImportStatus::Stored);
    db.execute("UPDATE \"Radar\" SET \"Radar_Mode\" = 'KPH'");

    op = {};
    EXPECT_EQ(import(dump).status, ImportStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{duplicate_batch_message});
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));
    EXPECT_EQ(db.count("Header"), 1);
    EXPECT_EQ(db.count("Veh_Data"), 3);
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "KPH");  // nothing written

    // Another trailer letter, or the same one in lower case, is another batch.
    for (const char* trailer : {"B", "a"}) {
        op = {};
        op.store_again = true;  // the same dump, under another batch number on purpose
        EXPECT_EQ(import(testing_support::completed_header(dump, trailer), dump).status,
                  ImportStatus::Stored)
            << trailer;
    }
    EXPECT_EQ(db.count("Header"), 3);
    EXPECT_EQ(db.count("Veh_Data"), 9);
}

TEST_P(Import, TheRadarModeGoesToTheRowStoredFirstAndIsReadFromIt) {
    TestDatabase& db = prepared();
    db.execute("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES ('second row')");
    DataSource Data7(db.location(), "Radar");
    std::string shown;
    Data7.bind(
        "Radar_Mode", [&](const std::string& text) { shown = text; }, [&] { return shown; });
    const std::string dump = survey_dump(three_records);
    // PostgreSQL moves an updated row behind the others: each import must still find the same
    // row, and the window must show it.
    const char* modes[] = {"KPH", "MPH", "KPH", "MPH"};
    op.store_again = true;  // one dump, stored under four batch numbers
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(modes[i]);
        SurveyHeader header =
            testing_support::completed_header(dump, std::string(1, static_cast<char>('A' + i)));
        header.Combo1 = modes[i];
        ASSERT_EQ(import(header, dump).status, ImportStatus::Stored);
        ASSERT_TRUE(Data7.open().ok());
        EXPECT_EQ(shown, modes[i]);
        auto modes_stored = db.rows("SELECT \"Radar_Mode\" FROM \"Radar\"");
        std::sort(modes_stored.begin(), modes_stored.end());
        EXPECT_EQ(modes_stored, (std::vector<Row>{{modes[i]}, {"second row"}}));
    }
}

TEST_P(Import, AStartThatIsNoDateKeepsTheHeaderAndStoresNoVehicle) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    SurveyHeader header = testing_support::completed_header(dump);
    header.Input_Batch_Date = "06/31/2001";
    header.Combo1 = "KPH";
    EXPECT_EQ(import(header, dump).status, ImportStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{"The survey data has a NON-date element"});
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow}));
    EXPECT_EQ(db.count("Header"), 1);
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "KPH");
    EXPECT_EQ(db.count("Veh_Data"), 0);

    // Corrected, the same batch number is now taken.
    op = {};
    header.Input_Batch_Date = "06/09/2001";
    EXPECT_EQ(import(header, dump).status, ImportStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{duplicate_batch_message});
}

struct DataRefusalCase {
    const char* name;
    std::string stream;
    std::string message;  // before the sentence about the stored header
};

TEST_P(Import, SurveyDataThatCannotBeReadStoresNoVehicleOfTheImport) {
    const std::string header_kept =
        " The header of batch 060901-A was stored, but none of its vehicle records; choose "
        "another trailer letter to import the survey again.";
    std::string bad_speed = many_records(250);
    // Record 230 comes after two groups of rows were already sent to the engine.
    bad_speed.replace(bad_speed.find("2290,+,35,"), 10, "2290,+,4x,");
    std::string huge_speed = many_records(250);
    huge_speed.replace(huge_speed.find("2290,+,35,"), 10, "2290,+," + std::string(400, '9') + ",");
    const DataRefusalCase cases[] = {
        {"speed", bad_speed, "Vehicle record 230 has a speed that is not a number: \"4x\"."},
        // Infinite as a double: SQLite would store infinity and PostgreSQL all 400 digits.
        {"400-digit speed", huge_speed,
         "Vehicle record 230 has a speed too large to be stored: \"" + std::string(30, '9') +
             "...\" (400 characters)."},
        // A whole number beyond 64 bits, which SQLite would keep only approximately.
        {"20-digit speed", "5,+,31,20,-,9223372036854775808,38,+,29,+++*",
         "Vehicle record 2 has a speed too large to be stored: \"9223372036854775808\"."},
        {"20-digit decimal speed", "5,+,31,20,-,-99999999999999999999.5,38,+,29,+++*",
         "Vehicle record 2 has a speed too large to be stored: \"-99999999999999999999.5\"."},
        {"no end", "5,+,31,20,-,44,",
         "The survey data has no end of records after the header. Download the survey again, "
         "or correct the saved file."},
        {"offset", "5,+,31,2O,-,44,38,+,29,+++*",
         "Vehicle record 2 has a time offset that is not a number: \"2O\". Download the survey "
         "again, or correct the saved file."},
    };
    for (const DataRefusalCase& c : cases) {
        TestDatabase db(GetParam());
        const bool ready = prepare_database(db.location()).ok();
        EXPECT_TRUE(ready);
        if (!ready) continue;
        RecordingOperator case_op;
        const std::string dump = survey_dump(c.stream);
        const ImportOutcome outcome =
            import_survey(testing_support::completed_header(dump), dump, db.location(), case_op);
        EXPECT_EQ(outcome.status, ImportStatus::Refused) << c.name;
        EXPECT_EQ(case_op.told, std::vector<std::string>{c.message + header_kept}) << c.name;
        EXPECT_EQ(case_op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}))
            << c.name;
        EXPECT_EQ(db.count("Header"), 1) << c.name;
        EXPECT_EQ(db.count("Veh_Data"), 0) << c.name;
    }
}

TEST_P(Import, ATextTheDatabaseCannotHoldIsRefusedBeforeAnyRow) {
    using namespace std::string_literals;
    std::string late_speed = many_records(250);
    late_speed.replace(late_speed.find("2290,+,35,"), 10,
                       "2290,+,3\0"s
                       "5,");
    struct Case {
        const char* name;
        std::string stream;
        std::string SurveyHeader::*field;  // given a NUL byte when set
        std::string message;
    };
    const std::string again = " Download the survey again, or correct the saved file.";
    const Case cases[] = {
        {"location", three_records, &SurveyHeader::Input_Location,
         "The survey's location holds a character that the database cannot store (a NUL byte). "
         "Correct it in the header and try again."},
        {"location code", three_records, &SurveyHeader::Input_Location_Code,
         "The survey's location code holds a character that the database cannot store (a NUL "
         "byte). Correct it in the header and try again."},
        {"direction",
         "5,+,31,20,\0"s
         "-,44,38,+,29,+++*",
         nullptr,
         "Vehicle record 2 holds a character that the database cannot store (a NUL byte) in its "
         "direction." +
             again},
        {"speed after two groups of rows", late_speed, nullptr,
         "Vehicle record 230 holds a character that the database cannot store (a NUL byte) in "
         "its speed." +
             again},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(GetParam());
        ASSERT_TRUE(prepare_database(db.location()).ok());
        const std::string dump = survey_dump(c.stream);
        SurveyHeader header = testing_support::completed_header(dump);
        header.Combo1 = "KPH";
        if (c.field) (header.*c.field).insert(1, 1, '\0');
        op = {};
        EXPECT_EQ(import_survey(header, dump, db.location(), op).status, ImportStatus::Refused);
        EXPECT_EQ(op.told,
                  std::vector<std::string>{c.message + " Nothing of this survey was stored."});
        EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));
        EXPECT_EQ(db.count("Header"), 0);
        EXPECT_EQ(db.count("Veh_Data"), 0);
        EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "MPH");
    }
}

TEST_P(Import, TheLastStepIsStoredWithTheSurveyAndTellsAfterTheCount) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    const ImportStep step = [&](Connection& connection, Operator& later) {
        // The step sees the import's rows before they are committed.
        auto rows = open_dynaset(connection, "SELECT count(*) AS \"n\" FROM \"Veh_Data\"");
        EXPECT_TRUE(rows.ok());
        later.tell("step saw " + rows->Fields("n").Value.value_or("?") + " rows");
        later.set_pointer(Pointer::Default);
        EXPECT_TRUE(rows->Close().ok());
        return connection.execute("INSERT INTO \"Summary\" (\"Batch_Number\") VALUES ('x')");
    };
    EXPECT_EQ(import_survey(testing_support::completed_header(dump), dump, db.location(), op, step)
                  .status,
              ImportStatus::Stored);
    EXPECT_EQ(op.told, (std::vector<std::string>{"3 records added", "step saw 3 rows"}));
    EXPECT_EQ(op.pointers,
              (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default, Pointer::Default}));
    EXPECT_EQ(db.count("Summary"), 1);
}

TEST_P(Import, ALastStepThatFailsLeavesNothingOfTheImport) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    SurveyHeader header = testing_support::completed_header(dump);
    header.Combo1 = "KPH";
    const ImportStep step = [&](Connection& connection, Operator& later) {
        later.tell("never told");
        return connection.execute("INSERT INTO \"No_Such_Table\" VALUES (1)");
    };
    EXPECT_EQ(import_survey(header, dump, db.location(), op, step).status, ImportStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0].rfind("The survey database " + db.location().describe() + " lacks ", 0),
              0u)
        << op.told[0];
    EXPECT_TRUE(op.told[0].ends_with(" Nothing of this survey was stored.")) << op.told[0];
    EXPECT_EQ(db.count("Header"), 0);
    EXPECT_EQ(db.count("Veh_Data"), 0);
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "MPH");

    // Nothing uses up the batch number: the same survey imports with the same letter.
    op = {};
    EXPECT_EQ(import_survey(header, dump, db.location(), op).status, ImportStatus::Stored);
}

TEST_P(Import, AHeaderStoredByAnotherImportMeanwhileIsADuplicate) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    const SurveyHeader header = testing_support::completed_header(dump);
    Connection first = db.connect();
    Connection second = db.connect();
    // Both have found the batch number new; the unique index lets only one of them store it.
    ASSERT_FALSE(*batch_is_stored(first, "060901-A"));
    ASSERT_FALSE(*batch_is_stored(second, "060901-A"));
    EXPECT_EQ(store_header(first, header, "060901-A").value(), HeaderStore::Stored);
    EXPECT_EQ(store_header(second, header, "060901-A").value(), HeaderStore::Duplicate);
    EXPECT_EQ(db.count("Header"), 1);
}

TEST_P(Import, ABatchAnotherProgramStoresWhileTheImportWaitsIsADuplicate) {
    TestDatabase& db = prepared();
    const std::string dump = survey_dump(three_records);
    // A program that writes without the import's lock: the import waits for it either on
    // SQLite's write lock or on PostgreSQL's unique index, and must then see the batch taken.
    Connection other = db.connect();
    ASSERT_TRUE(other.execute("BEGIN").ok());
    ASSERT_TRUE(
        other.execute("INSERT INTO \"Header\" (\"Batch_Number\") VALUES ('060901-A')").ok());
    ImportOutcome outcome;
    std::thread importing([&] {
        SurveyHeader header = testing_support::completed_header(dump);
        header.Combo1 = "KPH";
        outcome = import_survey(header, dump, db.location(), op);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(other.execute("COMMIT").ok());
    importing.join();
    EXPECT_EQ(outcome.status, ImportStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{duplicate_batch_message});
    EXPECT_EQ(db.count("Header"), 1);
    EXPECT_EQ(db.count("Veh_Data"), 0);
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "MPH");
}

TEST_P(Import, AnEngineFailureWhileWritingTheVehiclesLeavesNothingOfTheImport) {
    TestDatabase& db = prepared();
    // The engine itself fails in the middle: SQLite refuses the row, PostgreSQL drops the
    // connection, as a server does that is shut down.
    if (GetParam() == Engine::SQLite) {
        db.execute(
            "CREATE TRIGGER \"failing\" BEFORE INSERT ON \"Veh_Data\" "
            "WHEN NEW.\"Offset\" = 1500 BEGIN SELECT RAISE(ABORT, 'controller fault'); END");
    } else {
        db.execute(
            "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.\"Offset\" = 1500 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
            "END IF; RETURN NEW; END $$");
        db.execute(
            "CREATE TRIGGER failing BEFORE INSERT ON \"Veh_Data\" "
            "FOR EACH ROW EXECUTE FUNCTION failing()");
    }
    const ImportOutcome outcome = import(survey_dump(many_records(250)));
    EXPECT_EQ(outcome.status, ImportStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    const std::string expected_start =
        GetParam() == Engine::SQLite
            ? "The survey database " + db.location().describe() +
                  " refused to store the data (controller fault)."
            : "The connection to the survey database " + db.location().describe() + " was lost";
    EXPECT_EQ(op.told[0].rfind(expected_start, 0), 0u) << op.told[0];
    EXPECT_TRUE(op.told[0].ends_with(" Nothing of this survey was stored.")) << op.told[0];
    EXPECT_EQ(op.pointers.back(), Pointer::Default);
    EXPECT_EQ(db.count("Header"), 0);
    EXPECT_EQ(db.count("Veh_Data"), 0);
    EXPECT_EQ(db.value("SELECT \"Radar_Mode\" FROM \"Radar\""), "MPH");

    // The same dump imports, with the same letter, once the engine works again.
    db.execute(GetParam() == Engine::SQLite ? "DROP TRIGGER \"failing\""
                                            : "DROP TRIGGER failing ON \"Veh_Data\"");
    op = {};
    EXPECT_EQ(import(survey_dump(many_records(250))).status, ImportStatus::Stored)
        << testing::PrintToString(op.told);
    EXPECT_EQ(db.count("Veh_Data"), 250);
}

QUARVO_ON_EACH_ENGINE(Import);

TEST(ImportFailure, AServerThatCannotBeReachedStoresNothing) {
    QTemporaryDir dir;
    // Port 1 on the loopback address: nothing listens there.
    const auto location =
        database_location(dir.path(), "postgresql://quarvo@127.0.0.1:1/quarvo").value();
    const std::string dump = survey_dump(three_records);
    RecordingOperator op;
    EXPECT_EQ(import_survey(testing_support::completed_header(dump), dump, location, op).status,
              ImportStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0].rfind("The survey database postgresql://quarvo@127.0.0.1:1/quarvo "
                               "cannot be opened (",
                               0),
              0u)
        << op.told[0];
    EXPECT_NE(op.told[0].find("Nothing of this survey was stored."), std::string::npos);
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default}));
}

class SqliteFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(Engine::SQLite);
        ASSERT_TRUE(prepare_database(database_->location()).ok());
    }
    ImportOutcome import(const DatabaseLocation& location, const std::string& stream) {
        const std::string dump = survey_dump(stream);
        return import_survey(testing_support::completed_header(dump), dump, location, op);
    }
    std::unique_ptr<TestDatabase> database_;
    RecordingOperator op;
};

TEST_F(SqliteFailure, AFileLockedByAnotherProgramStoresNothing) {
    DatabaseLocation location = database_->location();
    location.busy_timeout_ms = 200;
    Connection other = database_->connect();
    ASSERT_TRUE(other.execute("BEGIN IMMEDIATE").ok());  // holds the write lock

    EXPECT_EQ(import(location, three_records).status, ImportStatus::Failed);
    EXPECT_EQ(op.told, std::vector<std::string>{
                           "The survey database " + location.describe() +
                           " is in use by another program. Wait until it has finished and try "
                           "again. Nothing of this survey was stored."});
    EXPECT_EQ(op.pointers.back(), Pointer::Default);
    ASSERT_TRUE(other.execute("ROLLBACK").ok());
    EXPECT_EQ(database_->count("Header"), 0);

    op = {};
    EXPECT_EQ(import(location, three_records).status, ImportStatus::Stored);
}

// The engine's failures, made real with POSIX permissions, user ids and file size limits.
#ifndef _WIN32
// Makes the database read-only for this process: the file and its folder lose their write
// permission, and a process running as root, which would ignore that, acts as nobody meanwhile.
class ReadOnly {
  public:
    explicit ReadOnly(const QString& folder) : folder_(folder) {
        for (const QString& path : paths()) QFile::setPermissions(path, read_only(path));
        if (::geteuid() == 0) {
            root_ = true;
            EXPECT_EQ(::setegid(65534), 0);
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    ~ReadOnly() {
        if (root_) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
        for (const QString& path : paths())
            QFile::setPermissions(path, read_only(path) | QFileDevice::WriteOwner);
    }

  private:
    QStringList paths() const { return {folder_, folder_ + "/data", folder_ + "/data/quarvo.db"}; }
    static QFileDevice::Permissions read_only(const QString& path) {
        QFileDevice::Permissions p =
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (QFileInfo(path).isDir())
            p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        return p;
    }
    QString folder_;
    bool root_ = false;
};

TEST_F(SqliteFailure, AReadOnlyFileStoresNothing) {
    {
        ReadOnly read_only(database_->folder());
        EXPECT_EQ(import(database_->location(), three_records).status, ImportStatus::Failed);
    }
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0].rfind("The survey database " + database_->location().describe(), 0), 0u);
    EXPECT_NE(op.told[0].find("read-only"), std::string::npos) << op.told[0];
    EXPECT_NE(op.told[0].find("Nothing of this survey was stored."), std::string::npos);
    EXPECT_EQ(database_->count("Header"), 0);
}

TEST_F(SqliteFailure, AFileThatCannotGrowLeavesNothingOfTheImport) {
    // The kernel refuses to let any file of this process grow past 256 KB: for SQLite that is a
    // disk that has filled up while the vehicles are written.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit tight = before;
    tight.rlim_cur = 256 * 1024;
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const ImportOutcome outcome = import(database_->location(), many_records(20000));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    ::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(outcome.status, ImportStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_NE(op.told[0].find("disk"), std::string::npos) << op.told[0];
    EXPECT_TRUE(op.told[0].ends_with(" Nothing of this survey was stored.")) << op.told[0];
    EXPECT_EQ(database_->count("Header"), 0);
    EXPECT_EQ(database_->count("Veh_Data"), 0);
}
#endif

// SQLite's own count of the memory it holds, while it stores a dump of three megabytes (about
// 14 MB of pages in all): the page cache of the import is sized from the dump, not from the
// transaction, so an import never holds its whole survey's pages (a cache of the transaction held
// 16 MB here).
TEST_F(SqliteFailure, ThePageCacheOfAnImportIsSizedFromTheDump) {
    if (!drivers_share_engines()) GTEST_SKIP() << "the SQLite driver carries its own library";
    sign::DumpOptions options;
    options.seed = 24;
    options.records = 220'000;
    std::string dump = sign::generate_dump(options).value().text;
    mark_capture_end(dump);
    const SurveyHeader header = testing_support::completed_header(dump);
    sqlite3_memory_highwater(1);
    const ImportOutcome outcome = import_survey(header, dump, database_->location(), op);
    const sqlite3_int64 most = sqlite3_memory_highwater(1);
    ASSERT_EQ(outcome.status, ImportStatus::Stored) << testing::PrintToString(op.told);
    ASSERT_GT(most, 0) << "this SQLite counts no memory";
    EXPECT_GT(QFileInfo(database_->location().file).size() +
                  QFileInfo(database_->location().file + "-wal").size(),
              static_cast<qint64>(4 * dump.size()));
    // Beside the cache, SQLite holds the record of the compressed raw dump (two fifths of the
    // dump) while it stores it.
    EXPECT_LT(most, static_cast<sqlite3_int64>(dump.size() + dump.size() / 2))
        << most << " bytes held for a dump of " << dump.size();
}

}  // namespace
}  // namespace quarvo

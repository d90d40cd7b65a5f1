// What a stored survey keeps beside its rows: its raw dump, byte for byte, with how its download
// went, and the corrections of its header; on a real SQLite file and a real PostgreSQL server.

#include "database/survey_dumps.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <string>
#include <vector>

#include "database/catalog.h"
#include "database/direction_names.h"
#include "database/header_corrections.h"
#include "database/schema.h"
#include "database/survey_delete.h"
#include "database/survey_edit.h"
#include "database/survey_import.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::completed_header;
using testing_support::EngineTest;
using testing_support::RecordingOperator;
using testing_support::survey_dump;
using testing_support::TestDatabase;
using Row = TestDatabase::Row;

// Every byte value, CR LF among them, as a dump from a noisy line may hold them.
std::string every_byte(std::size_t times) {
    std::string bytes;
    for (std::size_t t = 0; t < times; ++t)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

std::string expanded(const QByteArray& compressed, std::uint64_t characters) {
    std::string out;
    auto done = expand_dump(compressed, characters, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    EXPECT_TRUE(done.ok()) << done.error();
    return out;
}

TEST(DumpCompression, GivesEveryByteBackAndIsSmallerForASurvey) {
    const std::string survey = survey_dump(std::string(40000, '+') + "+++*");
    for (const std::string& dump : {std::string(), every_byte(1), every_byte(3000), survey}) {
        SCOPED_TRACE(dump.size());
        auto compressed = compress_dump(dump);
        ASSERT_TRUE(compressed.ok()) << compressed.error();
        EXPECT_EQ(expanded(*compressed, dump.size()), dump);
    }
    EXPECT_LT(compress_dump(survey)->size(), static_cast<qsizetype>(survey.size() / 20));
}

TEST(DumpCompression, ARowThatDoesNotHoldItsDumpIsToldNotGivenBack) {
    const std::string dump = every_byte(200);
    const QByteArray compressed = compress_dump(dump).value();
    QByteArray garbled = compressed;
    garbled[garbled.size() / 2] = static_cast<char>(garbled[garbled.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        QByteArray stored;
        std::uint64_t characters;
    };
    const Case cases[] = {
        {"cut short", compressed.left(compressed.size() / 2), dump.size()},
        {"garbled", garbled, dump.size()},
        {"not zlib", QByteArray("plain text, never compressed"), 28},
        {"more than its count", compressed, dump.size() - 1},
        {"less than its count", compressed, dump.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = expand_dump(c.stored, c.characters, [](std::string_view) { return true; });
        EXPECT_FALSE(done.ok());
    }
}

class SurveyDumps : public EngineTest {
  protected:
    // The batch's dump as `quarvo dump` reads it back; "" with the outcome when it has none.
    std::pair<DumpRead, std::string> read_back(const std::string& batch) {
        std::string out;
        auto read = read_survey_dump(db().location(), batch, [&](std::string_view piece) {
            out += piece;
            return true;
        });
        EXPECT_TRUE(read.ok()) << (read ? "" : read.error().message);
        return {read ? *read : DumpRead::NoDump, out};
    }

    std::vector<Row> dump_rows() {
        return db().rows(
            "SELECT \"Batch_Number\", \"Characters\", \"Received_At\", \"Source\", \"Early_End\" "
            "FROM \"Survey_Dumps\" ORDER BY \"Batch_Number\"");
    }

    RecordingOperator op;
};

TEST_P(SurveyDumps, TheImportKeepsTheCaptureWithWhereAndWhenAndHowItEnded) {
    prepared();
    // Bytes above 127 and CR LF in the capture, beside the records.
    const std::string capture =
        survey_dump("5,+,31,20,-,44,38,+,29,+++*") + "\r\nEND \xe9\xff\x80\r\n";
    const CaptureOrigin origins[] = {
        {"/dev/ttyUSB0", "2026-12-25T14:03:07Z", EarlyEnd::LineLost},
        {"/home/elm/quarvo/radar.log", "2026-12-26T08:00:00Z", EarlyEnd::None},
        {"/dev/ttyS1", "2026-12-27T09:30:00Z", EarlyEnd::ProcessedWhileSending},
    };
    const char* trailers[] = {"A", "B", "C"};
    op.store_again = true;  // one capture, as three downloads that ended each its own way
    for (int i = 0; i < 3; ++i) {
        const ImportOutcome outcome = import_survey(completed_header(capture, trailers[i]), capture,
                                                    db().location(), op, {}, origins[i]);
        ASSERT_EQ(outcome.status, ImportStatus::Stored);
    }
    const std::string size = std::to_string(capture.size());
    EXPECT_EQ(
        dump_rows(),
        (std::vector<Row>{
            {"060901-A", size, "2026-12-25T14:03:07Z", "/dev/ttyUSB0", "line lost"},
            {"060901-B", size, "2026-12-26T08:00:00Z", "/home/elm/quarvo/radar.log", std::nullopt},
            {"060901-C", size, "2026-12-27T09:30:00Z", "/dev/ttyS1",
             "processed while the sign was sending"}}));
    for (const char* batch : {"060901-A", "060901-B", "060901-C"})
        EXPECT_EQ(read_back(batch), std::pair(DumpRead::Written, capture)) << batch;

    Connection connection = db().connect();
    auto facts = download_facts(connection, "060901-A");
    ASSERT_TRUE(facts.ok());
    ASSERT_TRUE(facts->has_value());
    EXPECT_TRUE((*facts)->ended_early());
    EXPECT_EQ((*facts)->early_end, "line lost");
    EXPECT_EQ((*facts)->characters, capture.size());
}

TEST_P(SurveyDumps, AnOriginWithoutATimeWasReceivedAtTheImport) {
    prepared();
    const std::string capture = survey_dump("5,+,31,+++*");
    ASSERT_EQ(import_survey(completed_header(capture), capture, db().location(), op).status,
              ImportStatus::Stored);
    const auto rows = dump_rows();
    ASSERT_EQ(rows.size(), 1u);
    const std::string at = rows[0][2].value_or("");
    EXPECT_EQ(at.size(), 20u) << at;
    EXPECT_EQ(at.substr(0, 2), "20") << at;
    EXPECT_EQ(at.back(), 'Z') << at;
    EXPECT_EQ(rows[0][3], std::nullopt);
}

TEST_P(SurveyDumps, ASurveyStoppedAfterItsHeaderKeepsItsDumpAndARefusedOneKeepsNothing) {
    prepared();
    // An offset that is no number: the Header step is stored, and the dump with it.
    const std::string unreadable = survey_dump("5,+,31,2O,-,44,38,+,29,+++*");
    EXPECT_EQ(import_survey(completed_header(unreadable), unreadable, db().location(), op).status,
              ImportStatus::Refused);
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(read_back("060901-A"), std::pair(DumpRead::Written, unreadable));
    // A duplicate stores nothing, its dump neither.
    const std::string other = survey_dump("5,+,31,+++*");
    EXPECT_EQ(import_survey(completed_header(other), other, db().location(), op).status,
              ImportStatus::Refused);
    EXPECT_EQ(read_back("060901-A"), std::pair(DumpRead::Written, unreadable));
    EXPECT_EQ(db().count("Survey_Dumps"), 1);
    EXPECT_EQ(read_back("060901-Z").first, DumpRead::NotStored);
}

TEST_P(SurveyDumps, DeletingASurveyRemovesItsDumpAndCorrectionsOnly) {
    prepared();
    const std::string capture = survey_dump("5,+,31,20,-,44,+++*");
    op.store_again = true;  // one capture under two batch numbers that differ in case
    for (const char* trailer : {"A", "a"})
        ASSERT_EQ(
            import_survey(completed_header(capture, trailer), capture, db().location(), op).status,
            ImportStatus::Stored);
    for (const char* batch : {"060901-A", "060901-a"}) {
        HeaderEdit edit;
        edit.zone = "Highway";
        EXPECT_EQ(edit_survey(db().location(), batch, edit, "2026-12-25T10:00:00Z", op).status,
                  EditStatus::Edited);
    }
    ASSERT_EQ(db().count("Header_Corrections"), 2);
    auto deleted = delete_survey(db().location(), "060901-A");
    ASSERT_TRUE(deleted.ok()) << deleted.error().message();
    EXPECT_EQ(read_back("060901-A").first, DumpRead::NotStored);
    EXPECT_EQ(db().rows("SELECT \"Batch_Number\" FROM \"Survey_Dumps\""),
              std::vector<Row>{{"060901-a"}});
    EXPECT_EQ(db().rows("SELECT \"Batch_Number\" FROM \"Header_Corrections\""),
              std::vector<Row>{{"060901-a"}});
    // Imported again, it has its new dump.
    const std::string again = survey_dump("5,+,31,20,-,44,38,+,29,+++*");
    ASSERT_EQ(import_survey(completed_header(again), again, db().location(), op).status,
              ImportStatus::Stored);
    EXPECT_EQ(read_back("060901-A"), std::pair(DumpRead::Written, again));
}

// A database made by the version before: no table of dumps or of corrections, and a survey in it.
TEST_P(SurveyDumps, AnOlderDatabaseGetsTheTablesAndItsSurveysSayTheyHaveNoDump) {
    TestDatabase& db = prepared();
    const std::string capture = survey_dump("5,+,31,+++*");
    ASSERT_EQ(import_survey(completed_header(capture), capture, db.location(), op).status,
              ImportStatus::Stored);
    db.execute("DROP TABLE \"Survey_Dumps\"");
    db.execute("DROP TABLE \"Header_Corrections\"");
    // Read as it is, before this version's first start.
    {
        Connection connection = db.connect();
        auto facts = download_facts(connection, "060901-A");
        ASSERT_TRUE(facts.ok());
        EXPECT_FALSE(facts->has_value());
        auto corrections = stored_corrections(connection, "060901-A");
        ASSERT_TRUE(corrections.ok());
        EXPECT_TRUE(corrections->empty());
    }
    EXPECT_EQ(read_back("060901-A").first, DumpRead::NoDump);

    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(db.count("Survey_Dumps"), 0);
    EXPECT_EQ(db.count("Header_Corrections"), 0);
    EXPECT_EQ(read_back("060901-A").first, DumpRead::NoDump);
    EXPECT_EQ(no_dump_message("060901-A"),
              "Batch 060901-A has no raw dump: it was stored by an earlier version of quarvo, "
              "which kept none.");
    // The next import keeps its dump; the survey stored before can be corrected.
    const std::string next = survey_dump("5,+,31,20,-,44,+++*");
    ASSERT_EQ(import_survey(completed_header(next, "B"), next, db.location(), op).status,
              ImportStatus::Stored);
    EXPECT_EQ(read_back("060901-B"), std::pair(DumpRead::Written, next));
    HeaderEdit edit;
    edit.posted = "040";
    EXPECT_EQ(edit_survey(db.location(), "060901-A", edit, "2026-12-25T10:00:00Z", op).status,
              EditStatus::Edited);
}

// SHA-256 of the bytes, worked out here apart from the import.
std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TEST_P(SurveyDumps, TheSameCaptureUnderAnotherBatchIsAskedAboutOnceTheHeaderIsIn) {
    prepared();
    const std::string capture = survey_dump("5,+,31,20,-,44,38,+,29,+++*");
    ASSERT_EQ(import_survey(completed_header(capture), capture, db().location(), op).status,
              ImportStatus::Stored);
    EXPECT_EQ(db().value("SELECT \"Digest\" FROM \"Survey_Dumps\""), sha256(capture));
    EXPECT_TRUE(op.questions.empty());

    // No: nothing of it is kept, the radar mode neither, and nothing more is said.
    op = {};
    SurveyHeader kph = completed_header(capture, "B");
    kph.Combo1 = "KPH";
    const ImportOutcome declined = import_survey(kph, capture, db().location(), op);
    EXPECT_EQ(declined.status, ImportStatus::Refused);
    EXPECT_EQ(declined.stored_as, std::vector<std::string>{"060901-A"});
    EXPECT_EQ(op.questions, std::vector<std::string>{"This download is already stored as batch "
                                                     "060901-A. Store it again as 060901-B?"});
    EXPECT_TRUE(op.told.empty());
    // The hourglass goes while the operator answers.
    ASSERT_GE(op.pointers.size(), 2u);
    EXPECT_EQ(op.pointers[0], Pointer::Hourglass);
    EXPECT_EQ(op.pointers[1], Pointer::Default);
    EXPECT_EQ(op.pointers.back(), Pointer::Default);
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Survey_Dumps"), 1);
    EXPECT_EQ(db().value("SELECT \"Radar_Mode\" FROM \"Radar\""), "MPH");

    // Its own batch number again is a duplicate, as ever, unasked.
    op = {};
    EXPECT_EQ(import_survey(completed_header(capture), capture, db().location(), op).status,
              ImportStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{duplicate_batch_message});
    EXPECT_TRUE(op.questions.empty());

    // Yes stores it whole, and the next question names both.
    for (const char* trailer : {"B", "C"}) {
        op = {};
        op.store_again = true;
        const ImportOutcome again =
            import_survey(completed_header(capture, trailer), capture, db().location(), op);
        EXPECT_EQ(again.status, ImportStatus::Stored);
        EXPECT_TRUE(again.stored_as.empty());
        EXPECT_EQ(op.told, std::vector<std::string>{"3 records added"});
        EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Default,
                                                     Pointer::Hourglass, Pointer::Default}));
    }
    EXPECT_EQ(op.questions, std::vector<std::string>{"This download is already stored as batches "
                                                     "060901-A and 060901-B. Store it again as "
                                                     "060901-C?"});
    EXPECT_EQ(db().count("Veh_Data"), 9);

    // Another capture is no repeat.
    op = {};
    const std::string other = survey_dump("5,+,31,20,-,44,38,+,29,40,+,30,+++*");
    EXPECT_EQ(import_survey(completed_header(other, "D"), other, db().location(), op).status,
              ImportStatus::Stored);
    EXPECT_TRUE(op.questions.empty());
}

// A survey whose import stopped after its Header step holds none of the download's vehicles:
// the same capture, its header corrected, is stored unasked.
TEST_P(SurveyDumps, AHeaderStoredWithoutItsVehiclesIsNoRepeat) {
    prepared();
    const std::string capture = survey_dump("5,+,31,20,-,44,38,+,29,+++*");
    SurveyHeader no_date = completed_header(capture);
    no_date.Input_Batch_Date = "06/31/2001";
    ASSERT_EQ(import_survey(no_date, capture, db().location(), op).status, ImportStatus::Refused);
    ASSERT_EQ(db().count("Survey_Dumps"), 1);
    op = {};
    EXPECT_EQ(import_survey(completed_header(capture, "B"), capture, db().location(), op).status,
              ImportStatus::Stored);
    EXPECT_TRUE(op.questions.empty());
}

TEST_P(SurveyDumps, TheListsReadHowEachDownloadEndedFromTheDumpsRows) {
    prepared();
    const std::string captures[] = {survey_dump("5,+,31,20,-,44,38,+,29,+++*"),
                                    survey_dump("5,+,31,20,-,44,38,+,29,40,+,30,+++*"),
                                    survey_dump("5,+,31,20,-,44,38,+,29,40,-,30,+++*")};
    const EarlyEnd ends[] = {EarlyEnd::None, EarlyEnd::LineLost, EarlyEnd::ProcessedWhileSending};
    const char* trailers[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(import_survey(completed_header(captures[i], trailers[i]), captures[i],
                                db().location(), op, {}, CaptureOrigin{"/dev/ttyUSB0", "", ends[i]})
                      .status,
                  ImportStatus::Stored);
    db().execute("DELETE FROM \"Survey_Dumps\" WHERE \"Batch_Number\" = '060901-C'");
    Connection connection = db().connect();
    auto ends_read = download_ends(connection);
    ASSERT_TRUE(ends_read.ok()) << ends_read.error().message();
    EXPECT_EQ(*ends_read, (DownloadEnds{{"060901-A", ""}, {"060901-B", "line lost"}}));
    const auto words = [&](const std::string& batch) {
        return download_end_words(download_end_of(*ends_read, batch));
    };
    EXPECT_EQ(words("060901-A"), "complete");
    EXPECT_EQ(words("060901-B"), "ended early (line lost)");
    EXPECT_EQ(words("060901-C"), "no raw dump");
}

// A table of dumps made by the version before keeps no digest: the first start of this one adds
// the column and works each out from its dump; one that cannot be read back gets an empty one.
TEST_P(SurveyDumps, AnOlderTableOfDumpsGetsTheDigestOfEachDump) {
    TestDatabase& db = prepared();
    const std::string first = survey_dump("5,+,31,20,-,44,38,+,29,+++*");
    const std::string second = survey_dump("5,+,31,20,-,44,38,+,29,40,+,30,+++*");
    for (const auto& [capture, trailer] : {std::pair{&first, "A"}, std::pair{&second, "B"}})
        ASSERT_EQ(
            import_survey(completed_header(*capture, trailer), *capture, db.location(), op).status,
            ImportStatus::Stored);
    for (const char* index : {"Survey_Dumps_Digest", "Survey_Dumps_Early_End"})
        db.execute(QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(index)));
    db.execute("ALTER TABLE \"Survey_Dumps\" DROP COLUMN \"Digest\"");
    db.execute(db.engine() == Engine::SQLite
                   ? "UPDATE \"Survey_Dumps\" SET \"Dump\" = X'00' WHERE \"Batch_Number\" = "
                     "'060901-B'"
                   : "UPDATE \"Survey_Dumps\" SET \"Dump\" = '\\x00'::bytea WHERE "
                     "\"Batch_Number\" = '060901-B'");
    {
        Connection connection = db.connect();
        ASSERT_FALSE(digests_kept(connection).value());
    }
    // The older table still takes a survey: it has no digest to keep.
    const std::string third = survey_dump("5,+,31,20,-,44,38,+,29,40,-,30,+++*");
    ASSERT_EQ(import_survey(completed_header(third, "C"), third, db.location(), op).status,
              ImportStatus::Stored);

    ASSERT_TRUE(prepare_database(db.location()).ok());
    EXPECT_EQ(db.rows("SELECT \"Batch_Number\", \"Digest\" FROM \"Survey_Dumps\" ORDER BY "
                      "\"Batch_Number\""),
              (std::vector<Row>{{"060901-A", sha256(first)},
                                {"060901-B", std::string()},
                                {"060901-C", sha256(third)}}));
    {
        Connection connection = db.connect();
        auto indexes = index_names(connection, "Survey_Dumps");
        ASSERT_TRUE(indexes.ok());
        for (const char* index : {"Survey_Dumps_Digest", "Survey_Dumps_Early_End"})
            EXPECT_TRUE(listed(connection, *indexes, index)) << index;
    }
    // Known again from then on.
    op = {};
    EXPECT_EQ(import_survey(completed_header(first, "D"), first, db.location(), op).status,
              ImportStatus::Refused);
    EXPECT_EQ(op.questions, std::vector<std::string>{"This download is already stored as batch "
                                                     "060901-A. Store it again as 060901-D?"});
}

QUARVO_ON_EACH_ENGINE(SurveyDumps);

class SurveyEdit : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepared();
        const std::string capture = survey_dump("5,+,31,20,-,44,38,+,29,+++*");
        ASSERT_EQ(import_survey(completed_header(capture), capture, db().location(), op).status,
                  ImportStatus::Stored);
    }

    std::vector<Row> header() {
        return db().rows(
            "SELECT \"Location\", \"Direction\", \"Zone\", \"Violation_Alert\", \"Radar_Mode\", "
            "\"Batch_Number\", \"Date\", \"Time\" FROM \"Header\"");
    }
    std::vector<Row> corrections() {
        return db().rows(
            "SELECT \"Correction\", \"Corrected_At\", \"Field\", \"Old_Value\", \"New_Value\" "
            "FROM \"Header_Corrections\" WHERE \"Batch_Number\" = '060901-A' ORDER BY "
            "\"Correction\"");
    }

    RecordingOperator op;
};

struct FieldCase {
    const char* name;
    std::optional<std::string> HeaderEdit::*field;
    const char* column;
    std::string value;
    std::size_t place;  // in the select of header()
    std::string old_value;
    std::string message;
};

TEST_P(SurveyEdit, EachFieldIsChangedAndItsCorrectionKept) {
    const FieldCase cases[] = {
        {"location", &HeaderEdit::location, "Location",
         "Caf\xe9 M\xfcller, Stra\xdf"
         "e",
         0, "Main St at 5th",
         "Batch 060901-A: survey location Main St at 5th changed to Caf\xe9 M\xfcller, "
         "Stra\xdf"
         "e."},
        {"direction", &HeaderEdit::direction, "Direction", "South West", 1, "North",
         "Batch 060901-A: direction of traffic North changed to South West."},
        {"zone", &HeaderEdit::zone, "Zone", "Parks & Rec", 2, "School",
         "Batch 060901-A: survey zone School changed to Parks & Rec."},
        {"posted", &HeaderEdit::posted, "Violation_Alert", "025", 3, "035",
         "Batch 060901-A: posted speed limit 035 changed to 025."},
        {"mode", &HeaderEdit::mode, "Radar_Mode", "KPH", 4, "MPH",
         "Batch 060901-A: radar mode MPH changed to KPH."},
    };
    const std::vector<Row> before = header();
    std::vector<Row> expected_corrections;
    std::vector<Row> expected_header = before;
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEdit edit;
        edit.*c.field = c.value;
        const std::string at = std::string("2026-12-25T10:00:0") +
                               static_cast<char>('0' + expected_corrections.size()) + "Z";
        const EditOutcome outcome = edit_survey(db().location(), "060901-A", edit, at, op);
        ASSERT_EQ(outcome.status, EditStatus::Edited) << outcome.message;
        ASSERT_EQ(outcome.changes.size(), 1u);
        EXPECT_EQ(change_message("060901-A", outcome.changes[0]), c.message);
        expected_header[0][c.place] = c.value;
        EXPECT_EQ(header(), expected_header);
        expected_corrections.push_back(
            {std::to_string(expected_corrections.size() + 1), at, c.column, c.old_value, c.value});
        EXPECT_EQ(corrections(), expected_corrections);
    }
    // The batch number, date and start time are as the sign sent them.
    for (std::size_t i = 5; i < 8; ++i) EXPECT_EQ(header()[0][i], before[0][i]);
    Connection connection = db().connect();
    auto stored = stored_corrections(connection, "060901-A");
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->size(), 5u);
    EXPECT_EQ((*stored)[3], (HeaderCorrection{"2026-12-25T10:00:03Z", "Violation_Alert",
                                              std::string("035"), "025"}));
}

TEST_P(SurveyEdit, ARefusalOrAMissingBatchChangesNothingAndAFieldAsStoredIsUnchanged) {
    struct Case {
        const char* name;
        HeaderEdit edit;
        std::string batch;
        EditStatus status;
        std::string message;
    };
    const Case cases[] = {
        {"empty location",
         {std::string(""), {}, {}, {}, {}, {}, {}},
         "060901-A",
         EditStatus::Refused,
         "You must input a valid location! Nothing of batch 060901-A was changed."},
        {"empty zone with a good posted speed",
         {{}, {}, std::string(""), std::string("40"), {}, {}, {}},
         "060901-A",
         EditStatus::Refused,
         "You must select the survey zone! Nothing of batch 060901-A was changed."},
        {"posted speed not a number",
         {{}, {}, {}, std::string("3S"), {}, {}, {}},
         "060901-A",
         EditStatus::Refused,
         "The posted speed limit \"3S\" is not a number. Correct it and try again. Nothing of "
         "batch 060901-A was changed."},
        {"another mode",
         {{}, {}, {}, {}, std::string("mph"), {}, {}},
         "060901-A",
         EditStatus::Refused,
         "The radar mode \"mph\" is neither MPH nor KPH. Nothing of batch 060901-A was changed."},
        {"a NUL byte",
         {std::string("Elm\0Rd", 6), {}, {}, {}, {}, {}, {}},
         "060901-A",
         EditStatus::Refused,
         "The survey location holds a character that the database cannot store (a NUL byte). "
         "Nothing of batch 060901-A was changed."},
        {"not stored",
         {{}, {}, std::string("Highway"), {}, {}, {}, {}},
         "060901-Z",
         EditStatus::NotStored,
         ""},
        {"letter-case twin not stored",
         {{}, {}, std::string("Highway"), {}, {}, {}, {}},
         "060901-a",
         EditStatus::NotStored,
         ""},
        {"empty name of +",
         {{}, {}, {}, {}, {}, std::string(""), {}},
         "060901-A",
         EditStatus::Refused,
         "The name of direction + (approaching) is empty: give one such as Northbound. Nothing "
         "of batch 060901-A was changed."},
        {"a NUL byte in the name of -",
         {{}, {}, {}, {}, {}, {}, std::string("South\0bound", 10)},
         "060901-A",
         EditStatus::Refused,
         "The name of direction - (receding) holds a character that the database cannot store (a "
         "NUL byte). Nothing of batch 060901-A was changed."},
        {"a name refused beside a good field",
         {{}, std::string("South"), {}, {}, {}, std::string("Northbound"), std::string("")},
         "060901-A",
         EditStatus::Refused,
         "The name of direction - (receding) is empty: give one such as Southbound. Nothing of "
         "batch 060901-A was changed."},
        {"as stored",
         {{}, std::string("North"), {}, std::string("035"), {}, {}, {}},
         "060901-A",
         EditStatus::Unchanged,
         ""},
    };
    const std::vector<Row> before = header();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditOutcome outcome =
            edit_survey(db().location(), c.batch, c.edit, "2026-12-25T10:00:00Z", op);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(header(), before);
        EXPECT_EQ(db().count("Header_Corrections"), 0);
    }
    const EditOutcome same = edit_survey(db().location(), "060901-A", cases[10].edit, "x", op);
    ASSERT_EQ(same.changes.size(), 2u);
    EXPECT_EQ(change_message("060901-A", same.changes[1]),
              "Batch 060901-A: posted speed limit 035 unchanged.");
}

TEST_P(SurveyEdit, DirectionsAreNamedInTheTrailAloneAndTheLastNameHolds) {
    const std::vector<Row> before = header();
    int steps = 0;
    const EditStep counted = [&steps](Connection&, Operator&) -> Result<bool, DatabaseFailure> {
        ++steps;
        return true;
    };
    struct Step {
        const char* name;
        HeaderEdit edit;
        EditStatus status;
        std::vector<std::string> messages;
        DirectionNames names;  // as read back afterwards
        int steps;             // the last step taken so far
    };
    const Step steps_taken[] = {
        {"both named",
         {{}, {}, {}, {}, {}, std::string("Northbound"), std::string("Southbound")},
         EditStatus::Edited,
         {"Batch 060901-A: name of direction + (approaching) set to Northbound.",
          "Batch 060901-A: name of direction - (receding) set to Southbound."},
         {std::string("Northbound"), std::string("Southbound")},
         0},
        {"one renamed, one as it is",
         {{}, {}, {}, {}, {}, std::string("Eastbound"), std::string("Southbound")},
         EditStatus::Edited,
         {"Batch 060901-A: name of direction + (approaching) Northbound changed to Eastbound.",
          "Batch 060901-A: name of direction - (receding) Southbound unchanged."},
         {std::string("Eastbound"), std::string("Southbound")},
         0},
        {"as named already",
         {{}, {}, {}, {}, {}, std::string("Eastbound"), {}},
         EditStatus::Unchanged,
         {"Batch 060901-A: name of direction + (approaching) Eastbound unchanged."},
         {std::string("Eastbound"), std::string("Southbound")},
         0},
        {"a name beside a field of the header",
         {{}, {}, std::string("Highway"), {}, {}, {}, std::string("Westbound")},
         EditStatus::Edited,
         {"Batch 060901-A: survey zone School changed to Highway.",
          "Batch 060901-A: name of direction - (receding) Southbound changed to Westbound."},
         {std::string("Eastbound"), std::string("Westbound")},
         1},
    };
    for (const Step& step : steps_taken) {
        SCOPED_TRACE(step.name);
        const EditOutcome outcome = edit_survey(db().location(), "060901-A", step.edit,
                                                "2026-12-25T10:00:00Z", op, counted);
        ASSERT_EQ(outcome.status, step.status) << outcome.message;
        std::vector<std::string> messages;
        for (const HeaderChange& change : outcome.changes)
            messages.push_back(change_message("060901-A", change));
        EXPECT_EQ(messages, step.messages);
        // Naming alone takes no last step: it changes no figure.
        EXPECT_EQ(steps, step.steps);
        EXPECT_EQ(header_corrected(outcome), step.edit.zone.has_value());
        Connection connection = db().connect();
        auto trail = stored_corrections(connection, "060901-A");
        ASSERT_TRUE(trail.ok());
        EXPECT_EQ(direction_names_of(*trail), step.names);
        auto all = stored_direction_names(connection, {"060901-A", "060901-Z"});
        ASSERT_TRUE(all.ok());
        ASSERT_EQ(all->size(), 1u);
        EXPECT_EQ(all->at("060901-A"), step.names);
    }
    // The Header row changed only where the zone was corrected.
    std::vector<Row> expected = before;
    expected[0][2] = "Highway";
    EXPECT_EQ(header(), expected);
    // The first naming had no name before it: null, not an empty text.
    const std::vector<Row> trail = corrections();
    ASSERT_EQ(trail.size(), 5u);
    EXPECT_EQ(trail[0],
              (Row{"1", "2026-12-25T10:00:00Z", "Approaching_Name", std::nullopt, "Northbound"}));
    EXPECT_EQ(trail[2], (Row{"3", "2026-12-25T10:00:00Z", "Approaching_Name",
                             std::string("Northbound"), "Eastbound"}));
    auto editable = editable_header(db().location(), "060901-A");
    ASSERT_TRUE(editable.ok());
    ASSERT_TRUE(editable->has_value());
    EXPECT_EQ((*editable)->approaching, "Eastbound");
    EXPECT_EQ((*editable)->receding, "Westbound");
}

TEST_P(SurveyEdit, ALastStepThatRefusesOrFailsUndoesTheWholeEdit) {
    HeaderEdit edit;
    edit.posted = "99";
    edit.zone = "Highway";
    const EditStep refuses = [](Connection&, Operator& told) -> Result<bool, DatabaseFailure> {
        told.tell("The summary refuses.");
        return false;
    };
    const EditStep fails = [](Connection& connection, Operator&) -> Result<bool, DatabaseFailure> {
        // A statement the engine refuses, after the Header row and the corrections were written.
        auto done = connection.execute(QStringLiteral("SELECT * FROM \"No_Such_Table\""));
        if (!done) return fail(std::move(done).error());
        return true;
    };
    const std::vector<Row> before = header();
    op = {};
    EXPECT_EQ(edit_survey(db().location(), "060901-A", edit, "t", op, refuses).status,
              EditStatus::Refused);
    EXPECT_EQ(op.told, std::vector<std::string>{"The summary refuses."});
    EXPECT_EQ(edit_survey(db().location(), "060901-A", edit, "t", op, fails).status,
              EditStatus::Failed);
    EXPECT_EQ(header(), before);
    EXPECT_EQ(db().count("Header_Corrections"), 0);
}

QUARVO_ON_EACH_ENGINE(SurveyEdit);

}  // namespace
}  // namespace quarvo

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dump/survey_log.h"
#include "dump/text_escapes.h"
#include "tests/app/run_binary.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;
using testing_support::run_quarvo;

using testing_support::file_bytes;

fs::path small_dump_path() {
    return fs::path(testing_support::test_path("QUARVO_FIXTURES")) / "survey_small.log";
}

class Inspect : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quarvo-inspect-" + std::to_string(QCoreApplication::applicationPid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A copy of the small dump with some bytes replaced at a 1-based position.
    fs::path variant(const std::string& name, std::size_t position, const std::string& bytes) {
        std::string text = file_bytes(small_dump_path());
        text.replace(position - 1, bytes.size(), bytes);
        fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path written(const std::string& name, const std::string& text) {
        fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path folder_;
};

TEST_F(Inspect, PrintsTheHeaderAndTheRecordsKeptBeforeTheEndMarks) {
    const std::string before = file_bytes(small_dump_path());
    auto run = run_quarvo({"inspect", QString::fromStdString(small_dump_path().string())});
    ASSERT_EQ(run.status, 0) << run.err;
    // The dump ends with twelve records; the end marks fall on the directions of the last two,
    // and the end cut keeps the stream up to the seventh.
    EXPECT_EQ(
        run.out,
        R"({"header": {"Label38": "060901", "Input_Batch_Number": "060901-A", )"
        R"("Input_Location_Code": "12345", "Input_Batch_Date": "06/09/2001", )"
        R"("Input_Start_Time": "14:05", "Input_Posted_Speed": "035", )"
        R"("Input_Cutoff_Set": "040", "Input_Alarm_Set": "045"}, "records": [)"
        R"({"Offset": "0", "Veh_Direction": "+", "Speed": "35", "Time": "02:05 PM", "Date": "06/09/01"}, )"
        R"({"Offset": "14", "Veh_Direction": "-", "Speed": "41", "Time": "02:05 PM", "Date": "06/09/01"}, )"
        R"({"Offset": "75", "Veh_Direction": "+", "Speed": "29", "Time": "02:06 PM", "Date": "06/09/01"}, )"
        R"({"Offset": "3600", "Veh_Direction": "?", "Speed": "33", "Time": "03:05 PM", "Date": "06/09/01"}, )"
        R"({"Offset": "3725", "Veh_Direction": "+", "Speed": "38", "Time": "03:07 PM", "Date": "06/09/01"}, )"
        R"({"Offset": "36000", "Veh_Direction": "-", "Speed": "52", "Time": "12:05 AM", "Date": "06/10/01"}, )"
        R"({"Offset": "36060", "Veh_Direction": "+", "Speed": "47", "Time": "12:06 AM", "Date": "06/10/01"}]})"
        "\n");
    EXPECT_EQ(file_bytes(small_dump_path()), before) << "inspect must not change the file";
}

TEST_F(Inspect, SimulatedDumpGivesTheSignsRecordsInOrder) {
    sign::DumpOptions options;
    options.seed = 7;
    options.records = 3000;
    const auto dump = sign::generate_dump(options).value();
    const fs::path file = written("simulated.log", dump.text);
    auto run = run_quarvo({"inspect", QString::fromStdString(file.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("Input_Batch_Date": "06/09/2001", "Input_Start_Time": "14:05")"),
              std::string::npos);

    // Every record printed is the sign's record of the same rank; only the last few, behind the
    // end marks, are missing.
    std::size_t printed = 0;
    for (std::size_t at = run.out.find("{\"Offset\": "); at != std::string::npos;
         at = run.out.find("{\"Offset\": ", at + 1)) {
        ASSERT_LT(printed, dump.records.size());
        const auto& sent = dump.records[printed++];
        const std::string expected = "{\"Offset\": \"" + sent.offset_text() +
                                     "\", \"Veh_Direction\": \"" + sent.direction_text() +
                                     "\", \"Speed\": \"" + sent.speed_text() + "\"";
        ASSERT_EQ(run.out.compare(at, expected.size(), expected), 0) << "record " << printed;
    }
    EXPECT_GT(printed, dump.records.size() - 40);
    EXPECT_LT(printed, dump.records.size());
}

TEST_F(Inspect, TrailerLetter) {
    auto run = run_quarvo(
        {"inspect", QString::fromStdString(small_dump_path().string()), "--trailer", "C"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("Input_Batch_Number": "060901-C")"), std::string::npos) << run.out;
}

// A batch number shown is one the import can store the dump under: a trailer the import refuses,
// inspect refuses in the same words, and shows no batch.
TEST_F(Inspect, RefusesATrailerAsTheImportDoes) {
    const QString dump = QString::fromStdString(small_dump_path().string());
    const std::string letters = " Use letters from A to Z.\n";
    struct Case {
        const char* name;
        QString trailer;
        std::string err;
    };
    const Case cases[] = {
        {"beyond Latin-1", QStringLiteral("\u0141"),
         "The trailer letter holds \"\u0141\", which the survey database cannot keep. Use only "
         "letters of Western European languages.\n"},
        {"a comma", "A,B",
         "The trailer letter \"A,B\" holds a comma, which cannot be part of a batch number." +
             letters},
        {"a control character", "A\tB",
         "The trailer letter \"A\\x09B\" holds a control character, which cannot be part of a "
         "batch number." +
             letters},
        {"too long", "ABCDE",
         "The trailer letter \"ABCDE\" has more than 4 characters, more than the trailer list "
         "takes." +
             letters},
    };
    QTemporaryDir data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inspect = run_quarvo({"inspect", dump, "--trailer", c.trailer});
        EXPECT_EQ(inspect.status, 1);
        EXPECT_EQ(inspect.out, "");
        EXPECT_EQ(inspect.err, c.err);
        const auto import =
            run_quarvo({"import", dump, "--location", "Elm Rd", "--direction", "North", "--zone",
                        "School", "--trailer", c.trailer, "--data-dir", data.path()});
        EXPECT_EQ(import.status, 1);
        EXPECT_EQ(import.err, c.err);
    }
}

TEST_F(Inspect, BytesAreLatin1CharactersEscapedForJson) {
    auto path = variant("latin1.log", 11, "1\xE9\"\\\x01");
    auto run = run_quarvo({"inspect", QString::fromStdString(path.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"Input_Location_Code\": \"1\xC3\xA9\\\"\\\\\\u0001\""),
              std::string::npos)
        << run.out;
}

TEST_F(Inspect, ExtractionFailuresGiveTheErrorAndStatusOne) {
    struct Case {
        fs::path file;
        std::string error;
    };
    const Case cases[] = {
        {variant("not-a-date.log", 30, "13"), "The survey data has a NON-date element"},
        // Without its close the header runs on to the first end mark, and no "+" is left.
        {variant("no-close.log", 133, "#"),
         "The survey data has fewer than three approaching (\"+\") vehicles before its end of "
         "records. Download the survey again, or correct the saved file."},
        // No direction character at all, so the finishing writes no end mark.
        {written("no-directions.log",
                 file_bytes(small_dump_path()).substr(0, 140) + "0,0,35,\r\nEND\r\n"),
         "The survey data has no end of records after the header. Download the survey again, or "
         "correct the saved file."},
    };
    for (const auto& c : cases) {
        auto run = run_quarvo({"inspect", QString::fromStdString(c.file.string())});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.out.find("\"records\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"error\": " + json_string(c.error)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"header\": {"), std::string::npos) << run.out;
    }
}

TEST_F(Inspect, AnInputLargerThanADaysDumpIsRefusedWithStatusOne) {
    auto endless = run_quarvo({"inspect", "/dev/zero"});
    EXPECT_EQ(endless.status, 1);
    EXPECT_TRUE(endless.out.empty());
    EXPECT_EQ(endless.err,
              "/dev/zero: it is larger than a sign sends in a day (82,944,000 bytes at 9600 baud), "
              "so it is not a survey dump\n");
}

// A capture of a whole day's sending, saved as the window saves radar.log (two characters
// longer), is read, not refused as larger than a day's dump.
TEST_F(Inspect, ADaysCaptureSavedAsRadarLogIsRead) {
    std::string day = file_bytes(small_dump_path());
    day.resize(static_cast<std::size_t>(largest_survey_dump), ' ');
    const fs::path log = folder_ / "radar.log";
    ASSERT_TRUE(save_survey_log(log, day).ok());
    ASSERT_EQ(fs::file_size(log), largest_survey_dump + 2);
    const auto run = run_quarvo({"inspect", QString::fromStdString(log.string())});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("{\"header\": {\"Label38\": \"060901\"", 0), 0u)
        << run.out.substr(0, 200);
}

TEST_F(Inspect, FileNamesAreShownAsWrittenAndControlCharactersEscaped) {
    const struct {
        const char* name;
        std::string file;  // UTF-8
        std::string shown;
    } cases[] = {
        {"a letter beyond ASCII",
         "donn\xC3\xA9"
         "es.log",
         "donn\xC3\xA9"
         "es.log"},
        {"a letter beyond Latin-1",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA.log",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA.log"},
        {"an escape sequence", "a\x1b[31mb.log", "a\\x1b[31mb.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = folder_.string() + "/";
        auto run = run_quarvo({"inspect", QString::fromStdString(folder + c.file)});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, folder + c.shown + ": No such file or directory\n");
    }
    // A control character of the dump itself reaches the JSON escaped, C1 controls included.
    auto path = variant("c1.log", 11,
                        "1\x9b"
                        "2J");
    auto run = run_quarvo({"inspect", QString::fromStdString(path.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("Input_Location_Code": "1\u009b2J)"), std::string::npos) << run.out;
}

TEST_F(Inspect, UnreadableFileGivesItsReasonAndStatusTwo) {
    auto missing = run_quarvo({"inspect", QString::fromStdString((folder_ / "none.log").string())});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("none.log: No such file or directory"), std::string::npos)
        << missing.err;

    auto no_file = run_quarvo({"inspect"});
    EXPECT_EQ(no_file.status, 2);
    EXPECT_NE(no_file.err.find("usage"), std::string::npos) << no_file.err;
}

}  // namespace
}  // namespace quarvo

// quarvo import, run as a script runs it, on an SQLite file and on a PostgreSQL database.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/records.h"
#include "dump/survey_clock.h"
#include "dump/survey_log.h"
#include "dump/values.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using CommandRun = testing_support::Run;
using testing_support::run_quarvo;
using testing_support::TestDatabase;
using Row = std::map<std::string, std::optional<std::string>>;

// What the summary of these records must hold, worked out here from the rules directly, with
// plain arithmetic in place of the engine's queries.
Row reference_summary(const std::vector<VehicleRecord>& records, const SurveyHeader& header) {
    Row row;
    const int32_t limit = round_whole(to_number(header.Input_Posted_Speed)).value();
    const int32_t w = header.Combo1 == "KPH" ? 10 : 5;
    std::vector<double> speeds;
    double T = 0;
    int approach = 0, receding = 0, unknown = 0;
    for (const VehicleRecord& r : records) {
        speeds.push_back(parse_number(r.Speed).value());
        T = std::max(T, parse_number(r.Offset).value());
        approach += r.Veh_Direction == "+";
        receding += r.Veh_Direction == "-";
        unknown += r.Veh_Direction == "?";
    }
    auto count = [&](auto in) {
        return number_text(static_cast<double>(std::count_if(speeds.begin(), speeds.end(), in)));
    };
    double sum = 0, over_sum = 0;
    int over = 0;
    for (double s : speeds) {
        sum += s;
        if (s > limit) over_sum += s, ++over;
    }
    const double average = sum / static_cast<double>(speeds.size());
    row["Batch_Number"] = header.Input_Batch_Number;
    row["Posted_Limit"] = header.Input_Posted_Speed;
    row["Number_Under"] = count([&](double s) { return s <= limit; });
    row["Number_Over"] = count([&](double s) { return s > limit; });
    row["Averge_Over"] = format_number(over_sum / over, "###.0");
    row["Min_Speed"] = number_text(*std::min_element(speeds.begin(), speeds.end()));
    row["Max_Speed"] = number_text(*std::max_element(speeds.begin(), speeds.end()));
    row["Average_Speed"] = format_number(average, "###.0");
    row["Pace_Low"] = format_number(average - w, "###.0");
    row["Pace_High"] = format_number(average - w + 2 * w, "###.0");
    const double low = to_number(*row["Pace_Low"]), high = to_number(*row["Pace_High"]);
    row["Pace_Total"] = count([&](double s) { return low <= s && s <= high; });
    row["Total_Vehicles"] = number_text(static_cast<double>(speeds.size()));
    row["Pace_Percent"] =
        format_number(100 * (to_number(*row["Pace_Total"]) / static_cast<double>(speeds.size())),
                      "##") +
        " %";
    row["85th_Percentile"] =
        format_number(parse_number(*row["Average_Speed"]).value() * 1.175, "##");
    row["Total_Approach"] = number_text(approach);
    row["Total_Receeding"] = number_text(receding);
    row["Total_Unknown"] = number_text(unknown);
    const SurveyClock clock =
        SurveyClock::work_out(header.Input_Start_Time, round_whole(T).value()).value();
    row["Total_Time"] = number_text(clock.offset_days) + " Days, " +
                        number_text(clock.offset_hours) + " Hrs, " +
                        format_number(clock.offset_minutes, "00 Min");
    row["Start_Time"] = format_time_ampm(header.Input_Start_Time);
    row["Stop_Time"] = clock.time_text;
    row["Start_Date"] = format_short_date(std::string_view(header.Input_Batch_Date));
    row["Stop_Date"] = clock.date_text(header.Input_Batch_Date).value();
    const char* bands[] = {"Over_5", "Over_10", "Over_15", "Over_20", "Over_25"};
    for (int b = 0; b < 5; ++b)
        row[bands[b]] =
            count([&](double s) { return limit + b * w < s && s <= limit + (b + 1) * w; });
    row["Over_26"] = count([&](double s) { return s > limit + 5 * w; });
    return row;
}

class ImportCommand : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sign::DumpOptions options;
        options.seed = 31;
        options.records = 800;
        dump_path = db().folder() + "/survey.log";
        std::string text = sign::generate_dump(options).value().text;
        ASSERT_TRUE(save_survey_log(dump_path.toStdString(), text).ok());
    }

    // The arguments every run shares: the dump, the header the operator completes, the database.
    QStringList arguments(const QStringList& more = {}) const {
        QStringList all{"import", dump_path, "--location",  "Elm Rd",     "--direction",
                        "South",  "--zone",  "Residential", "--data-dir", db_data_dir()};
        if (!database_->url().isEmpty()) all << "--database" << database_->url();
        return all + more;
    }
    QString db_data_dir() const { return database_->data_dir(); }

    // The header and records the dump gives, finished as the command finishes it.
    std::pair<SurveyHeader, std::vector<VehicleRecord>> expected(const std::string& trailer = "A",
                                                                 const std::string& mode = "MPH") {
        CaptureBuffer buffer = read_survey_log(dump_path.toStdString()).value();
        mark_capture_end(buffer);
        SurveyHeader header;
        header.Trailer_code = trailer;
        header.Combo1 = mode;
        extract_survey_header(buffer, header);
        return {header, extract_vehicle_records(buffer, header).value()};
    }

    Row summary_row(const std::string& batch) {
        QStringList columns;
        for (const char* field : summary_fields) columns << quoted(field);
        auto rows = db().rows("SELECT " + columns.join(", ") +
                              " FROM \"Summary\" WHERE \"Batch_Number\" = '" +
                              QString::fromStdString(batch) + "'");
        Row row;
        if (rows.size() != 1) {
            ADD_FAILURE() << rows.size() << " Summary rows for " << batch;
            return row;
        }
        for (std::size_t i = 0; i < summary_fields.size(); ++i) row[summary_fields[i]] = rows[0][i];
        return row;
    }

    QString dump_path;
};

TEST_P(ImportCommand, StoresTheSurveyAndItsSummaryAndPrintsTheCount) {
    const auto [header, records] = expected();
    const CommandRun run = run_quarvo(arguments());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, records_added_message(records.size()) + "\n");

    EXPECT_EQ(db().rows("SELECT \"Batch_Number\", \"Location\", \"Direction\", \"Zone\", "
                        "\"Violation_Alert\", \"Radar_Mode\" FROM \"Header\""),
              (std::vector<TestDatabase::Row>{
                  {"060901-A", "Elm Rd", "South", "Residential", "035", "MPH"}}));
    EXPECT_EQ(db().count("Veh_Data"), static_cast<long>(records.size()));
    EXPECT_EQ(db().rows("SELECT \"Offset\", \"Speed\", \"Time\" FROM \"Veh_Data\" ORDER BY "
                        "\"Offset\" DESC LIMIT 1"),
              (std::vector<TestDatabase::Row>{
                  {records.back().Offset, records.back().Speed, records.back().Time}}));
    EXPECT_EQ(summary_row("060901-A"), reference_summary(records, header));
}

TEST_P(ImportCommand, TakesTheModeAsStoredUnlessGivenAndThePostedSpeedWhenGiven) {
    // Each says on standard error what it stored the survey with, after its count.
    const CommandRun given =
        run_quarvo(arguments({"--mode", "KPH", "--trailer", "C", "--posted", "040"}));
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.err, "Batch 060901-C stored in KPH with a posted speed limit of 040.\n");
    // Without --mode, the mode of the last import; the same dump, stored again on purpose.
    const CommandRun carried = run_quarvo(arguments({"--trailer", "D", "--again"}));
    ASSERT_EQ(carried.status, 0) << carried.err;
    EXPECT_EQ(carried.out, records_added_message(expected("D").second.size()) + "\n");
    EXPECT_EQ(carried.err, "Batch 060901-D stored in KPH with a posted speed limit of 035.\n");
    EXPECT_EQ(
        db().rows("SELECT \"Batch_Number\", \"Violation_Alert\", \"Radar_Mode\" FROM "
                  "\"Header\" ORDER BY \"Batch_Number\""),
        (std::vector<TestDatabase::Row>{{"060901-C", "040", "KPH"}, {"060901-D", "035", "KPH"}}));
    EXPECT_EQ(db().value("SELECT \"Radar_Mode\" FROM \"Radar\""), "KPH");
    auto [header, records] = expected("C", "KPH");
    header.Input_Posted_Speed = "040";
    EXPECT_EQ(summary_row("060901-C"), reference_summary(records, header));
}

TEST_P(ImportCommand, RefusalsExitWithOneAndFailuresWithTwo) {
    ASSERT_EQ(run_quarvo(arguments()).status, 0);
    QFile::copy(dump_path, db().folder() + "/copy.log");
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;  // the start of standard error
    };
    QStringList no_location = arguments({"--trailer", "B"});
    no_location.removeAt(no_location.indexOf("--location") + 1);
    no_location.removeAt(no_location.indexOf("--location"));
    QStringList missing_file = arguments();
    missing_file[1] = db().folder() + "/none.log";
    const Case cases[] = {
        {"duplicate", arguments(), 1, std::string(duplicate_batch_message) + "\n"},
        {"no location", no_location, 1, "You must input a valid location!\n"},
        {"empty posted", arguments({"--trailer", "B", "--posted", ""}), 1,
         "You must input the posted speed limit of the survey!\n"},
        {"missing file", missing_file, 2, ""},
        {"password in the address",
         {"import", dump_path, "--location", "x", "--direction", "x", "--zone", "x", "--database",
          "postgresql://office:s3cret@127.0.0.1:1/surveys"},
         2,
         "The database address cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
    }
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Summary"), 1);
}

TEST_P(ImportCommand, TwoImportsOfOneNewBatchAtOnceStoreItOnce) {
    const auto records = expected().second;
    const QStringList trailers = {"A", "B", "C", "D", "E"};
    // The first start is behind both, as when two laptops import into one database.
    ASSERT_TRUE(prepare_database(db().location()).ok());
    for (const QString& trailer : trailers) {
        SCOPED_TRACE(trailer.toStdString());
        QProcess first, second;
        for (QProcess* process : {&first, &second})
            process->start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                           arguments({"--trailer", trailer, "--again"}));
        std::vector<int> statuses;
        std::string errors;
        for (QProcess* process : {&first, &second}) {
            ASSERT_TRUE(process->waitForFinished(120000));
            statuses.push_back(process->exitCode());
            errors += process->readAllStandardError().toStdString();
        }
        std::sort(statuses.begin(), statuses.end());
        EXPECT_EQ(statuses, (std::vector<int>{0, 1})) << errors;
        // The one that stored it says with what; the other is refused as a duplicate.
        const std::string stored = "Batch 060901-" + trailer.toStdString() +
                                   " stored in MPH with a posted speed limit of 035.\n";
        const std::string refused = std::string(duplicate_batch_message) + "\n";
        EXPECT_TRUE(errors == stored + refused || errors == refused + stored) << errors;
    }
    EXPECT_EQ(db().count("Header"), trailers.size());
    EXPECT_EQ(db().count("Veh_Data"),
              static_cast<long>(trailers.size()) * static_cast<long>(records.size()));
    EXPECT_EQ(db().count("Summary"), trailers.size());
}

// The same dump stored twice would count its vehicles twice: refused, naming the batch that holds
// it, unless --again says so; a copy of the file is the same dump.
TEST_P(ImportCommand, TheSameDumpUnderAnotherBatchIsRefusedNamingItUnlessGivenAgain) {
    ASSERT_EQ(run_quarvo(arguments()).status, 0);
    const QString copy = db().folder() + "/copy.log";
    ASSERT_TRUE(QFile::copy(dump_path, copy));
    QStringList from_copy = arguments({"--trailer", "B"});
    from_copy[1] = copy;
    for (const QStringList& refused : {arguments({"--trailer", "B"}), from_copy}) {
        const CommandRun run = run_quarvo(refused);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "The dump " + refused[1].toStdString() +
                               " is already stored as batch 060901-A, so nothing was stored; give "
                               "--again to store it again as 060901-B.\n");
    }
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Survey_Dumps"), 1);

    const CommandRun again = run_quarvo(arguments({"--trailer", "B", "--again"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, records_added_message(expected("B").second.size()) + "\n");
    EXPECT_EQ(again.err, "Batch 060901-B stored in MPH with a posted speed limit of 035.\n");
    const CommandRun both = run_quarvo(arguments({"--trailer", "C"}));
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, "The dump " + dump_path.toStdString() +
                            " is already stored as batches 060901-A and 060901-B, so nothing was "
                            "stored; give --again to store it again as 060901-C.\n");
    // Its own batch number is a duplicate, --again or not.
    const CommandRun duplicate = run_quarvo(arguments({"--again"}));
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_EQ(duplicate.err, std::string(duplicate_batch_message) + "\n");
    EXPECT_EQ(db().count("Header"), 2);
    EXPECT_EQ(db().count("Summary"), 2);
}

// Input that cannot be stored as given: refused before anything is stored, in the operator's words.
TEST_P(ImportCommand, InputItCannotStoreAsGivenIsRefusedWithStatusOne) {
    ASSERT_TRUE(prepare_database(db().location()).ok());
    struct Case {
        const char* name;
        QStringList arguments;
        std::string err;
    };
    QStringList endless = arguments();
    endless[1] = "/dev/zero";
    const QString empty_file = db().folder() + "/empty.log";
    const QString text_file = db().folder() + "/notes.txt";
    QFile(empty_file).open(QIODevice::WriteOnly);
    QFile text(text_file);
    text.open(QIODevice::WriteOnly);
    text.write("Survey notes: Elm Rd, north end, Tuesday.\n");
    text.close();
    const auto file = [&](const QString& path) {
        QStringList given = arguments();
        given[1] = path;
        return given;
    };
    const std::string no_header =
        " holds no survey header, so it is not a survey dump from the sign. Nothing was stored.\n";
    const auto beyond_latin1 = [](const char* field, const char* utf8) {
        return "The " + std::string(field) + " holds \"" + utf8 +
               "\", which the survey database cannot keep. Use only letters of Western European "
               "languages.\n";
    };
    const std::string use_letters = " Use letters from A to Z.\n";
    const Case cases[] = {
        {"an endless input", endless,
         "/dev/zero: it is larger than a sign sends in a day (82,944,000 bytes at 9600 baud), so "
         "it is not a survey dump\n"},
        {"an empty file", file(empty_file), "The file " + empty_file.toStdString() + no_header},
        {"a file of something else", file(text_file),
         "The file " + text_file.toStdString() + no_header},
        {"a posted speed with a letter", arguments({"--posted", "3S"}),
         "The posted speed limit \"3S\" is not a number. Correct it and try again.\n"},
        {"a posted speed of letters", arguments({"--posted", "abc"}),
         "The posted speed limit \"abc\" is not a number. Correct it and try again.\n"},
        {"a blank posted speed", arguments({"--posted", " "}),
         "The posted speed limit \" \" is not a number. Correct it and try again.\n"},
        {"a posted speed of nought", arguments({"--posted", "0"}),
         "The posted speed limit \"0\" is not a speed limit: it is less than 1. Correct it and "
         "try again.\n"},
        {"a posted speed of half a unit", arguments({"--posted", ".5"}),
         "The posted speed limit \".5\" is not a speed limit: it is less than 1. Correct it and "
         "try again.\n"},
        {"a radar mode in small letters", arguments({"--mode", "mph"}),
         "The radar mode \"mph\" is neither MPH nor KPH.\n"},
        {"a trailer with a comma", arguments({"--trailer", "A,B"}),
         "The trailer letter \"A,B\" holds a comma, which cannot be part of a batch number." +
             use_letters},
        {"a trailer with a control character", arguments({"--trailer", "A\tB"}),
         "The trailer letter \"A\\x09B\" holds a control character, which cannot be part of a "
         "batch "
         "number." +
             use_letters},
        {"a trailer longer than the list takes", arguments({"--trailer", "ABCDE"}),
         "The trailer letter \"ABCDE\" has more than 4 characters, more than the trailer list "
         "takes." +
             use_letters},
        {"a location beyond Latin-1",
         arguments({"--location", QStringLiteral("\u0141\u00f3d\u017a")}),
         beyond_latin1("survey location", "\u0141")},
        {"a direction with a character beyond the 16-bit range",
         arguments({"--direction", QStringLiteral("North \U0001F697")}),
         beyond_latin1("direction of traffic", "\U0001F697")},
        {"a zone", arguments({"--zone", QStringLiteral("\u20ac zone")}),
         beyond_latin1("survey zone", "\u20ac")},
        {"a posted speed", arguments({"--posted", QStringLiteral("35\u2009")}),
         beyond_latin1("posted speed limit", "\u2009")},
        {"a trailer", arguments({"--trailer", QStringLiteral("\u03a9")}),
         beyond_latin1("trailer letter", "\u03a9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(db().count("Header"), 0);
    EXPECT_EQ(db().count("Veh_Data"), 0);

    // Letters of Western European languages are stored exactly as given.
    const CommandRun stored =
        run_quarvo(arguments({"--location", QStringLiteral("Caf\u00e9 M\u00fcller, Stra\u00dfe")}));
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(db().value("SELECT \"Location\" FROM \"Header\""),
              std::optional<std::string>("Caf\xe9 M\xfcller, Stra\xdf"
                                         "e"));
}

// A file name as the user wrote it, and control characters from a dump shown, never sent raw.
TEST_P(ImportCommand, OutsideTextInItsMessagesIsShownReadably) {
    const QString missing = db().folder() + QStringLiteral("/donn\u00e9es.log");
    QStringList missing_file = arguments();
    missing_file[1] = missing;
    // The dump's posted speed field (characters 78 to 80) holds the start of an escape sequence.
    std::string text = read_survey_log(dump_path.toStdString()).value();
    text.replace(77, 3, "\x1b[2");
    const QString escaping = db().folder() + "/escaping.log";
    ASSERT_TRUE(save_survey_log(escaping.toStdString(), text).ok());
    QStringList escaping_dump = arguments();
    escaping_dump[1] = escaping;
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a file name in UTF-8", missing_file, 2,
         missing.toStdString() + ": No such file or directory\n"},
        {"an escape sequence from the dump", escaping_dump, 1,
         "The posted speed limit \"\\x1b[2\" is not a number. Correct it and try again.\n"},
        {"a control character given", arguments({"--posted", "3\a"}), 1,
         "The posted speed limit \"3\\x07\" is not a number. Correct it and try again.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

QUARVO_ON_EACH_ENGINE(ImportCommand);

TEST(ImportCommandPassword, APasswordFromTheEnvironmentIsNeverShown) {
    QTemporaryDir dir;
    const std::string dump = testing_support::survey_dump("5,+,31,+++*");
    ASSERT_TRUE(save_survey_log((dir.path() + "/survey.log").toStdString(), dump).ok());
    qputenv("PGPASSWORD", "s3cret");
    const CommandRun run =
        run_quarvo({"import", dir.path() + "/survey.log", "--location", "x", "--direction", "x",
                    "--zone", "x", "--database", "postgresql://office@127.0.0.1:1/surveys"});
    qunsetenv("PGPASSWORD");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("The survey database postgresql://office@127.0.0.1:1/surveys cannot "
                            "be opened",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace quarvo

#include "dump/records.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dump/survey_clock.h"
#include "dump/values.h"
#include "tests/case_name.h"

namespace quarvo {
namespace {

// The first CR LF pair removed again and again, as literally as it can be written.
std::string naive_strip(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);
    return text;
}

TEST(StripLineBreaks, Examples) {
    EXPECT_EQ(strip_line_breaks("5,+,3\r\n1,"), "5,+,31,");
    EXPECT_EQ(strip_line_breaks("\r\r\n\n"), "");
    EXPECT_EQ(strip_line_breaks("a\r\r\r\n\n\nb"), "ab");
    EXPECT_EQ(strip_line_breaks("\n\r"), "\n\r");
    EXPECT_EQ(strip_line_breaks("1\r2\n3"), "1\r2\n3");
    EXPECT_EQ(strip_line_breaks("\r\n\r\n"), "");
    EXPECT_EQ(strip_line_breaks(""), "");
}

TEST(StripLineBreaks, EqualsTheRepeatedRemovalOnRandomTexts) {
    std::mt19937 random(20061209);
    const char alphabet[] = {'\r', '\n', '\r', '\n', 'a', ','};
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        ASSERT_EQ(strip_line_breaks(text), naive_strip(text)) << testing::PrintToString(text);
    }
}

TEST(CutHeader, DropsTheHeaderAndItsClose) {
    EXPECT_EQ(*cut_header("header*12345rest"), "rest");
    EXPECT_EQ(*cut_header("header*1*345rest"), "rest");  // a "*" within the close is skipped
    EXPECT_EQ(*cut_header("*12345"), "");
    EXPECT_EQ(cut_header("no close at all").error().kind, ExtractionError::NoHeaderClose);
    EXPECT_EQ(cut_header("header*1234").error().kind, ExtractionError::ShortHeaderClose);
}

TEST(CutEnd, KeepsFiveCharactersAfterTheThirdPlus) {
    EXPECT_EQ(*cut_end("5,+,31,20,-,44,38,+,29,52,?,35,60,+,40,71,+,36,90,-,42,95,*,38,99,*,41,"),
              "5,+,31,20,-,44,38,+,29,5");
    EXPECT_EQ(*cut_end("+++*"), "+++*");  // fewer than five characters follow: all are kept
    EXPECT_EQ(cut_end("5,+,31,20,-,44,").error().kind, ExtractionError::NoRecordEnd);
    EXPECT_EQ(cut_end("5,+,31,20,+,44,-,-,*").error().kind, ExtractionError::TooFewApproaching);
    EXPECT_EQ(cut_end("*++++").error().kind, ExtractionError::TooFewApproaching);
}

SurveyHeader survey_header(std::string start_time = "08:30", std::string date = "06/09/2001") {
    SurveyHeader header;
    header.Input_Start_Time = std::move(start_time);
    header.Input_Batch_Date = std::move(date);
    return header;
}

// What the header cut leaves: any header, its close, then the stream under test.
std::string dump_with_stream(const std::string& stream) {
    return "HEADER*CLOSE" + stream;
}

struct StreamCase {
    const char* name;
    std::string stream;
    std::vector<std::vector<std::string>> records;  // Offset, Veh_Direction, Speed
};
QUARVO_PRINT_CASE_BY_NAME(StreamCase)

class ExtractStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ExtractStream, GivesTheRecordsOfTheKeptStream) {
    auto records = extract_vehicle_records(dump_with_stream(GetParam().stream), survey_header());
    ASSERT_TRUE(records) << records.error().message();
    std::vector<std::vector<std::string>> fields;
    for (const auto& r : *records) fields.push_back({r.Offset, r.Veh_Direction, r.Speed});
    EXPECT_EQ(fields, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractStream,
    testing::Values(
        StreamCase{"two_digit_speed",
                   "5,+,31,20,-,44,38,+,29,52,?,35,60,+,40,71,+,36,90,-,42,95,*,38,99,*,41,",
                   {{"5", "+", "31"}, {"20", "-", "44"}, {"38", "+", "29"}}},
        StreamCase{"three_digit_speed_ends_on_its_comma",
                   "5,+,31,20,-,44,38,+,129,52,?,35,60,+,40,71,+,36,90,-,42,95,*,38,",
                   {{"5", "+", "31"}, {"20", "-", "44"}, {"38", "+", "129"}}},
        StreamCase{"one_digit_speed",
                   "5,+,31,20,-,44,38,+,9,52,?,35,60,+,40,71,+,36,90,-,42,95,*,38,",
                   {{"5", "+", "31"}, {"20", "-", "44"}, {"38", "+", "9"}}},
        StreamCase{"line_breaks_inside_fields_vanish",
                   "5,+,3\r\n1,2\r\r\n\n0,-,44,38,+,9,5,+,1,6,+,2,*",
                   {{"5", "+", "31"}, {"20", "-", "44"}, {"38", "+", "9"}}},
        StreamCase{"lone_cr_and_lf_stay_in_their_field",
                   "5,+\n,3\r1,6,+,1,7,+,2,8,+,3,*",
                   {{"5", "+\n", "3\r1"}, {"6", "+", "1"}}},
        StreamCase{"empty_field_before_direction_is_skipped",
                   "5,,+,31,6,+,1,7,+,2,8,+,3,*",
                   {{"5", "+", "31"}, {"6", "+", "1"}}},
        StreamCase{"empty_speed_completes_the_record",
                   "7,+,,31,9,+,1,+,2,+,3,+,4,*",
                   {{"7", "+", ""}, {"31", "9", "+"}, {"1", "+", "2"}}},
        StreamCase{"direction_field_is_taken_unchanged",
                   "5,X,31,6,+,1,7,+,2,8,+,3,*",
                   {{"5", "X", "31"}, {"6", "+", "1"}}},
        StreamCase{"spaces_are_kept",
                   " 5, +,31 ,6,+,1,7,+,2,8,+,3,*",
                   {{" 5", " +", "31 "}, {"6", "+", "1"}}},
        StreamCase{"unfinished_record_is_dropped", "5,+,1,8,+,2,9,+,3,*", {{"5", "+", "1"}}},
        StreamCase{"no_complete_record", "5,+,++*", {}}),
    testing_support::CaseName());

TEST(ExtractVehicleRecords, TimesAndDatesOfTheRecords) {
    auto records = extract_vehicle_records(
        dump_with_stream("0,+,35,3725,-,41,90061,+,29,90062,+,30,90063,+,31,*"),
        survey_header("08:30", "06/09/2001"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0], (VehicleRecord{"0", "+", "35", "08:30 AM", "06/09/01"}));
    EXPECT_EQ((*records)[1], (VehicleRecord{"3725", "-", "41", "09:32 AM", "06/09/01"}));
    EXPECT_EQ((*records)[2], (VehicleRecord{"90061", "+", "29", "09:31 AM", "06/10/01"}));
}

TEST(ExtractVehicleRecords, OffsetsThatReadAsNumbersInOtherForms) {
    auto records =
        extract_vehicle_records(dump_with_stream(" 60,+,35,89.5,-,41,1,+,2,3,+,4,5,+,6,*"),
                                survey_header("08:30", "06/09/2001"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].Time, "08:31 AM");
    EXPECT_EQ((*records)[1].Time, "08:31 AM");  // 89.5 rounds to the even 90
}

TEST(ExtractVehicleRecords, StartDateThatIsNotADate) {
    auto with_record = extract_vehicle_records(dump_with_stream("5,+,31,6,+,1,7,+,2,8,+,3,*"),
                                               survey_header("08:30", "06/31/2001"));
    ASSERT_FALSE(with_record);
    EXPECT_EQ(with_record.error().kind, ExtractionError::NonDateStart);
    EXPECT_EQ(with_record.error().message(), "The survey data has a NON-date element");

    auto without =
        extract_vehicle_records(dump_with_stream("5,+,++*"), survey_header("08:30", "not a date"));
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->empty());
}

struct FailureCase {
    const char* name;
    std::string dump;
    SurveyHeader header;
    ExtractionError kind;
    std::string message;
};
QUARVO_PRINT_CASE_BY_NAME(FailureCase)

class ExtractionFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ExtractionFailures, EndCleanlyWithTheirMessage) {
    auto records = extract_vehicle_records(GetParam().dump, GetParam().header);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().kind, GetParam().kind);
    EXPECT_EQ(records.error().message(), GetParam().message);
}

const std::string again = " Download the survey again, or correct the saved file.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractionFailures,
    testing::Values(
        FailureCase{"no_star_at_all", "5,+,31,6,+,1,", survey_header(),
                    ExtractionError::NoHeaderClose,
                    "The survey data has no \"*\" closing its header." + again},
        FailureCase{"short_close", "HEADER*AB", survey_header(), ExtractionError::ShortHeaderClose,
                    "The survey data ends inside the close of its header." + again},
        FailureCase{"no_end_of_records", dump_with_stream("5,+,31,6,+,1,"), survey_header(),
                    ExtractionError::NoRecordEnd,
                    "The survey data has no end of records after the header." + again},
        FailureCase{"fewer_than_three_plus", dump_with_stream("5,+,31,6,-,1,7,+,2,*"),
                    survey_header(), ExtractionError::TooFewApproaching,
                    "The survey data has fewer than three approaching (\"+\") vehicles before its "
                    "end of records." +
                        again},
        FailureCase{"offset_not_a_number", dump_with_stream("5,+,31,6x,+,1,7,+,2,8,+,3,*"),
                    survey_header(), ExtractionError::BadOffset,
                    "Vehicle record 2 has a time offset that is not a number: \"6x\"." + again},
        FailureCase{
            "offset_too_large", dump_with_stream("99999999999,+,31,7,+,2,8,+,3,*"), survey_header(),
            ExtractionError::OffsetTooLarge,
            "Vehicle record 1 has a time offset too large to be a time: \"99999999999\"." + again},
        FailureCase{"start_time_not_a_time", dump_with_stream("5,+,31,6,+,1,7,+,2,8,+,3,*"),
                    survey_header("8:x5"), ExtractionError::BadStartTime,
                    "The survey start time \"8:x5\" is not a time of the form hh:mm. Correct it in "
                    "the header and try again."},
        FailureCase{"offset_is_read_before_the_date",
                    dump_with_stream("x,+,31,6,+,1,7,+,2,8,+,3,*"),
                    survey_header("08:30", "not a date"), ExtractionError::BadOffset,
                    "Vehicle record 1 has a time offset that is not a number: \"x\"." + again}),
    testing_support::CaseName());

TEST(VisitVehicleRecords, StopsWhenTheVisitorSaysSo) {
    std::size_t seen = 0;
    auto visited =
        visit_vehicle_records(dump_with_stream("5,+,31,6,+,1,7,+,2,8,+,3,9,+,4,*"), survey_header(),
                              [&](const VehicleRecordView&) { return ++seen < 2; });
    ASSERT_TRUE(visited);
    EXPECT_EQ(*visited, 2u);
    EXPECT_EQ(seen, 2u);
}

// What the extraction must give, worked out on the whole text: the dump less its line breaks
// made at once, cut by cut_header and cut_end, split at commas (an empty offset or direction is
// no field), up to the first offset that reads as no number.
struct WholeReading {
    std::vector<std::vector<std::string>> records;  // Offset, Veh_Direction, Speed
    std::optional<ExtractionError> error;
};

WholeReading read_whole(std::string_view dump) {
    WholeReading reading;
    const std::string stripped = strip_line_breaks(dump);
    auto after_header = cut_header(stripped);
    auto stream = after_header ? cut_end(*after_header) : fail(after_header.error());
    if (!stream) {
        reading.error = stream.error().kind;
        return reading;
    }
    std::vector<std::string> fields;
    for (std::size_t from = 0, comma; (comma = stream->find(',', from)) != std::string::npos;
         from = comma + 1) {
        std::string field(stream->substr(from, comma - from));
        if (fields.size() < 2 && field.empty()) continue;
        fields.push_back(std::move(field));
        if (fields.size() < 3) continue;
        if (auto offset = whole_of_text(fields[0]); !offset) {
            reading.error = offset.error() == ValueError::Overflow ? ExtractionError::OffsetTooLarge
                                                                   : ExtractionError::BadOffset;
            return reading;
        }
        reading.records.push_back(std::move(fields));
        fields.clear();
    }
    return reading;
}

// Dumps of a few records with line breaks anywhere, a header and end marks or not, and bytes
// that belong to no record.
std::string random_dump(std::mt19937& random) {
    const char* const breaks[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r\r\n\n", "\r", "\n", "\n\r"};
    const char* const bytes[] = {",", "+", "-", "?", "*", "1", "23", "x", " "};
    auto noise = [&](std::size_t most, bool any_byte) {
        std::string text;
        for (std::size_t n = random() % (most + 1); n > 0; --n)
            text += any_byte && random() % 2 ? bytes[random() % std::size(bytes)]
                                             : breaks[random() % std::size(breaks)];
        return text;
    };
    if (random() % 8 == 0) return noise(40, true);
    std::string dump = noise(6, true) + "*" + noise(3, true) + "CLOSE";
    for (std::size_t n = random() % 16; n > 0; --n)
        dump += std::to_string(random() % 1000) + noise(1, random() % 8 == 0) + "," +
                "++-?"[random() % 4] + noise(1, false) + "," + std::to_string(random() % 100) +
                noise(1, false) + ",";
    return dump + noise(2, false) + "*" + noise(8, true);
}

TEST(VisitVehicleRecords, ReadAPartAtATimeTheRecordsAreThoseOfTheWholeText) {
    std::mt19937 random(20061209);
    const SurveyHeader header = survey_header();
    for (int round = 0; round < 20000; ++round) {
        const std::string dump = random_dump(random);
        const WholeReading whole = read_whole(dump);
        for (std::size_t part : {0UL, 1UL, 2UL, 3UL, 5UL, 16UL, 1UL << 16}) {
            std::vector<std::vector<std::string>> records;
            auto visited = visit_vehicle_records(
                dump, header,
                [&](const VehicleRecordView& r) {
                    records.push_back({std::string(r.Offset), std::string(r.Veh_Direction),
                                       std::string(r.Speed)});
                    return true;
                },
                part);
            SCOPED_TRACE(testing::PrintToString(dump) + " in parts of " + std::to_string(part));
            ASSERT_EQ(visited ? std::nullopt : std::optional(visited.error().kind), whole.error);
            ASSERT_EQ(records, whole.records);
            if (visited) {
                ASSERT_EQ(*visited, records.size());
            }
        }
    }
}

struct ClockCase {
    const char* start;
    int32_t offset;
    int32_t days, hours, minutes;
    const char* time_text;
    int32_t day_count;
};

TEST(SurveyClock, PartsCarriesAndTexts) {
    const ClockCase cases[] = {
        {"08:30", 3725, 0, 1, 2, "09:32 AM", 0},   {"08:30", 90061, 1, 1, 1, "09:31 AM", 1},
        {"23:59", 60, 0, 0, 1, "12:00 AM", 1},     {"22:45", 5400, 0, 1, 30, "12:15 AM", 1},
        {"11:59", 60, 0, 0, 1, "12:00 PM", 0},     {"13:05", 0, 0, 0, 0, "01:05 PM", 0},
        {"08:30", 59, 0, 0, 0, "08:30 AM", 0},     {"00:00", 86399, 0, 23, 59, "11:59 PM", 0},
        {"23:30", 172800, 2, 0, 0, "11:30 PM", 2}, {"23:59", 86400 + 60, 1, 0, 1, "12:00 AM", 2},
    };
    for (const auto& c : cases) {
        auto clock = SurveyClock::work_out(c.start, c.offset);
        EXPECT_TRUE(clock) << c.start << " " << c.offset;
        if (!clock) continue;
        EXPECT_EQ(clock->offset_days, c.days) << c.offset;
        EXPECT_EQ(clock->offset_hours, c.hours) << c.offset;
        EXPECT_EQ(clock->offset_minutes, c.minutes) << c.offset;
        EXPECT_EQ(clock->time_text, c.time_text) << c.start << " " << c.offset;
        EXPECT_EQ(clock->day_count, c.day_count) << c.start << " " << c.offset;
    }
    auto late = SurveyClock::work_out("23:59", 60);
    EXPECT_EQ(*late->date_text("06/09/2001"), "06/10/01");
    EXPECT_EQ(*late->date_text("12/31/2001"), "01/01/02");
    EXPECT_EQ(late->date_text("junk").error(), ValueError::NotADate);
    EXPECT_EQ(SurveyClock::work_out("8:", 60).error(), ValueError::NotANumber);
    EXPECT_EQ(SurveyClock::work_out("", 60).error(), ValueError::NotANumber);
}

}  // namespace
}  // namespace quarvo

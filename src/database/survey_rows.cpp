#include "database/survey_rows.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "dump/values.h"

namespace quarvo {
namespace {

bool plain_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number beyond 64 bits would be kept by PostgreSQL exactly and turned by SQLite into an
// approximate real number; a decimal text is kept alike by both.
bool fits_both_engines(std::string_view column) {
    const bool negative = !column.empty() && column.front() == '-';
    if (negative) column.remove_prefix(1);
    if (!plain_digits(column)) return true;
    while (column.size() > 1 && column.front() == '0') column.remove_prefix(1);
    const std::string_view largest = negative ? "9223372036854775808" : "9223372036854775807";
    return column.size() < largest.size() || (column.size() == largest.size() && column <= largest);
}

enum class NumberProblem { NotANumber, TooLarge };

// A numeric column takes a number only, and both engines must read it alike: plain digits go as
// they are, any other number as its plain decimal text.
Result<std::string, NumberProblem> number_for_column(std::string_view text) {
    std::string column;
    if (plain_digits(text)) {
        column = text;
    } else {
        auto number = parse_number(text);
        if (!number) return fail(NumberProblem::NotANumber);
        if (!std::isfinite(*number)) return fail(NumberProblem::TooLarge);
        column = number_text(*number);
    }
    if (!fits_both_engines(column)) return fail(NumberProblem::TooLarge);
    return column;
}

// A text in a message: a very long one shows its start and its length.
std::string quoted_text(std::string_view text) {
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, 30)) + "...\" (" + std::to_string(text.size()) +
           " characters)";
}

// Both drivers end a text at a NUL byte, or refuse it; no other byte is a problem.
bool storable(std::string_view text) {
    return text.find('\0') == std::string_view::npos;
}

// The survey's fields that go into the Header row, as the operator knows them.
const std::pair<const char*, std::string SurveyHeader::*> header_words[] = {
    {"batch number", &SurveyHeader::Input_Batch_Number},
    {"location code", &SurveyHeader::Input_Location_Code},
    {"location", &SurveyHeader::Input_Location},
    {"start date", &SurveyHeader::Input_Batch_Date},
    {"start time", &SurveyHeader::Input_Start_Time},
    {"posted speed", &SurveyHeader::Input_Posted_Speed},
    {"high speed cutoff", &SurveyHeader::Input_Cutoff_Set},
    {"high speed alarm", &SurveyHeader::Input_Alarm_Set},
    {"radar mode", &SurveyHeader::Combo1},
    {"direction", &SurveyHeader::Input_Direction},
    {"zone", &SurveyHeader::Input_Zone},
};

}  // namespace

std::optional<RowRefusal> header_refusal(const SurveyHeader& header) {
    for (const auto& [words, field] : header_words)
        if (!storable(header.*field))
            return RowRefusal{std::string("The survey's ") + words +
                              " holds a character that the database cannot store (a NUL byte). "
                              "Correct it in the header and try again."};
    return std::nullopt;
}

Result<VehicleColumns, RowRefusal> vehicle_columns(const VehicleRecordView& r,
                                                   std::size_t position) {
    // Named in a refusal only: a survey's records are millions.
    const auto record = [position] { return "Vehicle record " + std::to_string(position); };
    // An offset that holds one is no number, and the extraction refuses it.
    for (auto [words, text] : {std::pair{"direction", r.Veh_Direction}, {"speed", r.Speed}})
        if (!storable(text))
            return fail(RowRefusal{record() +
                                   " holds a character that the database cannot store (a NUL "
                                   "byte) in its " +
                                   words +
                                   ". Download the survey again, or correct the saved file."});
    VehicleColumns columns;
    // The extraction has read every offset as a number that fits a whole number already.
    auto offset = number_for_column(r.Offset);
    columns.offset = offset ? std::move(*offset) : std::string(r.Offset);
    // An empty speed field is a vehicle without a measured speed.
    if (r.Speed.empty()) return columns;
    auto speed = number_for_column(r.Speed);
    if (!speed) {
        const char* what = speed.error() == NumberProblem::NotANumber
                               ? " has a speed that is not a number: "
                               : " has a speed too large to be stored: ";
        return fail(RowRefusal{record() + what + quoted_text(r.Speed) + ".", true});
    }
    columns.speed = std::move(*speed);
    return columns;
}

}  // namespace quarvo

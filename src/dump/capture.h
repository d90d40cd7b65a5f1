#pragma once

// Finishing a captured survey dump: the end marks, the header fields at their fixed positions and
// the batch number.

#include <span>
#include <string>
#include <string_view>

namespace quarvo {

// The whole dump in arrival order, one received byte per character, CR and LF included.
// Positions in the dump's description count from 1; indexes here count from 0.
using CaptureBuffer = std::string;

// The header of the survey being prepared. Every field is text and bears the name of the window
// control that holds it; the start values are the window's.
struct SurveyHeader {
    std::string Input_Batch_Date;
    std::string Input_Start_Time;
    std::string Input_Batch_Number;
    std::string Input_Location_Code;
    std::string Input_Posted_Speed;
    std::string Input_Cutoff_Set;
    std::string Input_Alarm_Set;
    std::string Input_Min_Speed = "5";
    std::string Input_Max_Speed = "200";
    std::string Label38 = "Label38";
    std::string Trailer_code = "A";
    std::string Input_Location;
    std::string Input_Direction;
    std::string Input_Zone;
    std::string Combo1 = "MPH";

    friend bool operator==(const SurveyHeader&, const SurveyHeader&) = default;
};

// Overwrites the last direction characters near the end with "*" so that the record extraction
// can find where the records end. Never examines the last character nor anything before the first.
void mark_capture_end(std::span<char> buffer);
inline void mark_capture_end(CaptureBuffer& buffer) {
    mark_capture_end(std::span<char>(buffer));
}

// Reads the header fields from their fixed positions; a piece past the end is shortened or empty.
void extract_survey_header(std::string_view buffer, SurveyHeader& header);

// Input_Batch_Number becomes the date stamp, "-" and the trailer text.
void compose_batch_number(SurveyHeader& header);

}  // namespace quarvo

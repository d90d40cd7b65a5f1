#pragma once

// The seven boxes of the header modification panel: Text4(i) with its hint Label48(i), and the
// field of the survey header that the box overwrites.

#include <string>

#include "dump/capture.h"
#include "ui/controls/twips.h"

namespace quarvo {

struct HeaderBox {
    int top;  // of the box Text4(i), in twips
    std::string SurveyHeader::*field;
    const char* hint;  // Label48(i)
    Twips hint_place;
};

// Index i is Text4(i) with its hint Label48(i).
inline const HeaderBox header_boxes[7] = {
    {1650,
     &SurveyHeader::Input_Batch_Date,
     "Start Date format is \"mm/dd/yyyy\"",
     {405, 1665, 2715, 285}},
    {1995,
     &SurveyHeader::Input_Start_Time,
     "Start Start time format is \"hh:mm\"",
     {435, 2025, 2730, 285}},
    {2445,
     &SurveyHeader::Input_Batch_Number,
     "Batch Number is \"mmddyy-A\"             A can be any letter from A to Z",
     {525, 2340, 2730, 495}},
    {2895,
     &SurveyHeader::Input_Location_Code,
     "Location code is any 5 digits",
     {690, 2940, 2730, 285}},
    {3270, &SurveyHeader::Input_Posted_Speed, "Posted Speed is \"035\"", {1095, 3330, 2730, 285}},
    {3630, &SurveyHeader::Input_Cutoff_Set, "High Speed Cutoff is \"040\"", {810, 3690, 2745, 285}},
    {3990, &SurveyHeader::Input_Alarm_Set, "High Speed Alarm is \"045\"", {840, 4035, 2760, 285}},
};

}  // namespace quarvo

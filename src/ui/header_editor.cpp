// The header modification panel: seven boxes that overwrite header fields read from the dump.

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "ui/controls.h"
#include "ui/download.h"

namespace quarvo {
namespace {

struct HeaderBox {
    int top;  // of the box Text4(i), in twips
    std::string SurveyHeader::*field;
    const char* hint;  // Label48(i)
    Twips hint_place;
};

// Index i is Text4(i) with its hint Label48(i).
const HeaderBox header_boxes[7] = {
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

}  // namespace

void Download::build_header_editor() {
    ModifyFrame =
        add_frame(Frame1, QStringLiteral("ModifyFrame"), {285, -15, 4320, 5355}, beige(), true);
    const LabelLook hint_look{beige(), false, Qt::AlignLeft, {}};
    const LabelLook red_look{beige(), false, Qt::AlignLeft, red()};

    Label42 = add_label(ModifyFrame, QStringLiteral("Label42"), {135, 240, 4035, 345},
                        QStringLiteral("Caution! Proceed only after reading instructions"),
                        {red(), true, Qt::AlignHCenter, QColor(255, 255, 128)});
    Label43 = add_label(
        ModifyFrame, QStringLiteral("Label43"), {210, 765, 3900, 810},
        QStringLiteral("Header information is used for all database calculations and must be "
                       "accurate. Format is as follows.") +
            QString(9, u' ') +
            QStringLiteral("NOTE: change only those fields needed - blank entries will leave "
                           "header fields as they were."),
        red_look);
    for (int i = 0; i < 7; ++i) {
        Text4[i] = add_text_box(ModifyFrame, element_name("Text4", i),
                                {2910, header_boxes[i].top, 1185, 315});
        Label48[i] = add_label(ModifyFrame, element_name("Label48", i), header_boxes[i].hint_place,
                               QLatin1String(header_boxes[i].hint), hint_look);
    }
    Label48[7] = add_label(ModifyFrame, element_name("Label48", 7), {840, 4500, 2760, 285},
                           QStringLiteral("Do not use quotes in the input boxes."), red_look);
    Command13 = add_button(ModifyFrame, QStringLiteral("Command13"), {885, 4830, 2595, 360},
                           QStringLiteral("Apply Changes and Close"));

    std::vector<QWidget*> order(Text4.begin(), Text4.end());
    order.insert(order.end(), Label48.begin(), Label48.end());
    order.insert(order.end(), {Label42, Label43, Command13});
    stack(order);
}

void Download::open_header_editor() {
    ModifyFrame->show();
    for (QLineEdit* box : Text4) box->clear();
}

void Download::apply_header_edits() {
    SurveyHeader header = read_survey_header();
    // A box of blanks is not empty: it replaces its field like any other text.
    for (std::size_t i = 0; i < Text4.size(); ++i)
        if (!Text4[i]->text().isEmpty())
            header.*header_boxes[i].field = to_latin1(Text4[i]->text());
    write_survey_header(header);
    ModifyFrame->hide();
}

}  // namespace quarvo

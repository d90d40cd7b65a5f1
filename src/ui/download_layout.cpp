// The window's panels and controls: places, sizes, captions and colours as designed, in twips.

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "dump/header_check.h"
#include "ui/controls.h"
#include "ui/download.h"
#include "ui/header_boxes.h"
#include "ui/input_validators.h"

namespace quarvo {
namespace {

QString blanks(int count) {
    return QString(count, u' ');
}

const LabelLook transparent_centred{{}, false, Qt::AlignHCenter, {}};

}  // namespace

void Download::build_hidden_labels() {
    // Behind Frame1 and never shown; the summary writes a Summary row through them.
    for (std::size_t i = 0; i < summary_labels.size(); ++i) {
        summary_label_controls_[i] =
            add_label(this, QLatin1String(summary_labels[i].label), {0, 0, 0, 0}, {});
        summary_label_controls_[i]->hide();
    }
}

void Download::build_frame1() {
    Frame1 = add_frame(this, QStringLiteral("Frame1"), {-15, -15, 10695, 7845}, beige(), false);
    build_header_editor();
    SaveLog = add_button(Frame1, QStringLiteral("SaveLog"), {1245, 4920, 2430, 405},
                         QStringLiteral("Save this file as \"radar.log\""));
    ProcessPanel =
        add_frame(Frame1, QStringLiteral("ProcessPanel"), {510, 105, 3885, 4620}, beige(), true);
    FinishPanel =
        add_frame(Frame1, QStringLiteral("FinishPanel"), {4770, -15, 5340, 5235}, beige(), true);
    CommPanel =
        add_frame(Frame1, QStringLiteral("CommPanel"), {690, 720, 3570, 2160}, beige(), true);
    Command1 = add_button(Frame1, QStringLiteral("Command1"), {9600, 7320, 915, 315},
                          QStringLiteral("Close"));
    // Not one of the designed controls: in the free strip beside "Close", over nothing.
    Reports = add_button(Frame1, QStringLiteral("Reports"), {7560, 7320, 1935, 315},
                         QStringLiteral("Survey Reports..."));
    BlockPanel =
        add_frame(Frame1, QStringLiteral("BlockPanel"), {1290, 5610, 2250, 1110}, beige(), true);

    txtTerm = new QTextEdit(Frame1);
    txtTerm->setObjectName(QStringLiteral("txtTerm"));
    txtTerm->setGeometry(to_pixels({390, 5355, 9735, 1890}));
    txtTerm->setFont(dump_view_font());
    txtTerm->setLineWrapMode(QTextEdit::NoWrap);
    txtTerm->setAcceptRichText(false);
    // Only the window writes the dump view; nothing typed there would count.
    txtTerm->setReadOnly(true);
    txtTerm->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtTerm->setFocusPolicy(Qt::StrongFocus);
    txtTerm->setTabChangesFocus(true);

    Command14 = add_button(Frame1, QStringLiteral("Command14"), {1170, 3270, 2580, 645},
                           QStringLiteral("Process the old \"radar.log\" file."));
    Label6 = add_label(Frame1, QStringLiteral("Label6"), {300, 7470, 960, 255},
                       QStringLiteral("Rev 1.2.1"), {{}, true, Qt::AlignHCenter, {}});
    // The label keeps its designed text; the version of the program is one hover away.
    if (!QCoreApplication::applicationVersion().isEmpty())
        Label6->setToolTip(application_title() + u' ' + QCoreApplication::applicationVersion());

    build_port_panel();
    build_download_panel();
    build_block_counter();
    build_finish_panel();

    stack({ModifyFrame, SaveLog, ProcessPanel, FinishPanel, CommPanel, Command1, BlockPanel,
           txtTerm, Command14, Label6});
    Frame1->raise();
}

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

void Download::build_port_panel() {
    Option1[0] = add_option(CommPanel, element_name("Option1", 0), {390, 1125, 1290, 240},
                            QStringLiteral("Comm port #1"), beige());
    Option1[1] = add_option(CommPanel, element_name("Option1", 1), {1815, 1140, 1290, 240},
                            QStringLiteral("Comm port #2"), beige());
    // Of the two option buttons the Tab key visits only the selected one.
    auto follow_selection = [this] {
        for (QRadioButton* option : Option1)
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton* option : Option1)
        connect(option, &QRadioButton::toggled, this, follow_selection);
    Option1[0]->setChecked(true);
    Command7 = add_button(CommPanel, QStringLiteral("Command7"), {1290, 1590, 885, 390},
                          QStringLiteral("OK"));
    Label4 = add_label(CommPanel, QStringLiteral("Label4"), {1140, 240, 420, 195}, {});
    Label11 = add_label(CommPanel, QStringLiteral("Label11"), {180, 225, 3165, 675},
                        QStringLiteral("To download radar / sign data you must first select an "
                                       "available communication port from the list options below"),
                        {beige(), false, Qt::AlignHCenter, {}});
    // Not one of the designed controls: in the free corner right of "OK", over nothing.
    Devices = add_button(CommPanel, QStringLiteral("Devices"), {2340, 1620, 1065, 330},
                         QStringLiteral("Devices..."));
    stack({Option1[0], Option1[1], Command7, Devices, Label4, Label11});
}

void Download::build_download_panel() {
    Process_Data = add_button(ProcessPanel, QStringLiteral("Process_Data"), {750, 4125, 2415, 375},
                              QStringLiteral("Process The Imported Data"));
    Label2 = add_label(ProcessPanel, QStringLiteral("Label2"), {240, 3780, 3420, 255},
                       QStringLiteral("comm choice"), {{}, false, Qt::AlignHCenter, red()});
    Label1 = add_label(ProcessPanel, QStringLiteral("Label1"), {195, 195, 3495, 495},
                       blanks(13) + QStringLiteral("DO NOT PRESS ANY BUTTONS") + blanks(11) +
                           QStringLiteral("until your data has finished downloading!"),
                       {red(), true, Qt::AlignHCenter, QColor(255, 255, 0)});
    const QString instructions =
        QStringLiteral(
            "To import data you must first attach the provided serial cable from the speed sign "
            "to the computer serial port. You must also connect the input keyboard to the speed "
            "sign to activate the download process.") +
        blanks(2) +
        QStringLiteral(
            "When the cable and keyboard are properly attached you may proced with the data "
            "download process.") +
        blanks(2) +
        QStringLiteral(
            "Press the number (7) on the speed sign keyboard while in the program mode and the "
            "speed sign will immediately download all survey data through the serial cable to "
            "the attached computer. Imported data will show in the window below. Fill out the "
            "missing fields in the form to the right and press the \"Finish\" button to "
            "complete the data import process.");
    Label3 = add_label(ProcessPanel, QStringLiteral("Label3"), {225, 795, 3450, 2895}, instructions,
                       transparent_centred);
    stack({Process_Data, Label2, Label1, Label3});
}

void Download::build_block_counter() {
    Label5 = add_label(BlockPanel, QStringLiteral("Label5"), {270, 195, 1770, 825},
                       blanks(4) + QStringLiteral("Downloading") + blanks(2) +
                           QStringLiteral("Radar") + blanks(82) + QStringLiteral("Data Blocks.."),
                       transparent_centred);
    BlockText = add_label(BlockPanel, QStringLiteral("BlockText"), {285, 420, 1635, 375},
                          QStringLiteral("0"), {{}, false, Qt::AlignHCenter, red()});
    BlockText->setFont(block_count_font());
    stack({Label5, BlockText});
}

void Download::build_finish_panel() {
    build_finish_fields();
    build_finish_buttons();
    build_finish_tags();

    std::vector<QWidget*> order = {Label26,
                                   Input_Batch_Date,
                                   Input_Start_Time,
                                   Combo1,
                                   Trailer_code,
                                   Input_Batch_Number,
                                   Input_Location_Code,
                                   Input_Location,
                                   Input_Direction,
                                   Input_Zone,
                                   Shape2,
                                   Input_Posted_Speed,
                                   Input_Min_Speed,
                                   Input_Max_Speed,
                                   Input_Cutoff_Set,
                                   Input_Alarm_Set,
                                   Command3,
                                   Command2,
                                   Modify,
                                   Shape7,
                                   Label38};
    order.insert(order.end(), tags.begin(), tags.end());
    stack(order);
}

// The header fields of the finish panel, in the order they are stacked.
void Download::build_finish_fields() {
    QWidget* p = FinishPanel;
    Label26 = add_label(
        p, QStringLiteral("Label26"), {375, 210, 4665, 315},
        QStringLiteral("Colored fields must be filled in before field data can be imported."),
        {orange(), true, Qt::AlignHCenter, {}});
    Input_Batch_Date = add_label(p, QStringLiteral("Input_Batch_Date"), {1605, 675, 1155, 255}, {},
                                 display_look());
    Input_Start_Time = add_label(p, QStringLiteral("Input_Start_Time"), {1605, 1020, 1155, 255}, {},
                                 display_look());
    Combo1 = add_drop_down(p, QStringLiteral("Combo1"), {1755, 1365, 840, 315}, orange(),
                           {QStringLiteral("MPH"), QStringLiteral("KPH")}, QStringLiteral("MPH"));
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QChar(c));
    Trailer_code = add_drop_down(p, QStringLiteral("Trailer_code"), {4200, 675, 735, 315},
                                 Qt::white, letters, QStringLiteral("A"));
    // The trailer text becomes part of the batch number.
    Trailer_code->setValidator(new TrailerValidator(Trailer_code));
    Trailer_code->lineEdit()->setMaxLength(static_cast<int>(longest_trailer));
    Input_Batch_Number = add_label(p, QStringLiteral("Input_Batch_Number"), {4185, 1035, 900, 255},
                                   {}, display_look());
    Input_Location_Code = add_label(p, QStringLiteral("Input_Location_Code"),
                                    {4185, 1380, 900, 255}, {}, display_look());
    Input_Location =
        add_text_box(p, QStringLiteral("Input_Location"), {1575, 1785, 3630, 285}, orange());
    Input_Location->setMaxLength(48);
    Input_Direction = add_drop_down(
        p, QStringLiteral("Input_Direction"), {1590, 2130, 1215, 315}, orange(),
        {QStringLiteral("North"), QStringLiteral("North East"), QStringLiteral("East"),
         QStringLiteral("South East"), QStringLiteral("South"), QStringLiteral("South West"),
         QStringLiteral("West"), QStringLiteral("NW")},
        {});
    Input_Zone = add_drop_down(
        p, QStringLiteral("Input_Zone"), {3600, 2145, 1545, 315}, orange(),
        {QStringLiteral("School"), QStringLiteral("Highway"), QStringLiteral("Railroad"),
         QStringLiteral("Construction"), QStringLiteral("Residential"), QStringLiteral("Church"),
         QStringLiteral("Interstate"), QStringLiteral("Hospital"), QStringLiteral("Commercial"),
         QStringLiteral("Airport"), QStringLiteral("Parks & Rec")},
        {});
    Shape2 = add_shape(p, QStringLiteral("Shape2"), {390, 2535, 4740, 1545}, Qt::black, false);
    Input_Posted_Speed =
        add_text_box(p, QStringLiteral("Input_Posted_Speed"), {2160, 2940, 495, 285});
    Input_Posted_Speed->setAlignment(Qt::AlignCenter);
    Input_Min_Speed = add_label(p, QStringLiteral("Input_Min_Speed"), {2145, 3300, 495, 255},
                                QStringLiteral("5"), display_look());
    Input_Max_Speed = add_label(p, QStringLiteral("Input_Max_Speed"), {2145, 3660, 495, 255},
                                QStringLiteral("200"), display_look());
    Input_Cutoff_Set = add_label(p, QStringLiteral("Input_Cutoff_Set"), {4365, 2880, 495, 255}, {},
                                 display_look());
    Input_Alarm_Set =
        add_label(p, QStringLiteral("Input_Alarm_Set"), {4365, 3285, 495, 255}, {}, display_look());
}

void Download::build_finish_buttons() {
    QWidget* p = FinishPanel;
    Command3 = add_button(p, QStringLiteral("Command3"), {420, 4215, 2085, 375},
                          QStringLiteral("<< Download Another File"));
    Command2 = add_button(p, QStringLiteral("Command2"), {2730, 4215, 2370, 375},
                          QStringLiteral("Process Data To Database >>"));
    Modify = add_button(p, QStringLiteral("Modify"), {1530, 4755, 2085, 285},
                        QStringLiteral("Modify Header Information"));
    Shape7 = add_shape(p, QStringLiteral("Shape7"), {1455, 4695, 2220, 405}, red(), true);
    Label38 =
        add_label(p, QStringLiteral("Label38"), {3855, 4755, 1155, 315}, QStringLiteral("Label38"));
}

// The captions beside the controls.
void Download::build_finish_tags() {
    QWidget* p = FinishPanel;
    struct Tag {
        Twips place;
        const char* caption;
    };
    static const Tag tag_table[] = {
        {{180, 690, 1275, 315}, "Survey Start Date"},
        {{180, 1005, 1305, 315}, "Survey Start Time"},
        {{165, 1395, 1440, 315}, "Radar Mode Setting"},
        {{2760, 720, 1275, 315}, "Trailer ID"},
        {{2760, 1050, 1275, 315}, "Batch Number"},
        {{2760, 1395, 1275, 315}, "Location Code"},
        {{180, 1800, 1275, 315}, "Survey Location"},
        {{90, 2175, 1350, 315}, "Direction of Travel"},
        {{2220, 2190, 1275, 315}, "Zone"},
        {{2070, 2580, 1470, 315}, "Radar/Sign Settings"},
        {{600, 2970, 1410, 315}, "Posted Speed Limit"},
        {{570, 3315, 1425, 315}, "Minimum Radar Set"},
        {{510, 3675, 1470, 315}, "Maximum Radar Set"},
        {{2865, 2910, 1410, 315}, "High Speed Cut Off"},
        {{2985, 3285, 1275, 315}, "High Speed Alarm"},
    };
    for (int i = 0; i < static_cast<int>(tags.size()); ++i) {
        const Qt::Alignment alignment = i < 2 ? Qt::AlignLeft : Qt::AlignRight;
        tags[i] = add_label(p, element_name("tags", i), tag_table[i].place,
                            QLatin1String(tag_table[i].caption), {{}, false, alignment, {}});
    }
}

}  // namespace quarvo

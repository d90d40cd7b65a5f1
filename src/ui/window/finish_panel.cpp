/*
 * Builds a fixed-layout form for a survey header and moves that header between its widgets and a
 * plain struct. The constructor creates the controls in three steps, sets their stacking order and
 * forwards button clicks and the trailer choice as the panel's own signals, so the work behind a
 * button is done by whoever connects to them. No second copy of the header is kept: the text in
 * each control is the field's value, written by show_survey_header and collected again by
 * survey_header. Clearing, hiding and binding act directly on those same controls.
 */
#include "ui/window/finish_panel.h"

#include <QLineEdit>
#include <QPushButton>

#include "database/data_source.h"
#include "dump/header_check.h"
#include "ui/controls/controls.h"
#include "ui/controls/header_lists.h"
#include "ui/controls/input_validators.h"

namespace quarvo {
namespace {

// One name for three kinds of control lets show_survey_header treat its fields alike; the
// pointer's type picks the overload, and a DropDownList takes the QComboBox one.
void set_text(Caption* label, const std::string& text) {
    label->setText(from_latin1(text));
}

// Text that is already there is left alone, because setText would move the cursor to the end and
// drop the selection and the undo history. It also bypasses any validator but still cuts to the
// box's maximum length, so a longer text reads back shortened.
void set_text(QLineEdit* box, const std::string& text) {
    const QString shown = from_latin1(text);
    if (box->text() != shown) box->setText(shown);
}

// setEditText changes only the text shown and not the list's current index, so a value that is not
// among the entries can be shown as well. Read the field with currentText, never by index.
void set_text(QComboBox* list, const std::string& text) {
    const QString shown = from_latin1(text);
    if (list->currentText() != shown) list->setEditText(shown);
}

}  // namespace

// The three build steps must run before the rest: the stacking list and the connections use the
// member pointers, which are null until then. The controls are created with this panel as parent.
FinishPanel::FinishPanel(QWidget* frame1) : QFrame(frame1) {
    set_up_frame(this, QStringLiteral("FinishPanel"), {4770, -15, 5340, 5235}, beige(), true);
    build_fields();
    build_buttons();
    build_tags();

    // Every control of the panel is listed here, with the captions from build_tags appended at the
    // end. A new control needs its place in this list too.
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
    // The date stamp is never shown.
    Label38->hide();

    // Signals are connected to signals, so the panel passes each event on without acting on it.
    connect(Trailer_code, &DropDownList::entry_chosen, this, &FinishPanel::trailer_chosen);
    connect(Command3, &QPushButton::clicked, this, &FinishPanel::another_file_pressed);
    connect(Command2, &QPushButton::clicked, this, &FinishPanel::database_pressed);
    connect(Modify, &QPushButton::clicked, this, &FinishPanel::modify_pressed);
}

// The header fields, in the order they are stacked.
void FinishPanel::build_fields() {
    // Places are left, top, width and height in twips, 1440 to the inch, relative to the panel.
    Label26 = add_label(
        this, QStringLiteral("Label26"), {375, 210, 4665, 315},
        QStringLiteral("Colored fields must be filled in before field data can be imported."),
        {orange(), true, Qt::AlignHCenter, {}});
    Input_Batch_Date = add_label(this, QStringLiteral("Input_Batch_Date"), {1605, 675, 1155, 255},
                                 {}, display_look());
    Input_Start_Time = add_label(this, QStringLiteral("Input_Start_Time"), {1605, 1020, 1155, 255},
                                 {}, display_look());
    Combo1 = add_drop_down(this, QStringLiteral("Combo1"), {1755, 1365, 840, 315}, orange(),
                           radar_mode_entries(), QStringLiteral("MPH"));
    // Twenty-six entries of one letter each, with "A" as the starting text.
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QChar(c));
    Trailer_code = add_drop_down(this, QStringLiteral("Trailer_code"), {4200, 675, 735, 315},
                                 Qt::white, letters, QStringLiteral("A"));
    // The trailer text becomes part of the batch number.
    Trailer_code->setValidator(new TrailerValidator(Trailer_code));
    // The limit sits on the list's inner line edit, which exists only while the list is editable.
    // It holds for typed text and for text set by code.
    Trailer_code->lineEdit()->setMaxLength(static_cast<int>(longest_trailer));
    Input_Batch_Number = add_label(this, QStringLiteral("Input_Batch_Number"),
                                   {4185, 1035, 900, 255}, {}, display_look());
    Input_Location_Code = add_label(this, QStringLiteral("Input_Location_Code"),
                                    {4185, 1380, 900, 255}, {}, display_look());
    Input_Location =
        add_text_box(this, QStringLiteral("Input_Location"), {1575, 1785, 3630, 285}, orange());
    Input_Location->setMaxLength(location_length);
    Input_Direction = add_drop_down(this, QStringLiteral("Input_Direction"),
                                    {1590, 2130, 1215, 315}, orange(), direction_entries(), {});
    Input_Zone = add_drop_down(this, QStringLiteral("Input_Zone"), {3600, 2145, 1545, 315},
                               orange(), zone_entries(), {});
    Shape2 = add_shape(this, QStringLiteral("Shape2"), {390, 2535, 4740, 1545}, Qt::black, false);
    Input_Posted_Speed =
        add_text_box(this, QStringLiteral("Input_Posted_Speed"), {2160, 2940, 495, 285});
    Input_Posted_Speed->setAlignment(Qt::AlignCenter);
    // The minimum and maximum start at 5 and 200. clear_dump_fields leaves both alone, so after a
    // header has been shown its values stay until the next one replaces them.
    Input_Min_Speed = add_label(this, QStringLiteral("Input_Min_Speed"), {2145, 3300, 495, 255},
                                QStringLiteral("5"), display_look());
    Input_Max_Speed = add_label(this, QStringLiteral("Input_Max_Speed"), {2145, 3660, 495, 255},
                                QStringLiteral("200"), display_look());
    Input_Cutoff_Set = add_label(this, QStringLiteral("Input_Cutoff_Set"), {4365, 2880, 495, 255},
                                 {}, display_look());
    Input_Alarm_Set = add_label(this, QStringLiteral("Input_Alarm_Set"), {4365, 3285, 495, 255}, {},
                                display_look());
}

void FinishPanel::build_buttons() {
    Command3 = add_button(this, QStringLiteral("Command3"), {420, 4215, 2085, 375},
                          QStringLiteral("<< Download Another File"));
    Command2 = add_button(this, QStringLiteral("Command2"), {2730, 4215, 2370, 375},
                          QStringLiteral("Process Data To Database >>"));
    Modify = add_button(this, QStringLiteral("Modify"), {1530, 4755, 2085, 285},
                        QStringLiteral("Modify Header Information"));
    // The border encloses Modify: it starts 75 twips further left and 60 higher, and ends 60
    // beyond the button's right and bottom edges (3675 against 3615, 5100 against 5040). Move or
    // resize the two together.
    Shape7 = add_shape(this, QStringLiteral("Shape7"), {1455, 4695, 2220, 405}, red(), true);
    // Though hidden, this caption carries a header field: show_survey_header writes it and
    // survey_header reads it back.
    Label38 = add_label(this, QStringLiteral("Label38"), {3855, 4755, 1155, 315},
                        QStringLiteral("Label38"));
}

// The captions beside the controls.
void FinishPanel::build_tags() {
    struct Tag {
        Twips place;
        const char* caption;
    };
    // The rows match tags by index and must be as many as its 15 elements, since the loop below
    // runs over tags and would read past a shorter table.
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
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // Rows 0 and 1, the start date and the start time, are aligned left; from row 2 on the
        // captions are aligned right, towards their controls.
        const Qt::Alignment alignment = i < 2 ? Qt::AlignLeft : Qt::AlignRight;
        tags[i] = add_label(this, element_name("tags", static_cast<int>(i)), tag_table[i].place,
                            QLatin1String(tag_table[i].caption), {{}, false, alignment, {}});
    }
}

// The result is a snapshot of what the controls show now, including edits by the operator; nothing
// is checked here, and an empty control gives an empty field. A field added to the header must be
// added here and in show_survey_header, or it is lost between the two.
SurveyHeader FinishPanel::survey_header() const {
    SurveyHeader h;
    h.Input_Batch_Date = to_latin1(Input_Batch_Date->text());
    h.Input_Start_Time = to_latin1(Input_Start_Time->text());
    h.Input_Batch_Number = to_latin1(Input_Batch_Number->text());
    h.Input_Location_Code = to_latin1(Input_Location_Code->text());
    h.Input_Posted_Speed = to_latin1(Input_Posted_Speed->text());
    h.Input_Cutoff_Set = to_latin1(Input_Cutoff_Set->text());
    h.Input_Alarm_Set = to_latin1(Input_Alarm_Set->text());
    h.Input_Min_Speed = to_latin1(Input_Min_Speed->text());
    h.Input_Max_Speed = to_latin1(Input_Max_Speed->text());
    h.Label38 = to_latin1(Label38->text());
    h.Trailer_code = to_latin1(Trailer_code->currentText());
    h.Input_Location = to_latin1(Input_Location->text());
    h.Input_Direction = to_latin1(Input_Direction->currentText());
    h.Input_Zone = to_latin1(Input_Zone->currentText());
    h.Combo1 = to_latin1(Combo1->currentText());
    return h;
}

// Every field is overwritten, so an empty string in the header empties its control.
void FinishPanel::show_survey_header(const SurveyHeader& h) {
    set_text(Input_Batch_Date, h.Input_Batch_Date);
    set_text(Input_Start_Time, h.Input_Start_Time);
    set_text(Input_Batch_Number, h.Input_Batch_Number);
    set_text(Input_Location_Code, h.Input_Location_Code);
    set_text(Input_Posted_Speed, h.Input_Posted_Speed);
    set_text(Input_Cutoff_Set, h.Input_Cutoff_Set);
    set_text(Input_Alarm_Set, h.Input_Alarm_Set);
    set_text(Input_Min_Speed, h.Input_Min_Speed);
    set_text(Input_Max_Speed, h.Input_Max_Speed);
    set_text(Label38, h.Label38);
    set_text(Trailer_code, h.Trailer_code);
    set_text(Input_Location, h.Input_Location);
    set_text(Input_Direction, h.Input_Direction);
    set_text(Input_Zone, h.Input_Zone);
    set_text(Combo1, h.Combo1);
}

// The trailer, radar mode, direction, zone, speed range and Label38 keep their values, so these
// carry over to the next download.
void FinishPanel::clear_dump_fields() {
    for (Caption* field : {Input_Batch_Date, Input_Start_Time, Input_Batch_Number,
                           Input_Location_Code, Input_Cutoff_Set, Input_Alarm_Set})
        field->clear();
    Input_Location->clear();
    Input_Posted_Speed->clear();
}

void FinishPanel::show_modify_button() {
    Modify->show();
    Shape7->show();
}

void FinishPanel::hide_modify_button() {
    Modify->hide();
    Shape7->hide();
}

// The source gets two functions, one to show a value of the field and one to read the control.
// Both hold a bare pointer to Combo1, so the source must not call them once this panel is
// destroyed.
void FinishPanel::bind_radar_mode(DataSource& source) {
    QComboBox* mode = Combo1;
    source.bind(
        "Radar_Mode", [mode](const std::string& text) { mode->setEditText(from_latin1(text)); },
        [mode] { return to_latin1(mode->currentText()); });
}

// This order is separate from the stacking order and does not follow the layout: the posted speed
// comes before the trailer. Modify stays first even while hidden, as Qt skips hidden widgets when
// tabbing.
std::vector<QWidget*> FinishPanel::focus_order() const {
    return {Modify,         Combo1,   Command2,        Input_Posted_Speed, Trailer_code,
            Input_Location, Command3, Input_Direction, Input_Zone};
}

}  // namespace quarvo

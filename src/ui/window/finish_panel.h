#pragma once

// The finish panel FinishPanel: the fields of the survey header, each held by the control of its
// name (captions of the display labels, texts of the boxes and lists), with the captions beside
// them, and the buttons of the next download, the import and the header editor.

#include <QFrame>

#include <array>
#include <vector>

#include "dump/capture.h"

class QLineEdit;
class QPushButton;

namespace quarvo {

class Caption;
class DataSource;
class DropDownList;
class Shape;

class FinishPanel : public QFrame {
    Q_OBJECT
  public:
    // In Frame1, at its designed place.
    explicit FinishPanel(QWidget* frame1);

    // Every field of the survey header, read from and written to its control.
    SurveyHeader survey_header() const;
    void show_survey_header(const SurveyHeader& header);
    // The captions of the fields that come from the dump emptied, then the texts of the survey
    // location and the posted speed limit.
    void clear_dump_fields();

    // Shows "Modify Header Information", then its red border Shape7; hides them alike.
    void show_modify_button();
    void hide_modify_button();

    // Data7: Combo1 bound to the field Radar_Mode of Radar.
    void bind_radar_mode(DataSource& source);

    // The designed controls in the order of the Tab key: from Modify to Input_Zone.
    std::vector<QWidget*> focus_order() const;

  signals:
    void trailer_chosen();        // Trailer_code: an entry chosen from its list
    void another_file_pressed();  // Command3
    void database_pressed();      // Command2
    void modify_pressed();        // Modify

  private:
    void build_fields();
    void build_buttons();
    void build_tags();

    Caption* Label26 = nullptr;
    Caption* Input_Batch_Date = nullptr;
    Caption* Input_Start_Time = nullptr;
    DropDownList* Combo1 = nullptr;
    DropDownList* Trailer_code = nullptr;
    Caption* Input_Batch_Number = nullptr;
    Caption* Input_Location_Code = nullptr;
    QLineEdit* Input_Location = nullptr;
    DropDownList* Input_Direction = nullptr;
    DropDownList* Input_Zone = nullptr;
    // Named in full: inside a frame, Shape is QFrame's enumeration.
    quarvo::Shape* Shape2 = nullptr;
    QLineEdit* Input_Posted_Speed = nullptr;
    Caption* Input_Min_Speed = nullptr;
    Caption* Input_Max_Speed = nullptr;
    Caption* Input_Cutoff_Set = nullptr;
    Caption* Input_Alarm_Set = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Modify = nullptr;
    quarvo::Shape* Shape7 = nullptr;
    Caption* Label38 = nullptr;
    std::array<Caption*, 15> tags{};
};

}  // namespace quarvo

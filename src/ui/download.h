#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/database_location.h"
#include "dump/capture.h"
#include "dump/operator.h"
#include "serial/port_devices.h"

class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace quarvo {

class Caption;
class DropDownList;
class DataSource;
class MSComm;
class ReportLauncher;
class Shape;

struct WindowOptions {
    QString data_dir = default_data_dir();
    QString port1 = standard_port_device(1);
    QString port2 = standard_port_device(2);
    // A postgresql:// address; empty for the SQLite file in the data folder.
    QString database_url;
};

// The hidden labels through which a Summary row is written, each with the field of Summary that
// Data1 binds it to.
struct SummaryLabel {
    const char* label;
    const char* field;
};
inline constexpr std::array<SummaryLabel, 28> summary_labels = {{
    {"aBatch_Number", "Batch_Number"},
    {"aPosted_Limit", "Posted_Limit"},
    {"aNumber_Under", "Number_Under"},
    {"aNumber_Over", "Number_Over"},
    {"aAverage_Over", "Averge_Over"},
    {"aMin_Speed", "Min_Speed"},
    {"aMax_Speed", "Max_Speed"},
    {"aAverage_Speed", "Average_Speed"},
    {"aPace_Low", "Pace_Low"},
    {"aPace_High", "Pace_High"},
    {"aPace_Total", "Pace_Total"},
    {"aTotal_Vehicles", "Total_Vehicles"},
    {"aPace_Percent", "Pace_Percent"},
    {"a85th_Percentile", "85th_Percentile"},
    {"aTotal_Approach", "Total_Approach"},
    {"aTotal_Receeding", "Total_Receeding"},
    {"aTotal_question", "Total_Unknown"},
    {"aTotal_Time", "Total_Time"},
    {"aStart_Time", "Start_Time"},
    {"aStop_Time", "Stop_Time"},
    {"aStart_Date", "Start_Date"},
    {"aStop_Date", "Stop_Date"},
    {"aOver_5", "Over_5"},
    {"aOver_10", "Over_10"},
    {"aOver_15", "Over_15"},
    {"aOver_20", "Over_20"},
    {"aOver_25", "Over_25"},
    {"aOver_26", "Over_26"},
}};

// The main window. It owns the capture and, in its controls, every field of the survey header;
// each public operation is the action of one button or event, its steps in their given order.
class Download : public QWidget {
    Q_OBJECT
  public:
    // Messages go to modal message boxes.
    explicit Download(const WindowOptions& options, QWidget* parent = nullptr);
    // Messages and the mouse pointer go to `op`, which must outlive the window.
    Download(const WindowOptions& options, Operator& op, QWidget* parent = nullptr);
    ~Download() override;

    // Load: the window centred on its screen, and the data sources opened. Runs once, when the
    // window is first shown.
    void load();
    void centre_on_screen();
    // "Close": the program ends at once.
    void close_program();
    // Double-click on the hidden spot of the port panel.
    void open_hidden_spot();
    // An entry chosen from Trailer_code: the batch number follows the trailer letter.
    void compose_batch_number();

    // "Process the old "radar.log" file.".
    void reload_survey_log();
    // "Save this file as "radar.log"".
    void save_survey_log();

    // The serial download: "OK" on the port panel, a receive event of MSComm1, "Process The
    // Imported Data" and "<< Download Another File".
    void start_download();
    void receive_data();
    void finish_download();
    void rearm_download();
    const MSComm& serial_port() const { return *MSComm1; }
    // What dates the received characters: a steady clock; a test gives one of its own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void set_clock(Clock clock) { clock_ = std::move(clock); }

    // "Devices...": the device behind each port, chosen in a dialog, used from the next opening
    // of the port on and kept in the user's settings.
    void open_port_devices();
    void use_port_devices(const PortDevices& chosen);
    PortDevices port_devices() const;

    // "Process Data To Database >>": the import, then the summary of the stored batch.
    void import_survey();
    // "Survey Reports...": the stored surveys, from which a report opens in a window of its own.
    void open_survey_reports();
    // Reads reports off the window's thread and shows them; none without a usable database.
    ReportLauncher* report_launcher();

    // "Modify Header Information".
    void open_header_editor();
    // "Apply Changes and Close".
    void apply_header_edits();

    // Every field of the survey header, read from and written to its control.
    SurveyHeader read_survey_header() const;
    void write_survey_header(const SurveyHeader& header);

    const CaptureBuffer& capture_buffer() const { return capture_buffer_; }
    std::filesystem::path survey_log_path() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Download(const WindowOptions& options, Operator* op, std::unique_ptr<Operator> own,
             QWidget* parent);

    void build_hidden_labels();
    void build_frame1();
    void build_port_panel();
    void build_download_panel();
    void build_block_counter();
    void build_finish_panel();
    void build_finish_fields();
    void build_finish_buttons();
    void build_finish_tags();
    void build_header_editor();
    void set_focus_order();
    void connect_operations();

    // The finishing's window steps shared by a download and a reload.
    void show_capture();
    void extract_header_into_window();
    // MSComm1 and the wiring of the download's buttons and events.
    void build_download();
    // Data1 on Summary, bound to the hidden labels, and Data7 on Radar, bound to Combo1; the
    // database is made at the first start.
    void open_data_sources();
    void close_port_if_open();
    // A character came in less than two seconds ago on a port still open: the sign is sending.
    bool characters_still_arriving() const;
    // Each option button's tooltip names its device.
    void show_port_devices();

    WindowOptions options_;
    std::unique_ptr<Operator> own_operator_;
    Operator& operator_;
    CaptureBuffer capture_buffer_;
    bool loaded_ = false;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    // When the last character of this capture arrived; none since the last "OK".
    std::optional<std::chrono::steady_clock::time_point> last_arrival_;

    MSComm* MSComm1 = nullptr;
    // Where the survey database is; empty when the --database address was refused, whose
    // reason is then in database_problem_.
    std::optional<DatabaseLocation> database_;
    std::string database_problem_;
    std::unique_ptr<DataSource> Data1;
    std::unique_ptr<DataSource> Data7;
    QFrame* Frame1 = nullptr;
    QFrame* ModifyFrame = nullptr;
    QFrame* ProcessPanel = nullptr;
    QFrame* FinishPanel = nullptr;
    QFrame* CommPanel = nullptr;
    QFrame* BlockPanel = nullptr;
    QPushButton* SaveLog = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Reports = nullptr;
    ReportLauncher* reports_ = nullptr;
    QPushButton* Command14 = nullptr;
    QTextEdit* txtTerm = nullptr;
    Caption* Label6 = nullptr;

    std::array<QRadioButton*, 2> Option1{};
    QPushButton* Command7 = nullptr;
    Caption* Label4 = nullptr;
    Caption* Label11 = nullptr;
    QPushButton* Devices = nullptr;

    QPushButton* Process_Data = nullptr;
    Caption* Label2 = nullptr;
    Caption* Label1 = nullptr;
    Caption* Label3 = nullptr;

    Caption* Label5 = nullptr;
    Caption* BlockText = nullptr;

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
    Shape* Shape2 = nullptr;
    QLineEdit* Input_Posted_Speed = nullptr;
    Caption* Input_Min_Speed = nullptr;
    Caption* Input_Max_Speed = nullptr;
    Caption* Input_Cutoff_Set = nullptr;
    Caption* Input_Alarm_Set = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Modify = nullptr;
    Shape* Shape7 = nullptr;
    Caption* Label38 = nullptr;
    std::array<Caption*, 15> tags{};

    Caption* Label42 = nullptr;
    Caption* Label43 = nullptr;
    std::array<QLineEdit*, 7> Text4{};
    std::array<Caption*, 8> Label48{};
    QPushButton* Command13 = nullptr;

    std::array<Caption*, summary_labels.size()> summary_label_controls_{};
};

}  // namespace quarvo

#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/operator.h"
#include "database/database_location.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"
#include "serial/port_devices.h"
#include "ui/window/download_session.h"
#include "ui/window/summary_labels.h"

class QCloseEvent;
class QFrame;
class QPushButton;
class QTextEdit;

namespace quarvo {

class BlockCounter;
class Caption;
class DataSource;
class DownloadPanel;
class FinishPanel;
class HeaderEditorPanel;
class LineStatus;
class MSComm;
class PortPanel;
class ReportLauncher;

struct WindowOptions {
    QString data_dir = default_data_dir();
    QString port1 = standard_port_device(1);
    QString port2 = standard_port_device(2);
    // A postgresql:// address; empty for the SQLite file in the data folder.
    QString database_url;
};

// The main window. It owns the download session (the capture, the serial port, the line) and the
// data sources; it is put together from its panels, which hold every field of the survey header
// in their controls, and wires their buttons to its operations. Each public operation is the
// action of one button or event, its steps in their given order; what the panels show follows
// the stage of the download, in one place.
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
    // "Close": the program ends at once, unless the capture is at risk and the operator, asked,
    // says No. The close box and Alt+F4 ask alike.
    void close_program();
    // The capture holds characters that arrived since the port was last opened and were neither
    // saved to radar.log nor stored by an import.
    bool capture_at_risk() const { return session_->at_risk(); }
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
    const MSComm& serial_port() const { return session_->port(); }
    // What dates the received characters, and what a quiet line is measured by: a steady clock;
    // a test gives one of its own.
    using Clock = DownloadSession::Clock;
    void set_clock(Clock clock) { session_->set_clock(std::move(clock)); }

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

    const CaptureBuffer& capture_buffer() const { return session_->capture(); }
    // Where the capture came from and whether its download ended early (DownloadSession::origin).
    const CaptureOrigin& capture_origin() const { return session_->origin(); }
    std::filesystem::path survey_log_path() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    Download(const WindowOptions& options, Operator* op, std::unique_ptr<Operator> own,
             QWidget* parent);

    // Frame1 with the panels and the window's own controls, in their stacking order.
    void build_frame1();
    void build_dump_view();
    void set_focus_order();
    // What lies under a shown panel takes no keys, as it takes no clicks.
    void cover_controls();
    void connect_operations();

    // What the panels show at the download's stage: the one place where they are shown or
    // hidden. The port panel put away by the hidden spot stays away until the re-arm. The header
    // editor is no part of a stage: it lies over whatever is shown from "Modify Header
    // Information" to "Apply Changes and Close".
    void show_stage();
    // While a download comes in: the characters, the time and the rate, then that the sign
    // stopped.
    void show_progress();
    // The port's status once its device went away.
    void show_lost_port();

    // The finishing's window steps shared by a download and a reload.
    void show_capture();
    void extract_header_into_window();
    // Data1 on Summary, bound to the hidden labels, and Data7 on Radar, bound to Combo1; the
    // database is made at the first start.
    void open_data_sources();
    // Whether the window may go: nothing at risk, or the operator said Yes.
    bool may_close();
    // Each option button's tooltip names its device.
    void show_port_devices();

    WindowOptions options_;
    std::unique_ptr<Operator> own_operator_;
    Operator& operator_;
    bool loaded_ = false;
    DownloadSession* session_ = nullptr;
    // The hidden spot put the port panel away.
    bool port_panel_put_away_ = false;
    // Where the survey database is; empty when the --database address was refused, whose
    // reason is then in database_problem_.
    std::optional<DatabaseLocation> database_;
    std::string database_problem_;
    std::unique_ptr<DataSource> Data1;
    std::unique_ptr<DataSource> Data7;
    ReportLauncher* reports_ = nullptr;

    // The panels, each a frame in Frame1 under its control's name, and the hidden labels.
    std::unique_ptr<SummaryLabels> summary_labels_;
    HeaderEditorPanel* header_editor_ = nullptr;  // ModifyFrame
    DownloadPanel* download_panel_ = nullptr;     // ProcessPanel
    FinishPanel* finish_panel_ = nullptr;         // FinishPanel
    PortPanel* port_panel_ = nullptr;             // CommPanel
    BlockCounter* block_counter_ = nullptr;       // BlockPanel
    std::unique_ptr<LineStatus> line_status_;

    // The window's own controls in Frame1.
    QFrame* Frame1 = nullptr;
    QPushButton* SaveLog = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Reports = nullptr;
    QTextEdit* txtTerm = nullptr;
    QPushButton* Command14 = nullptr;
    Caption* Label6 = nullptr;
};

}  // namespace quarvo

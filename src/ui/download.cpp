/*
 * Sets up the main window and moves the survey header between its controls and a SurveyHeader. The
 * constructor makes the controls first, then sets what is visible, the tab order and the wiring,
 * all of which use the pointers just filled. Work on the screen position and the data sources
 * waits for the first show. Reports depend on database_; while it is empty, the operator is told
 * database_problem_ instead.
 */
#include "ui/download.h"

#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

#include "database/data_source.h"
#include "ui/controls.h"
#include "ui/message_box_operator.h"
#include "ui/report_launcher.h"
#include "ui/twips.h"

namespace quarvo {
namespace {

// The icon of the menu entry, in the two sizes a window icon has; PNGs rendered from its SVG.
QIcon window_icon() {
    QIcon icon;
    // Loads quarvo-16.png and quarvo-32.png from the program's resources.
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/icons/quarvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

void set_text(Caption* label, const std::string& text) {
    label->setText(from_latin1(text));
}

void set_text(QLineEdit* box, const std::string& text) {
    const QString shown = from_latin1(text);
    // setText moves the cursor to the end and drops the undo history even for equal text, so an
    // unchanged box is left alone.
    if (box->text() != shown) box->setText(shown);
}

void set_text(QComboBox* list, const std::string& text) {
    const QString shown = from_latin1(text);
    // Writes the edit line without choosing an entry, so a text that is not in the list can be
    // shown too. Qt ignores the call on a list that is not editable.
    if (list->currentText() != shown) list->setEditText(shown);
}

}  // namespace

Download::Download(const WindowOptions& options, QWidget* parent)
    : Download(options, nullptr, std::make_unique<MessageBoxOperator>(this), parent) {}

// The caller keeps ownership of `op`; own_operator_ stays empty.
Download::Download(const WindowOptions& options, Operator& op, QWidget* parent)
    : Download(options, &op, nullptr, parent) {}

// Exactly one of `op` and `own` is set by the two public constructors. operator_ may refer to what
// own_operator_ holds, so own_operator_ must stay declared before it: members are initialized in
// the order of their declaration.
Download::Download(const WindowOptions& options, Operator* op, std::unique_ptr<Operator> own,
                   QWidget* parent)
    : QWidget(parent),
      options_(options),
      own_operator_(std::move(own)),
      operator_(op != nullptr ? *op : *own_operator_) {
    setObjectName(QStringLiteral("Download"));
    // No system menu, close box or maximize button: "Close" is the way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Download Remote Sign Data"));
    setWindowIcon(window_icon());
    setFont(window_font());
    setFixedSize(twips_to_pixels(10680), twips_to_pixels(7815));

    build_hidden_labels();
    build_frame1();
    build_download();

    CommPanel->show();
    Command14->show();
    // Hidden explicitly, because showing a window also shows every child that was not.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{ProcessPanel, BlockPanel, FinishPanel, txtTerm, SaveLog,
                                         Modify, Shape7, ModifyFrame, Label38})
        hidden->hide();

    set_focus_order();
    connect_operations();
    Command1->setFocus();
}

// Out of line, where DataSource is a complete type.
Download::~Download() = default;

void Download::set_focus_order() {
    const std::vector<QWidget*> order = {
        Command13,       Text4[0],           Text4[2],     Text4[3],       Text4[4],
        Text4[5],        Text4[6],           Text4[1],     Command1,       Command7,
        Option1[1],      Option1[0],         Command14,    Modify,         Combo1,
        Command2,        Input_Posted_Speed, Trailer_code, Input_Location, Command3,
        Input_Direction, Input_Zone,         Process_Data, txtTerm,        SaveLog};
    // Links the controls pair by pair from the front. Each call places the second control right
    // after the first, so the pairs have to run in the order of the chain.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // After every designed control.
    setTabOrder(order.back(), Reports);
    setTabOrder(Reports, Devices);
}

// Needs the controls to exist already, so it runs after the build functions.
void Download::connect_operations() {
    connect(Command1, &QPushButton::clicked, this, &Download::close_program);
    connect(Label4, &Caption::double_clicked, this, &Download::open_hidden_spot);
    connect(Trailer_code, &DropDownList::entry_chosen, this, &Download::compose_batch_number);
    connect(Command14, &QPushButton::clicked, this, &Download::reload_survey_log);
    connect(SaveLog, &QPushButton::clicked, this, &Download::save_survey_log);
    connect(Modify, &QPushButton::clicked, this, &Download::open_header_editor);
    connect(Command13, &QPushButton::clicked, this, &Download::apply_header_edits);
    connect(Command2, &QPushButton::clicked, this, &Download::import_survey);
    connect(Reports, &QPushButton::clicked, this, &Download::open_survey_reports);
    connect(Devices, &QPushButton::clicked, this, &Download::open_port_devices);
    // The download's buttons are wired by build_download.
}

// Also called at every later show; loaded_ keeps the loading to the first one.
void Download::showEvent(QShowEvent* event) {
    if (!loaded_) load();
    QWidget::showEvent(event);
}

void Download::load() {
    if (loaded_) return;
    // Set before the work, so that a call arriving while the data sources are being opened returns
    // at once.
    loaded_ = true;
    centre_on_screen();
    open_data_sources();
}

void Download::centre_on_screen() {
    const QScreen* where = screen();
    // Without a known screen the window stays where the window system puts it.
    if (where == nullptr) return;
    const QRect area = where->geometry();
    // The outer size, title bar and borders included, as far as the window system has told.
    const QRect outer = frameGeometry();
    const TwipsPlace place =
        centred_place(QSizeF(pixels_to_twips(area.width()), pixels_to_twips(area.height())),
                      QSizeF(pixels_to_twips(outer.width()), pixels_to_twips(outer.height())));
    // The place is relative to the screen's own corner, so that corner is added: on a second
    // screen that starts at x = 1920, a left of 300 pixels becomes 2220.
    move(area.left() + twips_to_pixels(place.left), area.top() + twips_to_pixels(place.top));
}

// Made at the first request and then reused. Null while database_ is empty, so callers have to
// check.
ReportLauncher* Download::report_launcher() {
    if (reports_ == nullptr && database_) reports_ = new ReportLauncher(*database_, this);
    return reports_;
}

void Download::open_survey_reports() {
    if (ReportLauncher* reports = report_launcher())
        reports->open_survey_list();
    else
        operator_.tell(database_problem_);
}

void Download::close_program() {
    // Ends the event loop with code 0 once control returns to it; nothing is asked or stored here
    // first.
    QCoreApplication::exit(0);
}

void Download::open_hidden_spot() {
    Command14->show();
    CommPanel->hide();
}

void Download::compose_batch_number() {
    SurveyHeader header = read_survey_header();
    // The qualifier is needed: the plain name would find this member function, which takes no
    // header.
    quarvo::compose_batch_number(header);
    write_survey_header(header);
}

// Has to cover the same fields as write_survey_header. A field left out here would stay empty in
// the header, and the next read, change and write, as in compose_batch_number, would blank its
// control.
SurveyHeader Download::read_survey_header() const {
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
    // Label38 starts hidden, yet its text is a field of the header like the others.
    h.Label38 = to_latin1(Label38->text());
    h.Trailer_code = to_latin1(Trailer_code->currentText());
    h.Input_Location = to_latin1(Input_Location->text());
    h.Input_Direction = to_latin1(Input_Direction->currentText());
    h.Input_Zone = to_latin1(Input_Zone->currentText());
    h.Combo1 = to_latin1(Combo1->currentText());
    return h;
}

// The type of each control picks the set_text overload: labels are always set, while boxes and
// lists are touched only when their text differs.
void Download::write_survey_header(const SurveyHeader& h) {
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

}  // namespace quarvo

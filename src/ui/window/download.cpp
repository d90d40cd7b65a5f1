// The window put together: Frame1 with its panels and the window's own controls, the focus order,
// the wiring of every button and event to its operation, the load, and the window's own small
// operations.

#include "ui/window/download.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <vector>

#include "database/data_source.h"
#include "ui/controls/controls.h"
#include "ui/controls/message_box_operator.h"
#include "ui/controls/twips.h"
#include "ui/documents/report_launcher.h"
#include "ui/window/block_counter.h"
#include "ui/window/covered_controls.h"
#include "ui/window/download_panel.h"
#include "ui/window/finish_panel.h"
#include "ui/window/header_editor_panel.h"
#include "ui/window/line_status.h"
#include "ui/window/port_panel.h"

namespace quarvo {
namespace {

constexpr const char* close_question =
    "The data received from the sign has not been saved or stored. Close anyway?";

// The icon of the menu entry, in the two sizes a window icon has; PNGs rendered from its SVG.
QIcon window_icon() {
    QIcon icon;
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/icons/quarvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

Download::Download(const WindowOptions& options, QWidget* parent)
    : Download(options, nullptr, std::make_unique<MessageBoxOperator>(this), parent) {}

Download::Download(const WindowOptions& options, Operator& op, QWidget* parent)
    : Download(options, &op, nullptr, parent) {}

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

    summary_labels_ = std::make_unique<SummaryLabels>(this);
    build_frame1();
    session_ = new DownloadSession(options_.port1, options_.port2, operator_, this);
    show_port_devices();

    // At start: the port panel, "Process the old "radar.log" file." and "Close".
    show_stage();
    header_editor_->hide();

    set_focus_order();
    cover_controls();
    connect_operations();
    Command1->setFocus();
}

// Out of line, where DataSource is a complete type.
Download::~Download() = default;

void Download::build_frame1() {
    Frame1 = add_frame(this, QStringLiteral("Frame1"), {-15, -15, 10695, 7845}, beige(), false);
    header_editor_ = new HeaderEditorPanel(Frame1);
    SaveLog = add_button(Frame1, QStringLiteral("SaveLog"), {1245, 4920, 2430, 405},
                         QStringLiteral("Save this file as \"radar.log\""));
    download_panel_ = new DownloadPanel(Frame1);
    finish_panel_ = new FinishPanel(Frame1);
    port_panel_ = new PortPanel(Frame1);
    Command1 = add_button(Frame1, QStringLiteral("Command1"), {9600, 7320, 915, 315},
                          QStringLiteral("Close"));
    // Not one of the designed controls: in the free strip beside "Close", over nothing.
    Reports = add_button(Frame1, QStringLiteral("Reports"), {7560, 7320, 1935, 315},
                         QStringLiteral("Survey Reports..."));
    block_counter_ = new BlockCounter(Frame1);
    line_status_ = std::make_unique<LineStatus>(Frame1);
    build_dump_view();
    Command14 = add_button(Frame1, QStringLiteral("Command14"), {1170, 3270, 2580, 645},
                           QStringLiteral("Process the old \"radar.log\" file."));
    Label6 = add_label(Frame1, QStringLiteral("Label6"), {300, 7470, 960, 255},
                       QStringLiteral("Rev 1.2.1"), {{}, true, Qt::AlignHCenter, {}});
    // The label keeps its designed text; the version of the program is one hover away.
    if (!QCoreApplication::applicationVersion().isEmpty())
        Label6->setToolTip(application_title() + u' ' + QCoreApplication::applicationVersion());

    std::vector<QWidget*> order = {header_editor_, SaveLog,  download_panel_, finish_panel_,
                                   port_panel_,    Command1, block_counter_,  txtTerm,
                                   Command14,      Label6};
    for (QWidget* caption : line_status_->captions()) order.push_back(caption);
    stack(order);
    Frame1->raise();
}

void Download::build_dump_view() {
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
}

void Download::show_stage() {
    using Stage = DownloadSession::Stage;
    const Stage stage = session_->stage();
    const bool choosing_port = stage == Stage::Idle || stage == Stage::Listening;
    // The block counter counts the reads from an opening of the port until the next step.
    const bool line_opened = stage == Stage::Receiving || stage == Stage::Listening;
    const bool capture_shown = stage == Stage::Finished || stage == Stage::Reloaded;
    // The download panel before the port panel it covers: the focus moves on from "OK" to what
    // stays in sight, as it comes back to "OK" once the panel goes.
    download_panel_->setVisible(session_->downloading());
    port_panel_->setVisible(choosing_port && !port_panel_put_away_);
    block_counter_->setVisible(line_opened);
    // In the order of the Tab key: a finish panel that goes with the focus in it hands it on past
    // the rest.
    finish_panel_->setVisible(capture_shown);
    txtTerm->setVisible(capture_shown);
    SaveLog->setVisible(capture_shown);
    if (capture_shown)
        finish_panel_->show_modify_button();
    else
        finish_panel_->hide_modify_button();
    // Nothing puts the reload away: what lies over it takes its clicks and keys.
    Command14->show();
    show_progress();
    line_status_->show_early_end(stage == Stage::Finished ? session_->origin().early_end
                                                          : EarlyEnd::None);
}

void Download::show_progress() {
    const ReceiveProgress& received = session_->received();
    // The dump view takes the progress's place, and nothing is watched after the re-arm.
    if (session_->stage() != DownloadSession::Stage::Receiving || received.characters() == 0) {
        line_status_->hide_progress();
        return;
    }
    line_status_->show_progress(received.text());
    line_status_->show_stopped(session_->sign_stopped());
}

void Download::show_capture() {
    txtTerm->setPlainText(from_latin1(session_->capture()));
}

void Download::set_focus_order() {
    std::vector<QWidget*> order = header_editor_->focus_order();
    order.push_back(Command1);
    // Not designed controls, right after "Close": a control hidden under the focus hands it on
    // as the designed order does, coming round to "Close" past the last designed control.
    order.insert(order.end(), {Reports, port_panel_->devices_button()});
    for (QWidget* control : port_panel_->focus_order()) order.push_back(control);
    order.push_back(Command14);
    for (QWidget* control : finish_panel_->focus_order()) order.push_back(control);
    for (QWidget* control : download_panel_->focus_order()) order.push_back(control);
    order.insert(order.end(), {txtTerm, SaveLog});
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void Download::cover_controls() {
    auto* covers = new CoveredControls(this);
    covers->add(header_editor_, {download_panel_, port_panel_, Command14, SaveLog});
    covers->add(download_panel_, {port_panel_, Command14});
}

void Download::connect_operations() {
    connect(Command1, &QPushButton::clicked, this, &Download::close_program);
    connect(port_panel_, &PortPanel::hidden_spot_double_clicked, this, &Download::open_hidden_spot);
    connect(finish_panel_, &FinishPanel::trailer_chosen, this, &Download::compose_batch_number);
    connect(port_panel_, &PortPanel::ok_pressed, this, &Download::start_download);
    connect(session_, &DownloadSession::stage_changed, this, &Download::show_stage);
    connect(session_, &DownloadSession::block_read, block_counter_, &BlockCounter::count_block);
    connect(session_, &DownloadSession::progress_changed, this, &Download::show_progress);
    connect(session_, &DownloadSession::line_lost, this, &Download::show_lost_port);
    connect(download_panel_, &DownloadPanel::process_pressed, this, &Download::finish_download);
    connect(finish_panel_, &FinishPanel::another_file_pressed, this, &Download::rearm_download);
    connect(Command14, &QPushButton::clicked, this, &Download::reload_survey_log);
    connect(SaveLog, &QPushButton::clicked, this, &Download::save_survey_log);
    connect(finish_panel_, &FinishPanel::database_pressed, this, &Download::import_survey);
    connect(finish_panel_, &FinishPanel::modify_pressed, this, &Download::open_header_editor);
    connect(header_editor_, &HeaderEditorPanel::apply_pressed, this, &Download::apply_header_edits);
    connect(Reports, &QPushButton::clicked, this, &Download::open_survey_reports);
    connect(port_panel_, &PortPanel::devices_pressed, this, &Download::open_port_devices);
}

void Download::showEvent(QShowEvent* event) {
    if (!loaded_) load();
    QWidget::showEvent(event);
}

void Download::load() {
    if (loaded_) return;
    loaded_ = true;
    centre_on_screen();
    open_data_sources();
}

void Download::centre_on_screen() {
    const QScreen* where = screen();
    if (where == nullptr) return;
    const QRect area = where->geometry();
    // The outer size, title bar and borders included, as far as the window system has told.
    const QRect outer = frameGeometry();
    const TwipsPlace place =
        centred_place(QSizeF(pixels_to_twips(area.width()), pixels_to_twips(area.height())),
                      QSizeF(pixels_to_twips(outer.width()), pixels_to_twips(outer.height())));
    move(area.left() + twips_to_pixels(place.left), area.top() + twips_to_pixels(place.top));
}

bool Download::may_close() {
    return !session_->at_risk() || operator_.ask(close_question);
}

void Download::close_program() {
    if (may_close()) QCoreApplication::exit(0);
}

void Download::closeEvent(QCloseEvent* event) {
    if (may_close())
        event->accept();
    else
        event->ignore();
}

void Download::open_hidden_spot() {
    port_panel_put_away_ = true;
    show_stage();
}

}  // namespace quarvo

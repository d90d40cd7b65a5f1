/*
 * Lets the user pick which surveys to copy and where to, then runs the copy in the background and
 * reports on it. start() checks the target, fixes the request and hands it to a worker together
 * with a Progress object. Progress posts each step to the dialog's thread, where show_rows() and
 * show_done() move the bar and add lines, and end_copy() closes the run. In the other direction a
 * single shared atomic flag, stop_, tells the worker to stop. Closing during a copy only sets that
 * flag; the dialog goes away once end_copy() has run.
 */
#include "ui/documents/copy_dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "text/latin1_text.h"
#include "ui/controls/screen_fit.h"
#include "ui/documents/copy_targets.h"

namespace quarvo {
namespace {

// Steps of the progress bar for each survey.
constexpr int survey_steps = 100;

QString surveys_words(std::size_t count) {
    return count == 1 ? QStringLiteral("1 survey") : QStringLiteral("%1 surveys").arg(count);
}

}  // namespace

// The copy's news, from its thread to the window's.
class CopyDialog::Progress : public CopyProgress {
  public:
    Progress(CopyDialog* dialog, std::shared_ptr<std::atomic<bool>> stop)
        : dialog_(dialog), stop_(std::move(stop)) {}

    // Widgets may be touched only from the window's thread, so the call is queued there. The
    // survey's index is copied into it because survey_ may have moved on by the time it runs.
    void rows(const std::string& /*batch*/, std::uint64_t written,
              std::uint64_t vehicles) override {
        QMetaObject::invokeMethod(
            dialog_,
            [d = dialog_, s = survey_, written, vehicles] { d->show_rows(s, written, vehicles); },
            Qt::QueuedConnection);
    }
    void done(const SurveyCopied& survey) override {
        // Raised before the next survey reports any rows, so that those rows count towards the
        // next stretch of the bar.
        ++survey_;
        QMetaObject::invokeMethod(
            dialog_, [d = dialog_, survey] { d->show_done(survey); }, Qt::QueuedConnection);
    }
    // Reads the flag that the dialog sets from its own thread, which is why it is atomic.
    bool stopping() const override { return stop_->load(); }

  private:
    CopyDialog* dialog_;
    // Shared with the dialog, so the flag lives as long as either of them needs it.
    std::shared_ptr<std::atomic<bool>> stop_;
    // Index of the survey being copied, from 0, which is also the number already finished.
    std::size_t survey_ = 0;
};

CopyDialog::CopyDialog(DatabaseLocation from, std::vector<std::string> chosen,
                       std::vector<std::string> shown, QWidget* parent)
    : QDialog(parent),
      from_(std::move(from)),
      chosen_(std::move(chosen)),
      shown_(std::move(shown)) {
    setObjectName(QStringLiteral("CopySurveys"));
    setWindowTitle(QStringLiteral("Copy Surveys"));
    build();
    fit_to_screen(*this, QSize(640, 420));
}

// Covers a dialog destroyed without being closed first, for instance along with its parent: a copy
// still running is told to stop.
CopyDialog::~CopyDialog() {
    stop_->store(true);
}

void CopyDialog::build() {
    chosen_button_ = new QRadioButton(
        QStringLiteral("The %1 chosen in the list").arg(surveys_words(chosen_.size())), this);
    chosen_button_->setObjectName(QStringLiteral("CopyChosen"));
    shown_button_ = new QRadioButton(
        QStringLiteral("All %1 the list shows").arg(surveys_words(shown_.size())), this);
    shown_button_->setObjectName(QStringLiteral("CopyShown"));
    (chosen_.empty() ? shown_button_ : chosen_button_)->setChecked(true);
    // With nothing chosen in the list only the other option makes sense, and it has been checked
    // above. end_copy() must keep to the same condition when it enables the controls again.
    chosen_button_->setEnabled(!chosen_.empty());

    progress_bar_ = new QProgressBar(this);
    progress_bar_->setObjectName(QStringLiteral("CopyProgress"));
    progress_bar_->setValue(0);
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("CopyLines"));
    lines_->setReadOnly(true);
    start_ = new QPushButton(QStringLiteral("&Copy"), this);
    start_->setObjectName(QStringLiteral("StartCopy"));
    start_->setDefault(true);
    close_ = new QPushButton(QStringLiteral("C&lose"), this);
    close_->setObjectName(QStringLiteral("CloseCopy"));
    connect(start_, &QPushButton::clicked, this, &CopyDialog::start);
    // The button ends in reject(), as Esc does, so both are held back while a copy runs.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Copy:"), this));
    layout->addWidget(chosen_button_);
    layout->addWidget(shown_button_);
    layout->addWidget(build_target());
    layout->addWidget(progress_bar_);
    layout->addWidget(lines_, 1);
    layout->addLayout(buttons);
}

// The database to copy to: a data folder, or a server by its address.
QWidget* CopyDialog::build_target() {
    // Radio buttons exclude one another among the children of one parent. This widget keeps the
    // folder and server pair apart from the pair that picks the surveys; with one parent for all
    // four, only one could be checked.
    auto* target = new QWidget(this);
    to_folder_ = new QRadioButton(QStringLiteral("To the data folder"), target);
    to_folder_->setObjectName(QStringLiteral("CopyToFolder"));
    folder_ = new QLineEdit(remembered_copy_folder(), target);
    folder_->setObjectName(QStringLiteral("CopyFolder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), target);
    browse->setObjectName(QStringLiteral("BrowseCopyFolder"));
    to_server_ = new QRadioButton(QStringLiteral("To the server"), target);
    to_server_->setObjectName(QStringLiteral("CopyToServer"));
    server_ = new QComboBox(target);
    server_->setObjectName(QStringLiteral("CopyServer"));
    server_->setEditable(true);
    server_->addItems(remembered_copy_servers());
    server_->lineEdit()->setPlaceholderText(QStringLiteral("postgresql://USER@HOST:PORT/DBNAME"));
    (last_copy_to_server() ? to_server_ : to_folder_)->setChecked(true);
    connect(browse, &QPushButton::clicked, this, &CopyDialog::choose_folder);
    // Typing in a field picks its option. textEdited tells of the user's typing only, so
    // choose_folder() has to check the button itself after setText().
    connect(folder_, &QLineEdit::textEdited, to_folder_, [this] { to_folder_->setChecked(true); });
    // Unlike textEdited, this signal also comes when code changes the text, so it is connected
    // after the list is filled and the last choice restored.
    connect(server_, &QComboBox::editTextChanged, to_server_,
            [this] { to_server_->setChecked(true); });
    auto* layout = new QGridLayout(target);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(to_folder_, 0, 0);
    layout->addWidget(folder_, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(to_server_, 1, 0);
    layout->addWidget(server_, 1, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    return target;
}

// Opens at the folder already entered, or at the home folder when there is none. A cancelled
// dialog gives an empty path and leaves both the field and the option as they were.
void CopyDialog::choose_folder() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("The data folder to copy to"),
        folder_->text().isEmpty() ? QDir::homePath() : folder_->text());
    if (chosen.isEmpty()) return;
    folder_->setText(QDir::toNativeSeparators(chosen));
    to_folder_->setChecked(true);
}

void CopyDialog::add_line(const QString& line) {
    lines_->appendPlainText(line);
}

// Everything that can be refused is checked before any state changes, so a missing or unusable
// target only adds a line and leaves the controls ready for another try.
void CopyDialog::start() {
    // The button is disabled during a copy, but this method is public and can be called without
    // it.
    if (copying_) return;
    const bool server = to_server_->isChecked();
    const QString folder = folder_->text().trimmed();
    const QString address = server_->currentText().trimmed();
    if ((server && address.isEmpty()) || (!server && folder.isEmpty()))
        return add_line(server ? QStringLiteral("Give the address of the server to copy to.")
                               : QStringLiteral("Give the data folder to copy to."));
    auto target = database_location(server ? from_.data_dir : folder, server ? address : QString());
    if (!target) return add_line(from_latin1(target.error().message()));
    // Kept only once database_location() has accepted it, yet before the copy runs, so a target is
    // remembered even if the copy then fails.
    if (server)
        remember_copy_server(address);
    else
        remember_copy_folder(folder);

    // The request is fixed here for the whole run; the later messages and counts are worked out
    // from it and not from the controls.
    request_ = CopyRequest{from_, *target, chosen_button_->isChecked() ? chosen_ : shown_, false};
    tally_ = CopyTally{};
    done_ = 0;
    // The same flag serves every run, so one left set by an earlier stop would end this copy too.
    stop_->store(false);
    closing_ = false;
    copying_ = true;
    // Close is not in this list, as it is the way to stop a running copy.
    for (QWidget* control : std::initializer_list<QWidget*>{
             start_, chosen_button_, shown_button_, to_folder_, folder_, to_server_, server_})
        control->setEnabled(false);
    lines_->clear();
    // Each survey takes 100 steps whatever its size, so three surveys give a range of 0 to 300.
    progress_bar_->setRange(0, static_cast<int>(request_.batches.size()) * survey_steps);
    progress_bar_->setValue(0);
    auto progress = std::make_shared<Progress>(this, stop_);
    // The worker gets its own copy of the request and a share of the progress object, and so does
    // not read the dialog's members for them.
    background_.run(
        this, [request = request_, progress] { return copy_surveys(request, *progress); },
        [this](const Result<Done, CopyStop>& copied) { end_copy(copied); });
}

// Places the bar within the stretch of the survey at this index: with 250 of 1000 vehicles written
// for index 2, it stands at 2 * 100 + 25 = 225. A survey without vehicles is passed over, as the
// share would divide by zero. The share stops at 99, since the last step belongs to show_done().
void CopyDialog::show_rows(std::size_t survey, std::uint64_t written, std::uint64_t vehicles) {
    if (vehicles == 0) return;
    const auto within = static_cast<int>(
        std::min<std::uint64_t>(survey_steps - 1, written * survey_steps / vehicles));
    progress_bar_->setValue(static_cast<int>(survey) * survey_steps + within);
}

// Moves the bar to the end of the finished survey's stretch, to 200 after the second one, even
// where show_rows() reported nothing for it.
void CopyDialog::show_done(const SurveyCopied& survey) {
    ++done_;
    tally_.add(survey);
    progress_bar_->setValue(static_cast<int>(done_) * survey_steps);
    add_line(from_latin1(copy_line(survey, request_)));
}

// Tells three endings apart: an error, a stop with surveys left, and a full run, which gets no
// line of its own. With 5 surveys requested and 3 done, the line speaks of the 2 surveys left. The
// tally follows in each case.
void CopyDialog::end_copy(const Result<Done, CopyStop>& copied) {
    // Cleared first, because closeEvent() and reject() hold the window open for as long as it is
    // set.
    copying_ = false;
    if (!copied)
        add_line(from_latin1(copy_stop_message(copied.error())));
    else if (done_ < request_.batches.size())
        add_line(QStringLiteral("The copy was stopped before the %1 left.")
                     .arg(surveys_words(request_.batches.size() - done_)));
    add_line(from_latin1(tally_.line(false)));
    for (QWidget* control : std::initializer_list<QWidget*>{start_, shown_button_, to_folder_,
                                                            folder_, to_server_, server_})
        control->setEnabled(true);
    // Kept out of the list above, since it must stay disabled when no survey was chosen.
    chosen_button_->setEnabled(!chosen_.empty());
    // A copy that ran to its end can still count as failed: one failed check, a refused survey or
    // a survey not reached is enough.
    const bool ok = copied && tally_.check_failures == 0 && !tally_.refused() &&
                    done_ == request_.batches.size();
    emit finished_copy(ok);
    // Carries out the close put off by stop_and_close(), after the signal, so that listeners hear
    // the result first.
    if (closing_) QDialog::reject();
}

// A copy running goes on until the survey it is copying is done with, then the window closes.
void CopyDialog::stop_and_close() {
    // Asking again to close changes nothing, so the message appears once.
    if (closing_) return;
    closing_ = true;
    stop_->store(true);
    add_line(QStringLiteral("Stopping once the survey being copied is done with..."));
}

void CopyDialog::closeEvent(QCloseEvent* event) {
    if (!copying_) return QDialog::closeEvent(event);
    stop_and_close();
    // Ignoring the event keeps the window open until end_copy() closes it.
    event->ignore();
}

void CopyDialog::reject() {
    if (!copying_) return QDialog::reject();
    stop_and_close();
}

}  // namespace quarvo

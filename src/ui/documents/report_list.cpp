/*
 * Lists the stored surveys in a sortable, filterable table and runs the operator's actions on
 * those chosen. reload reads them on a background thread and show_surveys fills the table, sorts
 * it and applies the filter again. A table row is not a place in surveys_: survey_of translates
 * one to the other, and selected_rows and shown_surveys return places in the order read, whatever
 * the sorting. Deleting and editing copy what they need from the chosen survey, work in the
 * background, and read the list again once the database work has run.
 */
#include "ui/documents/report_list.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "text/latin1_text.h"
#include "ui/controls/controls.h"
#include "ui/controls/escape_closes.h"
#include "ui/controls/message_box_operator.h"
#include "ui/controls/screen_fit.h"
#include "ui/documents/copy_dialog.h"
#include "ui/documents/edit_survey_dialog.h"
#include "ui/documents/raw_dump_save.h"
#include "ui/documents/report_launcher.h"

namespace quarvo {
namespace {

// Batch number, date, location, vehicles, and how the download ended.
constexpr int list_columns = 5;
// These match both the heading labels in the constructor and the cells array in show_surveys; a
// column moved in one must move in all.
constexpr int date_column = 1;
constexpr int vehicles_column = 3;
// Each row's place in surveys_, on its first cell, whatever order the list is sorted in.
constexpr int survey_role = Qt::UserRole;
// What a cell sorts by where its text does not: the date by the survey's start (its place in
// the list as read, latest first), the vehicles as a number.
constexpr int sort_role = Qt::UserRole + 1;

// A cell that compares by the number under sort_role when it has one, and by its text otherwise.
// As text "950" would sort after "1200"; as numbers 950 comes first.
class ListItem : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        // Testing this cell alone is enough, because show_surveys gives sort_role to every cell of
        // a column or to none.
        const QVariant mine = data(sort_role);
        if (!mine.isValid()) return QTableWidgetItem::operator<(other);
        return mine.toLongLong() < other.data(sort_role).toLongLong();
    }
};

// item.font() returns a copy, so the bold font has to be set back on the item.
void mark_early_end(QTableWidgetItem& item) {
    QFont bold = item.font();
    bold.setBold(true);
    item.setFont(bold);
    item.setForeground(red());
    item.setToolTip(
        QStringLiteral("The download of this survey ended early: it may be incomplete."));
}

}  // namespace

ReportList::ReportList(ReportLauncher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window), launcher_(launcher) {
    setObjectName(QStringLiteral("SurveyReports"));
    setWindowTitle(QStringLiteral("Survey Reports"));

    // Created before build_actions runs, which connects to the table's selection signal.
    table_ = new QTableWidget(0, list_columns, this);
    table_->setObjectName(QStringLiteral("Surveys"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Batch Number"), QStringLiteral("Date"),
                                       QStringLiteral("Location"), QStringLiteral("Vehicles"),
                                       QStringLiteral("Download")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Two surveys at once, for "Compare...".
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // A click on a column's heading sorts by it; the list opens latest first.
    table_->horizontalHeader()->setSortIndicator(date_column, Qt::DescendingOrder);
    // Sorting itself is still off here. show_surveys turns it on, and the table then sorts by the
    // column and direction of this indicator.
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // A double-click or Enter on a survey.
    connect(table_, &QAbstractItemView::activated, this, &ReportList::open_selected);

    // Must exist before build_window_buttons, which places it in the bottom row.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("SurveysStatus"));
    // What a deletion did is read whole, over two lines if need be; one line as long as the
    // message would widen the window past the screen.
    status_->setWordWrap(true);
    QHBoxLayout* actions = build_actions();
    QHBoxLayout* buttons = build_window_buttons();
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("SurveyFilter"));
    filter_->setPlaceholderText(QStringLiteral("Location or batch number"));
    filter_->setClearButtonEnabled(true);
    auto* filter_label = new QLabel(QStringLiteral("&Filter:"), this);
    filter_label->setBuddy(filter_);
    connect(filter_, &QLineEdit::textChanged, this, &ReportList::filter);
    auto* filtering = new QHBoxLayout;
    filtering->addWidget(filter_label);
    filtering->addWidget(filter_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filtering);
    layout->addWidget(table_, 1);
    layout->addLayout(actions);
    layout->addLayout(buttons);
    fit_to_screen(*this, QSize(760, 460));
    close_on_escape(*this);
}

// What can be done with the chosen surveys, on a row of their own: the message and the window's
// own buttons go below it, so that neither widens the window past a small screen.
QHBoxLayout* ReportList::build_actions() {
    auto* open = new QPushButton(QStringLiteral("&Open Report"), this);
    open->setObjectName(QStringLiteral("OpenReport"));
    open->setDefault(true);
    delete_ = new QPushButton(QStringLiteral("&Delete Survey..."), this);
    delete_->setObjectName(QStringLiteral("DeleteSurvey"));
    compare_ = new QPushButton(QStringLiteral("Co&mpare..."), this);
    compare_->setObjectName(QStringLiteral("CompareSurveys"));
    // Compare, history and copy start disabled until there are rows. Delete, edit and save start
    // enabled, and their handlers return when there is not exactly one survey chosen.
    compare_->setEnabled(false);
    edit_ = new QPushButton(QStringLiteral("&Edit Survey..."), this);
    edit_->setObjectName(QStringLiteral("EditSurvey"));
    save_dump_ = new QPushButton(QStringLiteral("Save &Raw Dump..."), this);
    save_dump_->setObjectName(QStringLiteral("SaveRawDump"));
    history_ = new QPushButton(QStringLiteral("Site &History..."), this);
    history_->setObjectName(QStringLiteral("SiteHistoryButton"));
    history_->setEnabled(false);
    // This button follows what is shown rather than what is chosen, so filter enables it and the
    // selection handler below leaves it alone.
    copy_ = new QPushButton(QStringLiteral("Cop&y To..."), this);
    copy_->setObjectName(QStringLiteral("CopyTo"));
    copy_->setEnabled(false);
    connect(open, &QPushButton::clicked, this, &ReportList::open_selected);
    connect(copy_, &QPushButton::clicked, this, &ReportList::copy_surveys_shown);
    connect(delete_, &QPushButton::clicked, this, &ReportList::delete_selected);
    connect(compare_, &QPushButton::clicked, this, &ReportList::compare_selected);
    connect(edit_, &QPushButton::clicked, this, &ReportList::edit_selected);
    connect(save_dump_, &QPushButton::clicked, this, &ReportList::choose_dump);
    connect(history_, &QPushButton::clicked, this, &ReportList::history_of_selected);
    // Editing, saving the dump and deleting take one survey, comparing two, a history one or
    // more.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // Rows hidden by the filter are not counted. With two chosen, for instance, only Compare
        // and Site History of these five buttons are enabled.
        const std::size_t chosen = selected_rows().size();
        for (QPushButton* one : {delete_, edit_, save_dump_}) one->setEnabled(chosen == 1);
        compare_->setEnabled(chosen == 2);
        history_->setEnabled(chosen >= 1);
    });
    auto* actions = new QHBoxLayout;
    for (QPushButton* action : {open, compare_, history_, edit_, save_dump_, copy_, delete_})
        actions->addWidget(action);
    actions->addStretch(1);
    return actions;
}

QHBoxLayout* ReportList::build_window_buttons() {
    auto* refresh = new QPushButton(QStringLiteral("Re&fresh"), this);
    refresh->setObjectName(QStringLiteral("RefreshSurveys"));
    auto* close_button = new QPushButton(QStringLiteral("&Close"), this);
    close_button->setObjectName(QStringLiteral("CloseSurveys"));
    connect(refresh, &QPushButton::clicked, this, &ReportList::reload);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(refresh);
    buttons->addWidget(close_button);
    return buttons;
}

// The old rows stay in place until the new ones arrive. If the read fails, the table and surveys_
// are left as they were, and a waiting note_ is kept for the next read that succeeds.
void ReportList::reload() {
    status_->setText(QStringLiteral("Reading the stored surveys..."));
    background_.run(
        this, [location = launcher_.location()] { return stored_surveys(location); },
        [this](Result<std::vector<StoredSurvey>, DatabaseFailure> surveys) {
            if (!surveys) {
                status_->clear();
                tell_without_blocking(this, from_latin1(surveys.error().message()));
                return;
            }
            show_surveys(std::move(surveys).value());
        });
}

// Replaces surveys_ and rebuilds every row from it. The steps depend on their order: fill
// unsorted, mark early ends, sort, filter, then write the status.
void ReportList::show_surveys(std::vector<StoredSurvey> surveys) {
    surveys_ = std::move(surveys);
    // Rows are placed as read, then sorted as the operator last chose.
    table_->setSortingEnabled(false);
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // cells after it would land in another survey's row.
    table_->setRowCount(static_cast<int>(surveys_.size()));
    for (std::size_t r = 0; r < surveys_.size(); ++r) {
        const StoredSurvey& s = surveys_[r];
        const QString cells[] = {from_latin1(s.batch), from_latin1(s.date), from_latin1(s.location),
                                 QString::number(s.vehicles),
                                 from_latin1(download_end_words(s.early_end))};
        for (int c = 0; c < list_columns; ++c) {
            auto* item = new ListItem(cells[c]);
            if (c == vehicles_column) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setData(sort_role, static_cast<qlonglong>(s.vehicles));
            }
            // The list is read latest first, so of three surveys the first gets 3 and the last 1,
            // and descending order puts the latest on top without parsing the date text.
            if (c == date_column)
                item->setData(sort_role, static_cast<qlonglong>(surveys_.size() - r));
            // Kept on the item itself, so it moves with the row when the table is sorted.
            if (c == 0) item->setData(survey_role, static_cast<qulonglong>(r));
            table_->setItem(static_cast<int>(r), c, item);
        }
        // A survey that may be incomplete stands out, as its report says it in bold.
        if (s.early_end && !s.early_end->empty())
            mark_early_end(*table_->item(static_cast<int>(r), 4));
    }
    // This sorts immediately. From here on row r need not hold surveys_[r], so all work that
    // addresses rows by r has to come before it.
    table_->setSortingEnabled(true);
    for (int c : {0, 1, 4}) table_->resizeColumnToContents(c);
    // The rows are new, so the text still in the filter box is applied to them; this also makes a
    // fresh selection.
    filter(filter_->text());
    // A note lasts for one reading of the list. After a deletion, note_ moves to shown_note_ and
    // stands before the count; the next successful read finds note_ empty and drops it. The filter
    // call above wrote the status with the older note, hence the second show_status.
    shown_note_.clear();
    if (!note_.isEmpty()) shown_note_ = std::exchange(note_, QString()) + QLatin1Char(' ');
    show_status();
    emit loaded();
}

// Hides the rows that do not match, then chooses the first that does, so after a match exactly one
// survey is chosen. Empty text matches every survey.
void ReportList::filter(const QString& text) {
    int first_shown = -1;
    std::size_t shown = 0;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const StoredSurvey& s = surveys_[survey_of(row)];
        const bool match = text.isEmpty() ||
                           from_latin1(s.location).contains(text, Qt::CaseInsensitive) ||
                           from_latin1(s.batch).contains(text, Qt::CaseInsensitive);
        table_->setRowHidden(row, !match);
        if (!match) continue;
        ++shown;
        if (first_shown < 0) first_shown = row;
    }
    // What is chosen is what is shown: a survey the filter hides is chosen no more.
    table_->clearSelection();
    // When nothing matches, nothing is chosen.
    if (first_shown >= 0) table_->selectRow(first_shown);
    shown_ = shown;
    copy_->setEnabled(shown > 0);
    show_status();
}

// With 12 surveys stored the status reads "12 stored surveys", or "3 of 12 stored surveys shown"
// when the filter leaves 3. Any note from a deletion goes in front.
void ReportList::show_status() {
    QString status = surveys_.empty() ? QStringLiteral("No survey is stored yet.")
                     : surveys_.size() == 1
                         ? QStringLiteral("1 stored survey")
                         : QStringLiteral("%1 stored surveys").arg(surveys_.size());
    if (!surveys_.empty() && shown_ != surveys_.size())
        status = QStringLiteral("%1 of %2 stored surveys shown").arg(shown_).arg(surveys_.size());
    status_->setText(shown_note_ + status);
}

// Returns places in surveys_, not table rows. If the two chosen rows hold places 7 and 2, the
// result is 2, 7. The size test matters while show_surveys runs: surveys_ is replaced before the
// table's row count, so a row can briefly lie past its end.
std::vector<std::size_t> ReportList::selected_rows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (static_cast<std::size_t>(index.row()) < surveys_.size() &&
            !table_->isRowHidden(index.row()))
            rows.push_back(survey_of(index.row()));
    // In the order read, latest first, however the list is sorted.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The row must already have its first cell, since that is where the place is stored.
std::size_t ReportList::survey_of(int row) const {
    return static_cast<std::size_t>(table_->item(row, 0)->data(survey_role).toULongLong());
}

std::vector<std::size_t> ReportList::shown_surveys() const {
    std::vector<std::size_t> shown;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!table_->isRowHidden(row)) shown.push_back(survey_of(row));
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The pointer leads into surveys_ and is good only until show_surveys replaces that vector.
// Callers that open a modal box or wait for background work copy the fields they need first.
const StoredSurvey* ReportList::selected() const {
    const std::vector<std::size_t> rows = selected_rows();
    return rows.size() == 1 ? &surveys_[rows.front()] : nullptr;
}

void ReportList::open_selected() {
    // Enter or a double-click opens the survey under it, whatever else is chosen.
    const int row = table_->currentRow();
    // The current row is -1 when the table has none.
    if (row < 0 || static_cast<std::size_t>(row) >= surveys_.size()) return;
    launcher_.open_report(surveys_[survey_of(row)].batch);
}

// selected_rows is in ascending order, so for places 2 and 5 the survey at 5 started earlier and
// is passed as the one before.
void ReportList::compare_selected() {
    const std::vector<std::size_t> rows = selected_rows();
    if (rows.size() != 2) return;
    // The list runs from the latest start down.
    launcher_.open_comparison(surveys_[rows[1]].batch, surveys_[rows[0]].batch);
}

void ReportList::history_of_selected() {
    const std::vector<std::size_t> rows = selected_rows();
    if (rows.empty()) return;
    // A single survey is looked up by its location, which can bring in surveys that are not
    // chosen; several are passed by batch number, and only those are asked for.
    if (rows.size() == 1) return launcher_.open_site_history(surveys_[rows.front()].location);
    std::vector<std::string> batches;
    batches.reserve(rows.size());
    for (std::size_t row : rows) batches.push_back(surveys_[row].batch);
    launcher_.open_chosen_history(batches);
}

// Asks first, then deletes in the background. A failure, or a batch no longer stored, is told in a
// box; a success is told in the status line after the list is read again.
void ReportList::delete_selected() {
    const StoredSurvey* survey = selected();
    if (survey == nullptr) return;
    // Copied because the event loop of the question box can deliver a finished reload, which
    // replaces surveys_ and leaves `survey` dangling.
    const std::string batch = survey->batch;
    std::unique_ptr<QMessageBox> question(new_question_box(
        this,
        from_latin1(delete_question({batch, survey->date, survey->location, survey->vehicles}))));
    question->setObjectName(QStringLiteral("DeleteQuestion"));
    // Anything but Yes, closing the box included, leaves the survey alone.
    if (question->exec() != QMessageBox::Yes) return;

    delete_->setEnabled(false);
    status_->setText(QStringLiteral("Deleting batch ") + from_latin1(batch) +
                     QStringLiteral("..."));
    background_.run(
        this, [location = launcher_.location(), batch] { return delete_survey(location, batch); },
        [this, batch](Result<DeletedRows, DatabaseFailure> deleted) {
            delete_->setEnabled(true);
            // Stays empty only if the deletion ran and removed a header; an error and a count of
            // zero headers each fill it, so emptiness is the test for success.
            QString message;
            if (!deleted)
                message = from_latin1(not_deleted_message(batch, deleted.error()));
            else if (deleted->headers == 0)
                message = from_latin1(not_stored_message(batch));
            const bool ok = message.isEmpty();
            if (ok) {
                message = from_latin1(deleted_message(batch, *deleted));
                // Not written to status_ here, because reload overwrites that text at once.
                // show_surveys picks the note up when the new list arrives.
                note_ = message;
            } else {
                tell_without_blocking(this, message);
            }
            // The lambda's parameter is also called deleted, so the signal has to be reached
            // through this.
            emit this->deleted(ok, message);
            // Runs after a failure too, so a batch that was no longer stored also leaves the list.
            reload();
        });
}

// Works in three steps: read the header in the background, show the dialog on the window's thread,
// then store the changes in a second background task. Cancelling, or accepting without a change,
// ends it with nothing stored and no edited signal.
void ReportList::edit_selected() {
    const StoredSurvey* survey = selected();
    if (survey == nullptr) return;
    // The callback runs later, when surveys_ may have been replaced, so it gets its own copies of
    // the batch and date.
    const std::string batch = survey->batch;
    const std::string date = survey->date;
    edit_->setEnabled(false);
    background_.run(
        this, [location = launcher_.location(), batch] { return editable_header(location, batch); },
        [this, batch, date](Result<std::optional<EditableHeader>, DatabaseFailure> stored) {
            edit_->setEnabled(true);
            // Two cases end here: the read failed, or it worked and found no such batch. The
            // message is picked to match.
            if (!stored || !*stored) {
                const QString message =
                    from_latin1(stored ? not_stored_message(batch) : stored.error().message());
                tell_without_blocking(this, message);
                emit edited(false, message);
                return;
            }
            EditSurveyDialog dialog(batch, date, **stored, this);
            if (dialog.exec() != QDialog::Accepted) return;
            // Taken by value, since the dialog is gone by the time the second task's result
            // arrives.
            const HeaderEdit changes = dialog.changes();
            if (changes.empty()) return;
            edit_->setEnabled(false);
            status_->setText(QStringLiteral("Correcting batch ") + from_latin1(batch) +
                             QStringLiteral("..."));
            background_.run(
                this,
                [location = launcher_.location(), batch, changes] {
                    return run_survey_edit(location, batch, changes);
                },
                [this](const SurveyEditResult& result) {
                    edit_->setEnabled(true);
                    // The result is told in a box whether the edit worked or not, and the list is
                    // read again either way.
                    tell_without_blocking(this, result.message);
                    emit edited(result.ok, result.message);
                    reload();
                });
        });
}

// Hands the dialog two lists of batch numbers, the chosen and the shown, both earliest first.
// Places 1, 4 and 6 therefore go over as 6, 4, 1. The chosen list may be empty; the shown one may
// not.
void ReportList::copy_surveys_shown() {
    std::vector<std::string> chosen;
    std::vector<std::string> shown;
    std::vector<std::size_t> rows = selected_rows();
    // The list runs from the latest start down; the copy from the earliest.
    std::reverse(rows.begin(), rows.end());
    chosen.reserve(rows.size());
    for (std::size_t row : rows) chosen.push_back(surveys_[row].batch);
    for (std::size_t r : shown_surveys()) shown.push_back(surveys_[r].batch);
    std::reverse(shown.begin(), shown.end());
    if (shown.empty()) return;
    // On the heap because open() returns at once and the dialog outlives this call; its finished
    // signal then frees it.
    auto* dialog = new CopyDialog(launcher_.location(), std::move(chosen), std::move(shown), this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    emit copy_opened(dialog);
}

void ReportList::choose_dump() {
    const StoredSurvey* survey = selected();
    if (survey == nullptr) return;
    const QString path = choose_dump_path(this, launcher_.location().data_dir, survey->batch);
    // An empty path means no file was chosen, and nothing is written.
    if (!path.isEmpty()) save_dump(path);
}

void ReportList::save_dump(const QString& path) {
    // Looked up afresh, so the dump saved is that of the survey chosen at this moment.
    const StoredSurvey* survey = selected();
    if (survey == nullptr) return;
    save_dump_->setEnabled(false);
    save_dump_in_background(this, status_, background_, launcher_.location(), survey->batch, path,
                            opener_, [this](bool ok, const QString& message) {
                                // The selection may have changed during the save, so the button is
                                // enabled only if exactly one survey is chosen now.
                                save_dump_->setEnabled(selected() != nullptr);
                                emit dump_saved(ok, message);
                            });
}

}  // namespace quarvo

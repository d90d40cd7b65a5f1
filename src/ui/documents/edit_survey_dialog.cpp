/*
 * Builds the form for correcting a stored survey's header and, separately, carries out the
 * correction. The dialog keeps the header as it was stored and compares it with the fields, so
 * what comes out of it is a set of differences rather than a whole header. Accepting checks those
 * differences and keeps the dialog open while they are refused; the dialog itself writes nothing
 * to the database. The free function takes such a set of changes, runs the edit and the new
 * summary, and turns the outcome into one text. It touches no widget, so it need not run on the
 * window's thread.
 */
#include "ui/documents/edit_survey_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "base/operator.h"
#include "database/survey_delete.h"
#include "dump/capture_origin.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report_store.h"
#include "summary/recompute_summary.h"
#include "text/latin1_text.h"
#include "ui/controls/controls.h"
#include "ui/controls/header_lists.h"
#include "ui/controls/input_validators.h"
#include "ui/controls/message_box_operator.h"
#include "ui/documents/report_launcher.h"

namespace quarvo {
namespace {

// The drop-down as the finish panel has it: its entries, any Latin-1 text typed.
DropDownList* header_list(QWidget* parent, const char* name, const QStringList& entries,
                          const std::string& stored) {
    auto* list = new DropDownList(parent);
    list->setObjectName(QLatin1String(name));
    list->setValidator(new Latin1Validator(list));
    list->addItems(entries);
    const QString text = from_latin1(stored);
    // Text that is not among the entries gives index -1, which selects nothing and empties the
    // edit field. The match is case-sensitive, so a stored "north" does not select an entry
    // "North".
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Must come after the selection, which overwrites the edit field. It puts back stored text
    // that has no entry, so an untouched field compares equal to what is stored.
    list->setEditText(text);
    return list;
}

QLineEdit* header_box(QWidget* parent, const char* name, const std::string& stored) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new Latin1Validator(box));
    // Setting text from code is not held back by the validator, which acts on typing, so the
    // stored value appears as it is.
    box->setText(from_latin1(stored));
    return box;
}

// What the summary's computation tells, kept for the window's thread.
class HeldMessages : public Operator {
  public:
    // Messages pile up in the order they are told; run_survey_edit puts them ahead of its own
    // lines.
    void tell(const std::string& text) override { messages.push_back(text); }
    // A pointer change would concern a window, and this operator has none, so the request is
    // dropped.
    void set_pointer(Pointer) override {}
    std::vector<std::string> messages;
};

}  // namespace

EditSurveyDialog::EditSurveyDialog(const std::string& batch, const std::string& date,
                                   const EditableHeader& stored, QWidget* parent)
    : QDialog(parent), batch_(batch), stored_(stored) {
    setObjectName(QStringLiteral("EditSurvey"));
    setWindowTitle(QStringLiteral("Edit Survey - Batch ") + from_latin1(batch));
    auto* intro = new QLabel(
        QStringLiteral("Correct the header of batch %1 (%2). Its batch number, date, start time "
                       "and vehicle records come from the sign and are kept as they are; each "
                       "change is kept with the survey and listed in its report, and its summary "
                       "is computed again. The names of + and - (such as Northbound and "
                       "Southbound) are what every output of the survey calls its directions.")
            .arg(from_latin1(batch), from_latin1(date)),
        this);
    intro->setWordWrap(true);
    Input_Location = header_box(this, "Input_Location", stored.location);
    // As long as the panel takes, or the stored text, which a script may have made longer.
    Input_Location->setMaxLength(
        std::max(location_length, static_cast<int>(stored.location.size())));
    Input_Direction = header_list(this, "Input_Direction", direction_entries(), stored.direction);
    Input_Zone = header_list(this, "Input_Zone", zone_entries(), stored.zone);
    Input_Posted_Speed = header_box(this, "Input_Posted_Speed", stored.posted);
    // Only the two modes the summary knows.
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems(radar_mode_entries());
    // A list that cannot be typed in only takes a current text that is among its entries. Without
    // this added entry an unlisted stored mode would leave the first mode selected, and edited()
    // would report it as a correction.
    if (Combo1->findText(from_latin1(stored.mode)) < 0) Combo1->addItem(from_latin1(stored.mode));
    Combo1->setCurrentText(from_latin1(stored.mode));
    // The compass directions of + and -, which every output of the survey then names.
    approaching_ = header_box(this, "ApproachingName", stored.approaching);
    // The placeholder is shown while the box is empty and is not part of its text, so a box left
    // alone still gives an empty name.
    approaching_->setPlaceholderText(QStringLiteral("such as Northbound"));
    receding_ = header_box(this, "RecedingName", stored.receding);
    receding_->setPlaceholderText(QStringLiteral("such as Southbound"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Survey &Location"), Input_Location);
    form->addRow(QStringLiteral("&Direction of Travel"), Input_Direction);
    form->addRow(QStringLiteral("&Zone"), Input_Zone);
    form->addRow(QStringLiteral("&Posted Speed Limit"), Input_Posted_Speed);
    form->addRow(QStringLiteral("Radar &Mode Setting"), Combo1);
    form->addRow(QStringLiteral("Name of + (&approaching)"), approaching_);
    form->addRow(QStringLiteral("Name of - (&receding)"), receding_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* store =
        buttons->addButton(QStringLiteral("&Store Corrections"), QDialogButtonBox::AcceptRole);
    store->setObjectName(QStringLiteral("StoreCorrections"));
    // Enter in one of the fields therefore stores the corrections, subject to the check in
    // accept().
    store->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelEdit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &EditSurveyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditSurveyDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

EditableHeader EditSurveyDialog::edited() const {
    // The values fill the structure by position, so their order must follow its declaration. They
    // are all made by the same conversion, so two swapped ones would still compile and end up in
    // each other's fields.
    return EditableHeader{
        to_latin1(Input_Location->text()),    to_latin1(Input_Direction->currentText()),
        to_latin1(Input_Zone->currentText()), to_latin1(Input_Posted_Speed->text()),
        to_latin1(Combo1->currentText()),     to_latin1(approaching_->text()),
        to_latin1(receding_->text())};
}

void EditSurveyDialog::accept() {
    // What the import would refuse is told here, and the dialog stays for the correction.
    if (auto refusal = edit_refusal(changes())) {
        // The box has the dialog as its parent but is owned here, so it goes away on return
        // instead of piling up with each refused attempt.
        std::unique_ptr<QMessageBox> box(new_message_box(this, from_latin1(*refusal)));
        box->setObjectName(QStringLiteral("EditRefusal"));
        box->exec();
        // Returning before QDialog::accept() leaves the dialog open with the operator's entries
        // intact.
        return;
    }
    QDialog::accept();
}

SurveyEditResult run_survey_edit(const DatabaseLocation& location, const std::string& batch,
                                 const HeaderEdit& edit) {
    // Has to outlive the edit, which tells its messages into it; they are taken out only after
    // edit_survey has returned.
    HeldMessages told;
    const EditOutcome outcome =
        edit_survey(location, batch, edit, utc_timestamp(std::chrono::system_clock::now()), told,
                    summary_after_edit(location, batch, [batch](Connection& connection, Operator&) {
                        // The figures kept for the site's history follow the corrected header.
                        return keep_survey_figures(connection, batch);
                    }));
    // What was told during the edit comes first, and the outcome's lines are added after it.
    std::vector<std::string> lines = std::move(told.messages);
    switch (outcome.status) {
        case EditStatus::NotStored:
            lines.push_back(not_stored_message(batch));
            break;
        case EditStatus::Refused:
        case EditStatus::Failed:
            lines.push_back(outcome.message);
            break;
        case EditStatus::Unchanged:
        case EditStatus::Edited:
            // One line for each changed field. An edit of the zone alone gives the told messages,
            // then the zone's line, then the summary line if header_corrected() holds for the
            // outcome.
            for (const HeaderChange& change : outcome.changes)
                lines.push_back(change_message(batch, change));
            if (outcome.status == EditStatus::Unchanged)
                lines.push_back(nothing_changed_message(batch));
            else if (header_corrected(outcome))
                lines.push_back("The summary of batch " + batch + " is stored.");
            break;
    }
    QStringList text;
    for (const std::string& line : lines) text << from_latin1(line);
    // An edit that changes nothing counts as a success: the stored header already has the wanted
    // values.
    const bool ok = outcome.status == EditStatus::Edited || outcome.status == EditStatus::Unchanged;
    return SurveyEditResult{ok, text.join(QLatin1Char('\n'))};
}

}  // namespace quarvo

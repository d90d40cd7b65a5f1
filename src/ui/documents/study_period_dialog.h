#pragma once

// "Study Period": the choices of quarvo report's --from, --to, --hours, --days and --free-flow in
// a small dialog of the report, comparison and history windows. Dates and times are picked, shown
// as the rest of the program shows them (06/09/2001 08:00 PM); the clock windows are added one at
// a time. A value it cannot read is told in the dialog, in the words of the command line, and the
// dialog stays open.

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "report/survey/study_period.h"

class QCheckBox;
class QDateTime;
class QDateTimeEdit;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QSpinBox;
class QTimeEdit;

namespace quarvo {

class StudyPeriodDialog : public QDialog {
    Q_OBJECT
  public:
    // `unpicked`: what "From" and "To" show until they are given, such as the survey's start.
    StudyPeriodDialog(const StudyPeriod& period, const QDateTime& unpicked, QWidget* parent);

    // The period shown, as the controls were last read by OK.
    const StudyPeriod& period() const { return period_; }

    // Reads the controls: accepts the dialog, or tells why not.
    void take();
    // Empties every control of the clock: the whole survey.
    void clear();
    // Adds the window of the two time pickers to the clock windows, or tells why not.
    void add_window();

  signals:
    void chosen(const quarvo::StudyPeriod& period);

  private:
    // The clock windows' pickers and buttons; the days' boxes and buttons; OK, Cancel and
    // Whole Survey.
    QHBoxLayout* build_window_row();
    QHBoxLayout* build_day_row();
    QDialogButtonBox* build_buttons();
    void show_period(const StudyPeriod& period);
    void show_windows(const std::string& hours);
    void choose_days(const std::array<bool, 7>& days);
    // The clock windows listed, as --hours takes them.
    std::string hours_text() const;

    StudyPeriod period_;
    QCheckBox* from_given_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QCheckBox* to_given_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QTimeEdit* window_from_ = nullptr;
    QTimeEdit* window_to_ = nullptr;
    QListWidget* hours_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
    QSpinBox* free_flow_ = nullptr;
    QLabel* message_ = nullptr;
};

// Opens the dialog over `parent`, window-modal, showing `current` (and `unpicked` in the pickers
// of a moment not given); `chosen` is called with the period the operator takes. The dialog goes
// when it is closed.
void open_study_period_dialog(QWidget* parent, const StudyPeriod& current,
                              const QDateTime& unpicked,
                              const std::function<void(const StudyPeriod&)>& chosen);

}  // namespace quarvo

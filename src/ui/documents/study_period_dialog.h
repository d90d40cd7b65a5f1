#pragma once

// "Study Period": the choices of quarvo report's --from, --to, --hours, --days and --free-flow in
// a small dialog of the report, comparison and history windows. A value it cannot read is told in
// the dialog, in the words of the command line, and the dialog stays open.

#include <QDialog>

#include <array>
#include <functional>

#include "report/survey/study_period.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quarvo {

class StudyPeriodDialog : public QDialog {
    Q_OBJECT
  public:
    StudyPeriodDialog(const StudyPeriod& period, QWidget* parent);

    // The period shown, as the controls were last read by OK.
    const StudyPeriod& period() const { return period_; }

    // Reads the controls: accepts the dialog, or tells why not.
    void take();
    // Empties every control of the clock: the whole survey.
    void clear();

  signals:
    void chosen(const quarvo::StudyPeriod& period);

  private:
    void show_period(const StudyPeriod& period);
    void choose_days(const std::array<bool, 7>& days);

    StudyPeriod period_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* hours_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
    QSpinBox* free_flow_ = nullptr;
    QLabel* message_ = nullptr;
};

// Opens the dialog over `parent`, window-modal, showing `current`; `chosen` is called with the
// period the operator takes. The dialog goes when it is closed.
void open_study_period_dialog(QWidget* parent, const StudyPeriod& current,
                              const std::function<void(const StudyPeriod&)>& chosen);

}  // namespace quarvo

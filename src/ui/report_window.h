#pragma once

// The survey report of one batch in a window of its own: the survey, the figures by direction,
// the notes, the speeds and the speed classes of each clock hour, the hourly volume, the peak
// hours and the quarter hours, the days with the weekdays and weekend days, the histogram's bins
// and the stored survey summary, beside the charts, below how its download went and the
// corrections of its header; with "Save PDF...", "Save CSV...", "Save Workbook..." and "Save Raw
// Dump...", each of which then offers to open what it wrote, and "Compute Summary" for a batch
// stored without its summary. A survey whose clock runs over days without a vehicle says so above
// them all. "Study Period..." works the report out again over a study period chosen in a small
// dialog. The window
// fits the screen it opens on.

#include <QString>
#include <QWidget>

#include <memory>

#include "database/database_location.h"
#include "report/report.h"
#include "ui/open_offer.h"
#include "ui/report_launcher.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;
class QTabWidget;

namespace quarvo {

class ReportWindow : public QWidget {
    Q_OBJECT
  public:
    ReportWindow(SurveyReport report, DatabaseLocation location, QWidget* parent = nullptr);

    const SurveyReport& report() const { return *report_; }

    // The exports without a file dialog. The PDF is written at once; the records CSV is read
    // off the window's thread and the figures CSV written beside it when done.
    void save_pdf(const QString& path);
    void save_csv(const QString& path);
    // Written off the window's thread, as it reads the vehicle records.
    void save_workbook(const QString& path);
    // The survey's raw dump, read and written off the window's thread.
    void save_dump(const QString& path);
    // Stores the batch's summary off the window's thread; the window then shows it as stored.
    void compute_summary();
    // Opens the dialog of the study period; what it gives is shown with show_period.
    void choose_period();
    // Reads the report again over `period`, off the window's thread, and shows it.
    void show_period(const StudyPeriod& period);
    // What opens a saved file or its folder; the desktop's handler unless a test says otherwise.
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }

  signals:
    // After each save: whether it worked and what the window says about it.
    void saved(bool ok, const QString& message);
    // After each computation of the summary: whether it was stored and is shown.
    void summary_computed(bool stored);
    // A study period chosen in the dialog, for the reports opened after it.
    void period_chosen(const quarvo::StudyPeriod& period);
    // The report of a new study period is shown, or could not be read.
    void period_shown(bool shown);

  private:
    struct ComputedSummary;
    QHBoxLayout* build_buttons();
    // The clock note, the tabs and the charts of the report: all that a study period changes.
    QWidget* build_content();
    void choose_pdf();
    void choose_csv();
    void choose_workbook();
    void choose_dump();
    void finish_save(const SaveOutcome& outcome);
    QString suggested_path(const QString& extension) const;

    std::shared_ptr<const SurveyReport> report_;
    DatabaseLocation location_;
    QLabel* status_ = nullptr;
    QLabel* period_line_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* study_period_ = nullptr;
    QPushButton* save_csv_ = nullptr;
    QPushButton* save_workbook_ = nullptr;
    QPushButton* compute_summary_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* notes_ = nullptr;
    int summary_tab_ = -1;
    UrlOpener opener_ = desktop_opener();
    BackgroundWork background_;
};

}  // namespace quarvo

#pragma once

// Two surveys before and after in a window of their own: both surveys, their figures side by side
// for all vehicles and each direction with the differences and their 95 % intervals, the notes,
// and both histograms on one chart; with "Save PDF...", "Save CSV..." and "Save Workbook...",
// each of which then offers to open what it wrote; "Study Period..." compares the vehicles of a
// study period chosen in a small dialog. The window fits the screen it opens on.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "database/database_location.h"
#include "report/compare_surveys.h"
#include "ui/open_offer.h"
#include "ui/report_launcher.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarvo {

class CompareWindow : public QWidget {
    Q_OBJECT
  public:
    CompareWindow(SurveyComparison comparison, DatabaseLocation location,
                  QWidget* parent = nullptr);

    const SurveyComparison& comparison() const { return *comparison_; }

    // The exports without a file dialog.
    void save_pdf(const QString& path);
    void save_csv(const QString& path);
    void save_workbook(const QString& path);
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }
    // Opens the dialog of the study period; what it gives is shown with show_period.
    void choose_period();
    // Reads both surveys again over `period`, off the window's thread, and shows them.
    void show_period(const StudyPeriod& period);

  signals:
    void saved(bool ok, const QString& message);
    // A study period chosen in the dialog, for the comparisons opened after it.
    void period_chosen(const quarvo::StudyPeriod& period);
    void period_shown(bool shown);

  private:
    void choose(bool pdf);
    void choose_workbook();
    void finish_save(const SaveOutcome& outcome);
    QString suggested_path(const QString& extension) const;
    // The surveys' table, the figures, the notes and the chart: all that a study period changes.
    QWidget* build_content();

    std::shared_ptr<const SurveyComparison> comparison_;
    DatabaseLocation location_;
    QLabel* status_ = nullptr;
    QLabel* period_line_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* study_period_ = nullptr;
    UrlOpener opener_ = desktop_opener();
    BackgroundWork background_;
};

}  // namespace quarvo

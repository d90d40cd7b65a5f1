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

#include <memory>

#include "database/database_location.h"
#include "report/survey/report.h"
#include "ui/documents/document_window.h"

class QPushButton;
class QTabWidget;
class QLabel;

namespace quarvo {

class ReportWindow : public DocumentWindow {
    Q_OBJECT
  public:
    ReportWindow(SurveyReport report, DatabaseLocation location, QWidget* parent = nullptr);

    const SurveyReport& report() const { return *report_; }

    // The survey's raw dump, read and written off the window's thread.
    void save_dump(const QString& path);
    // Stores the batch's summary off the window's thread; the window then shows it as stored.
    void compute_summary();
    // Reads the report again over `period`, off the window's thread, and shows it.
    void show_period(const StudyPeriod& period) override;

  signals:
    // After each computation of the summary: whether it was stored and is shown.
    void summary_computed(bool stored);

  private:
    struct ComputedSummary;
    void save(DocumentFormat format, const QString& path) override;
    // The clock note, the tabs and the charts of the report: all that a study period changes.
    QWidget* build_content() override;
    const StudyPeriod& shown_period() const override { return report_->period; }
    std::optional<SurveyMoment> first_moment() const override {
        if (report_->hourly.hours.empty()) return std::nullopt;
        return report_->hourly.start;
    }
    QString period_line_text() const override;
    void choose_dump();

    std::shared_ptr<const SurveyReport> report_;
    QPushButton* compute_summary_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* notes_ = nullptr;
    int summary_tab_ = -1;
};

}  // namespace quarvo

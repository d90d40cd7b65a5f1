#pragma once

// Two surveys before and after in a window of their own: both surveys, their figures side by side
// for all vehicles and each direction with the differences and their 95 % intervals, the notes,
// and both histograms on one chart; with "Save PDF...", "Save CSV..." and "Save Workbook...",
// each of which then offers to open what it wrote; "Study Period..." compares the vehicles of a
// study period chosen in a small dialog. The window fits the screen it opens on.

#include <QString>

#include <memory>

#include "database/database_location.h"
#include "report/comparison/compare_surveys.h"
#include "ui/documents/document_window.h"

namespace quarvo {

class CompareWindow : public DocumentWindow {
    Q_OBJECT
  public:
    CompareWindow(SurveyComparison comparison, DatabaseLocation location,
                  QWidget* parent = nullptr);

    const SurveyComparison& comparison() const { return *comparison_; }

    // Reads both surveys again over `period`, off the window's thread, and shows them.
    void show_period(const StudyPeriod& period) override;

  private:
    void save(DocumentFormat format, const QString& path) override;
    // The surveys' table, the figures, the notes and the chart: all that a study period changes.
    QWidget* build_content() override;
    const StudyPeriod& shown_period() const override { return comparison_->before.period; }
    std::optional<SurveyMoment> first_moment() const override {
        if (comparison_->before.hourly.hours.empty()) return std::nullopt;
        return comparison_->before.hourly.start;
    }
    QString period_line_text() const override;

    std::shared_ptr<const SurveyComparison> comparison_;
};

}  // namespace quarvo

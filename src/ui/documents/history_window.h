#pragma once

// A site's history in a window of its own: its surveys in date order, the figures of all
// vehicles and of each direction survey by survey, the notes, and the charts of the speeds, the
// share over the limit and the vehicles by survey (for the direction whose tab is shown); with
// "Save PDF...", "Save CSV..." and "Save Workbook...", each of which then offers to open what it
// wrote, and "Study Period..." to work every survey out over a period. The window fits the screen
// it opens on, and Esc closes it.

#include <QString>

#include <memory>

#include "database/database_location.h"
#include "report/history/site_history.h"
#include "report/survey/report.h"
#include "ui/documents/document_window.h"

namespace quarvo {

class HistoryWindow : public DocumentWindow {
    Q_OBJECT
  public:
    HistoryWindow(SiteHistory history, DatabaseLocation location, QWidget* parent = nullptr);

    const SiteHistory& history() const { return *history_; }
    // The group the charts show: that of the direction's tab, all vehicles otherwise.
    ReportDirection charted() const { return *charted_; }

    // Reads the history again over `period`, off the window's thread, and shows it.
    void show_period(const StudyPeriod& period) override;

  private:
    void save(DocumentFormat format, const QString& path) override;
    // The tables, the notes and the charts: all that a study period changes.
    QWidget* build_content() override;
    const StudyPeriod& shown_period() const override { return history_->period; }
    // The first day of the earliest survey shown, at midnight.
    std::optional<SurveyMoment> first_moment() const override {
        for (const HistorySurvey& survey : history_->surveys)
            if (survey.figures.first_day) return SurveyMoment{*survey.figures.first_day, 0, 0};
        return std::nullopt;
    }
    QString period_line_text() const override;

    std::shared_ptr<const SiteHistory> history_;
    std::shared_ptr<ReportDirection> charted_ = std::make_shared<ReportDirection>();
};

}  // namespace quarvo

#pragma once

// A site's history in a window of its own: its surveys in date order, the figures of all
// vehicles and of each direction survey by survey, the notes, and the charts of the speeds, the
// share over the limit and the vehicles by survey (for the direction whose tab is shown); with
// "Save PDF...", "Save CSV..." and "Save Workbook...", each of which then offers to open what it
// wrote, and "Study Period..." to work every survey out over a period. The window fits the screen
// it opens on, and Esc closes it.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "database/database_location.h"
#include "report/report.h"
#include "report/site_history.h"
#include "ui/open_offer.h"
#include "ui/report_launcher.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace quarvo {

class HistoryWindow : public QWidget {
    Q_OBJECT
  public:
    HistoryWindow(SiteHistory history, DatabaseLocation location, QWidget* parent = nullptr);

    const SiteHistory& history() const { return *history_; }
    // The group the charts show: that of the direction's tab, all vehicles otherwise.
    ReportDirection charted() const { return *charted_; }

    // The exports without a file dialog.
    void save_pdf(const QString& path);
    void save_csv(const QString& path);
    void save_workbook(const QString& path);
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }
    void choose_period();
    // Reads the history again over `period`, off the window's thread, and shows it.
    void show_period(const StudyPeriod& period);

  signals:
    void saved(bool ok, const QString& message);
    void period_chosen(const quarvo::StudyPeriod& period);
    void period_shown(bool shown);

  private:
    void choose(const QString& caption, const QString& extension, const QString& filter,
                void (HistoryWindow::*save)(const QString&));
    void finish_save(const SaveOutcome& outcome);
    QString suggested_path(const QString& extension) const;
    // The tables, the notes and the charts: all that a study period changes.
    QWidget* build_content();

    std::shared_ptr<const SiteHistory> history_;
    std::shared_ptr<ReportDirection> charted_ = std::make_shared<ReportDirection>();
    DatabaseLocation location_;
    QLabel* subtitle_ = nullptr;
    QLabel* period_line_ = nullptr;
    QLabel* status_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* study_period_ = nullptr;
    UrlOpener opener_ = desktop_opener();
    BackgroundWork background_;
};

}  // namespace quarvo

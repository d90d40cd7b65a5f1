#pragma once

// The survey report of one batch in a window of its own: the survey, the figures by direction,
// the notes, the speeds and the speed classes of each clock hour, the hourly volume, the peak
// hours and the quarter hours, the days with the weekdays and weekend days, the histogram's bins
// and the stored survey summary, beside the charts; with "Save PDF..." and "Save CSV...", each of
// which then offers to open what it wrote, and "Compute Summary" for a batch stored without its
// summary. A survey whose clock runs over days without a vehicle says so above them all. The window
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
    // Stores the batch's summary off the window's thread; the window then shows it as stored.
    void compute_summary();
    // What opens a saved file or its folder; the desktop's handler unless a test says otherwise.
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }

  signals:
    // After each save: whether it worked and what the window says about it.
    void saved(bool ok, const QString& message);
    // After each computation of the summary: whether it was stored and is shown.
    void summary_computed(bool stored);

  private:
    struct ComputedSummary;
    QHBoxLayout* build_buttons();
    void choose_pdf();
    void choose_csv();
    void finish_save(bool ok, const QString& message, const std::vector<SavedFileEntry>& files);
    QString suggested_path(const QString& extension) const;

    std::shared_ptr<const SurveyReport> report_;
    DatabaseLocation location_;
    QLabel* status_ = nullptr;
    QPushButton* save_csv_ = nullptr;
    QPushButton* compute_summary_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* notes_ = nullptr;
    int summary_tab_ = -1;
    UrlOpener opener_ = desktop_opener();
    BackgroundWork background_;
};

}  // namespace quarvo

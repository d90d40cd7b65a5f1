#pragma once

// Two surveys before and after in a window of their own: both surveys, their figures side by side
// for all vehicles and each direction with the differences and their 95 % intervals, the notes,
// and both histograms on one chart; with "Save PDF...", "Save CSV..." and "Save Workbook...",
// each of which then offers to open what it wrote. The window fits the screen it opens on.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "database/database_location.h"
#include "report/report_compare.h"
#include "ui/open_offer.h"

class QLabel;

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

  signals:
    void saved(bool ok, const QString& message);

  private:
    void choose(bool pdf);
    void choose_workbook();
    void finish_save(bool ok, const QString& message, const std::vector<SavedFileEntry>& files);
    QString suggested_path(const QString& extension) const;

    std::shared_ptr<const SurveyComparison> comparison_;
    DatabaseLocation location_;
    QLabel* status_ = nullptr;
    UrlOpener opener_ = desktop_opener();
};

}  // namespace quarvo

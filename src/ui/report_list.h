#pragma once

// The stored surveys (batch number, date, location, vehicles), the latest first; "Open Report"
// or a double-click opens the chosen one's report, "Compare..." the comparison of two chosen ones,
// the earlier before the later.

#include <QWidget>

#include <string>
#include <vector>

#include "report/report_store.h"
#include "ui/report_launcher.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace quarvo {

class ReportLauncher;

class ReportList : public QWidget {
    Q_OBJECT
  public:
    ReportList(ReportLauncher& launcher, QWidget* parent = nullptr);

    // Reads the list again, off the window's thread.
    void reload();
    void open_selected();
    // With two surveys chosen: the lower in the list, the earlier, is the one before.
    void compare_selected();
    const std::vector<StoredSurvey>& surveys() const { return surveys_; }

  signals:
    void loaded();

  private:
    void show_surveys(std::vector<StoredSurvey> surveys);
    std::vector<std::size_t> selected_rows() const;

    ReportLauncher& launcher_;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* compare_ = nullptr;
    std::vector<StoredSurvey> surveys_;
    BackgroundWork background_;
};

}  // namespace quarvo

#pragma once

// "Copy Surveys", opened by "Copy To..." of the list of stored surveys: the surveys chosen there,
// or all those it shows, copied to another survey database (copy_surveys: each whole, once, and
// checked there), a data folder or a server picked here, the servers used before offered again.
// The copy runs off the window's thread; a progress bar follows it, and the lines `quarvo copy`
// prints come below, one a survey, then the counts. Closing the window while a copy runs stops it
// once the survey it is copying is done with.

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "database/copy_messages.h"
#include "database/database_location.h"
#include "database/survey_copy.h"
#include "ui/documents/report_launcher.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quarvo {

class CopyDialog : public QDialog {
    Q_OBJECT
  public:
    // `chosen` and `shown` in the order to copy them.
    CopyDialog(DatabaseLocation from, std::vector<std::string> chosen,
               std::vector<std::string> shown, QWidget* parent = nullptr);
    ~CopyDialog() override;

    // Copies to the database the controls name; told in the lines when they name none.
    void start();
    bool copying() const { return copying_; }

  signals:
    // Once a copy has ended, its last line given.
    void finished_copy(bool ok);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    class Progress;

    void build();
    QWidget* build_target();
    void choose_folder();
    void add_line(const QString& line);
    void show_rows(std::size_t survey, std::uint64_t written, std::uint64_t vehicles);
    void show_done(const SurveyCopied& survey);
    void end_copy(const Result<Done, CopyStop>& copied);
    void stop_and_close();

    DatabaseLocation from_;
    std::vector<std::string> chosen_;
    std::vector<std::string> shown_;
    QRadioButton* chosen_button_ = nullptr;
    QRadioButton* shown_button_ = nullptr;
    QRadioButton* to_folder_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QRadioButton* to_server_ = nullptr;
    QComboBox* server_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    bool copying_ = false;
    bool closing_ = false;  // the window was closed during the copy, which stops it
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    CopyRequest request_;
    CopyTally tally_;
    std::size_t done_ = 0;  // surveys done with in this copy
    BackgroundWork background_;
};

}  // namespace quarvo

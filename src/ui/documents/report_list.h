#pragma once

// The stored surveys (batch number, date, location, vehicles, and how the download of each ended,
// an early end in bold), the latest first; "Open Report"
// or a double-click opens the chosen one's report, "Compare..." the comparison of two chosen ones,
// the earlier before the later, "Site History..." the history of the chosen survey's site (or of
// the surveys chosen, when several are), "Edit Survey..." corrects the header of the one chosen,
// "Save Raw Dump..." writes its raw dump to a file, "Copy To..." copies the surveys chosen (or
// all those shown) to another survey database (CopyDialog), and "Delete Survey..." removes it
// once the operator has said yes. The filter box shows only the surveys whose location or batch
// number holds what is typed in it, without regard to letter case, as it is typed.

#include <QWidget>

#include <string>
#include <vector>

#include "report/survey/report_store.h"
#include "ui/documents/open_offer.h"
#include "ui/documents/report_launcher.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class QHBoxLayout;

namespace quarvo {

class CopyDialog;
class ReportLauncher;

class ReportList : public QWidget {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/documents/copy_dialog.h")
  public:
    ReportList(ReportLauncher& launcher, QWidget* parent = nullptr);

    // Reads the list again, off the window's thread.
    void reload();
    void open_selected();
    // Asks in a modal Yes/No box naming the survey; on Yes deletes it off the window's thread and
    // reads the list again.
    void delete_selected();
    // With two surveys chosen: the lower in the list, the earlier, is the one before.
    void compare_selected();
    // Reads the chosen survey's header off the window's thread, opens the modal EditSurveyDialog
    // with it, and stores the corrections off the window's thread; then reads the list again.
    void edit_selected();
    // Asks for a file, then save_dump.
    void choose_dump();
    // The chosen survey's raw dump written to `path` off the window's thread, then the offer to
    // open it.
    void save_dump(const QString& path);
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }
    // One survey chosen: the history of its site; several: the history of those chosen.
    void history_of_selected();
    // Opens "Copy Surveys" over the list, without waiting on it, for the surveys chosen and those
    // shown, each the earliest first.
    void copy_surveys_shown();
    // Shows only the surveys whose location or batch number holds `text`, letter case aside.
    void filter(const QString& text);
    const std::vector<StoredSurvey>& surveys() const { return surveys_; }

  signals:
    void loaded();
    // After each deletion that ran: whether it worked and what the list says about it.
    void deleted(bool ok, const QString& message);
    // After each edit that ran, and each save of a raw dump.
    void edited(bool ok, const QString& message);
    void dump_saved(bool ok, const QString& message);
    void copy_opened(CopyDialog* dialog);

  private:
    QHBoxLayout* build_actions();
    QHBoxLayout* build_window_buttons();
    void show_surveys(std::vector<StoredSurvey> surveys);
    std::vector<std::size_t> selected_rows() const;
    // The place in surveys_ of the survey on a row of the table, as it is sorted.
    std::size_t survey_of(int row) const;
    // The places of the surveys the filter shows, in the order read.
    std::vector<std::size_t> shown_surveys() const;
    void show_status();
    // The survey chosen when exactly one is.
    const StoredSurvey* selected() const;

    ReportLauncher& launcher_;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* save_dump_ = nullptr;
    QPushButton* history_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLineEdit* filter_ = nullptr;
    UrlOpener opener_ = desktop_opener();
    QString note_;           // what the last deletion did, shown with the list read after it
    QString shown_note_;     // that note, once shown, before the count of the surveys
    std::size_t shown_ = 0;  // the surveys the filter shows
    std::vector<StoredSurvey> surveys_;
    BackgroundWork background_;
};

}  // namespace quarvo

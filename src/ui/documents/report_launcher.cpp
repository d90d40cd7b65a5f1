/*
 * Opens reports, comparisons and histories while the main window stays usable. An open method
 * counts itself in pending_, copies what it needs into a background_ task, and gets the result
 * back on this object's thread, where it becomes a window or a message. A period chosen in one of
 * those windows returns through set_period and applies to whatever is opened next.
 */
#include "ui/documents/report_launcher.h"

#include <QMessageBox>

#include "report/comparison/compare_surveys.h"
#include "report/survey/report_store.h"
#include "text/latin1_text.h"
#include "ui/controls/message_box_operator.h"
#include "ui/controls/screen_fit.h"
#include "ui/documents/compare_window.h"
#include "ui/documents/history_window.h"
#include "ui/documents/report_list.h"
#include "ui/documents/report_window.h"

namespace quarvo {

void tell_without_blocking(QWidget* parent, const QString& message) {
    QMessageBox* box = new_message_box(parent, message);
    box->setObjectName(QStringLiteral("ReportMessage"));
    box->setWindowModality(Qt::NonModal);
    // No pointer to the box is kept, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

ReportLauncher::ReportLauncher(DatabaseLocation location, QWidget* window)
    : QObject(window), location_(std::move(location)), window_(window) {}

// background_ is the last member and so the first destroyed: it waits for running work while the
// other members still exist.
ReportLauncher::~ReportLauncher() = default;

void ReportLauncher::open_report(const std::string& batch, Placement placement) {
    ++pending_;
    // The task holds copies of the location, batch and period, so a period chosen while it runs
    // affects later reports, not this one.
    background_.run(
        this,
        [location = location_, batch, period = period_] {
            return load_survey_report(location, batch, period);
        },
        [this, placement](Result<SurveyReport, ReportFailure> loaded) {
            // Counted down before the outcome is looked at, so a failed read does not stay
            // pending.
            --pending_;
            if (!loaded) {
                const std::string& message = loaded.error().message;
                tell(from_latin1(message));
                return;
            }
            auto* report = new ReportWindow(std::move(loaded).value(), location_, window_);
            connect(report, &ReportWindow::period_chosen, this, &ReportLauncher::set_period);
            // window_ is cleared if the main window is destroyed; the report then takes the plain
            // path below.
            if (placement == Placement::BesideWindow && window_) {
                show_beside_or_behind(*report, *window_);
            } else {
                report->show();
                report->raise();
            }
            emit report_opened(report);
        });
}

void ReportLauncher::open_comparison(const std::string& before, const std::string& after) {
    ++pending_;
    background_.run(
        this,
        [location = location_, before, after, period = period_] {
            return load_comparison(location, before, after, period);
        },
        [this](Result<SurveyComparison, ReportFailure> loaded) {
            --pending_;
            if (!loaded) {
                tell(from_latin1(loaded.error().message));
                return;
            }
            auto* window = new CompareWindow(std::move(loaded).value(), location_, window_);
            connect(window, &CompareWindow::period_chosen, this, &ReportLauncher::set_period);
            window->show();
            window->raise();
            emit comparison_opened(window);
        });
}

void ReportLauncher::open_site_history(const std::string& location) {
    ++pending_;
    // Here `where` is the database and `location` the site's own text.
    background_.run(
        this,
        [where = location_, location, period = period_] {
            return load_site_history(where, location, period);
        },
        [this](Result<SiteHistory, ReportFailure> loaded) { show_history(std::move(loaded)); });
}

void ReportLauncher::open_chosen_history(const std::vector<std::string>& batches) {
    ++pending_;
    background_.run(
        this,
        [where = location_, batches, period = period_] {
            return load_chosen_history(where, batches, period);
        },
        [this](Result<SiteHistory, ReportFailure> loaded) { show_history(std::move(loaded)); });
}

// Both history methods end here, so this is where their pending_ is counted down, once for each
// task started.
void ReportLauncher::show_history(Result<SiteHistory, ReportFailure> loaded) {
    --pending_;
    if (!loaded) {
        tell(from_latin1(loaded.error().message));
        return;
    }
    auto* window = new HistoryWindow(std::move(loaded).value(), location_, window_);
    connect(window, &HistoryWindow::period_chosen, this, &ReportLauncher::set_period);
    window->show();
    window->raise();
    emit history_opened(window);
}

void ReportLauncher::open_survey_list() {
    // One list is kept and brought forward again; a new one is made only if there is none or it
    // has been destroyed.
    if (!list_) list_ = new ReportList(*this, window_);
    list_->show();
    list_->raise();
    list_->activateWindow();
    // The list is already on screen while its rows are being read.
    list_->reload();
}

// The box is shown first, so listeners to report_failed run with it already open.
void ReportLauncher::tell(const QString& message) {
    tell_without_blocking(window_, message);
    emit report_failed(message);
}

}  // namespace quarvo

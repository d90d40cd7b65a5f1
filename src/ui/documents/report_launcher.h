#pragma once

// What the main window holds to open survey reports: each report is read and worked out on a
// thread of its own with a database connection of its own, and shown in a window of its own when
// ready, so the main window's serial work goes on meanwhile.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "database/database_location.h"
#include "report/history/site_history.h"
#include "report/survey/report_store.h"
#include "report/survey/study_period.h"

namespace quarvo {

class CompareWindow;
class HistoryWindow;
class ReportList;
class ReportWindow;

// Work run on threads of its own, each result handed to `done` on the thread of `context`. `work`
// must open whatever connection it uses itself: a database connection serves only the thread
// that opened it. Its owner holds it as a member: going, it waits for the work still running,
// whose results are then dropped, so no thread outlives the database or the program.
class BackgroundWork {
  public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork() {
        for (const QPointer<QThread>& thread : threads_)
            if (thread) thread->wait();
    }

    template <class Work, class Done>
    void run(QObject* context, Work work, Done done) {
        using Value = std::invoke_result_t<Work&>;
        auto result = std::make_shared<std::optional<Value>>();
        QThread* thread = QThread::create(
            [result, work = std::move(work)]() mutable { result->emplace(work()); });
        QObject::connect(thread, &QThread::finished, context,
                         [result, done = std::move(done)]() mutable {
                             if (*result) done(std::move(**result));
                         });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        std::erase_if(threads_, [](const QPointer<QThread>& t) { return t.isNull(); });
        threads_.emplace_back(thread);
        thread->start();
    }

  private:
    std::vector<QPointer<QThread>> threads_;
};

// A message box like the main window's (the application's title, the text, OK, no icon), but
// one that leaves every window usable meanwhile.
void tell_without_blocking(QWidget* parent, const QString& message);

class ReportLauncher : public QObject {
    Q_OBJECT
    // The signals' window types are known to the meta-object, so that they can be queued and
    // spied on.
    Q_MOC_INCLUDE("ui/documents/report_window.h")
    Q_MOC_INCLUDE("ui/documents/compare_window.h")
    Q_MOC_INCLUDE("ui/documents/history_window.h")
  public:
    // Report windows and the list open over `window`, and go with it.
    ReportLauncher(DatabaseLocation location, QWidget* window);
    ~ReportLauncher() override;

    // Where a report window opens: on top, or beside the main window where the screen has room
    // and behind it otherwise, so that the main window's buttons stay in reach.
    enum class Placement { OnTop, BesideWindow };
    // Returns at once; the report window opens when the batch is read. A batch that is not
    // stored or a database failure is told in a message box that does not block the window.
    void open_report(const std::string& batch, Placement placement = Placement::OnTop);
    // The same for two batches side by side, before against after.
    void open_comparison(const std::string& before, const std::string& after);
    // The history of the site whose Location is `location`, read as site_key reads it.
    void open_site_history(const std::string& location);
    // The history of the surveys of `batches`, whatever their locations.
    void open_chosen_history(const std::vector<std::string>& batches);
    // The list of stored surveys, from which a report opens.
    void open_survey_list();

    const DatabaseLocation& location() const { return location_; }
    // The study period reports and comparisons open with, the last one chosen in any of their
    // windows; kept for the program's run only.
    const StudyPeriod& period() const { return period_; }
    void set_period(const StudyPeriod& period) { period_ = period; }
    // Reports still being read.
    int pending() const { return pending_; }

  signals:
    void report_opened(ReportWindow* window);
    void comparison_opened(CompareWindow* window);
    void history_opened(HistoryWindow* window);
    void report_failed(const QString& message);

  private:
    void tell(const QString& message);
    void show_history(Result<SiteHistory, ReportFailure> loaded);

    DatabaseLocation location_;
    QPointer<QWidget> window_;
    QPointer<ReportList> list_;
    StudyPeriod period_;
    int pending_ = 0;
    BackgroundWork background_;
};

}  // namespace quarvo

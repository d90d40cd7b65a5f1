#pragma once

// The frame that the report, comparison and history windows share: a window of its own that fits
// the screen it opens on and closes on Esc, with its title, big and bold, a subtitle where it
// has one, and the line of the study period above the content; the content, which a study period
// builds again; and the row below it: the status line, the window's own buttons, "Study
// Period...", a "Save ..." button for each kind of document it saves and "Close". Each save asks
// for a file, suggesting one in the data folder, writes it as the subject's table of document
// kinds has it (at once, or off the window's thread where it reads the vehicle records), and
// offers to open what it wrote.

#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "database/database_location.h"
#include "report/rendering/document_kinds.h"
#include "report/rendering/figure_values.h"
#include "report/survey/report_store.h"
#include "report/survey/study_period.h"
#include "text/latin1_text.h"
#include "ui/documents/open_offer.h"
#include "ui/documents/report_launcher.h"

class QVBoxLayout;

namespace quarvo {

// How a kind's save ended, as the window tells it.
template <class Subject>
SaveOutcome saved_outcome(const DocumentKind<Subject>& kind, const Subject& subject,
                          const Result<WrittenDocument, QString>& written);

// The buttons that open what a kind wrote: the file beside it first, then the file itself.
std::vector<SavedFileEntry> opened_files(DocumentFormat format, const char* opens_as,
                                         const char* beside_opens_as,
                                         const WrittenDocument& written);

class DocumentWindow : public QWidget {
    Q_OBJECT
  public:
    // The names of the frame's controls, and the size the window asks of its screen.
    struct FrameNames {
        const char* window;    // "Report"
        const char* title;     // "ReportTitle"
        const char* subtitle;  // "HistorySubtitle", or null for a window without one
        const char* status;    // "ReportStatus"
        const char* close;     // "CloseReport"
        QSize size;
    };
    // A button of the window's own, which stands before "Study Period...".
    struct OwnButton {
        const char* caption;
        const char* name;
        std::function<void()> clicked;
    };
    // A "Save ..." button, named and captioned for its format.
    struct SaveButton {
        DocumentFormat format;
        std::function<void()> clicked;
    };

    // What opens a saved file or its folder; the desktop's handler unless a test says otherwise.
    void set_opener(UrlOpener opener) { opener_ = std::move(opener); }
    // The saves without a file dialog, as the "Save ..." buttons save once a file is chosen: at
    // once, or off the window's thread for a kind that reads the vehicle records (the report's
    // CSV files and workbook).
    void save_pdf(const QString& path) { save(DocumentFormat::Pdf, path); }
    void save_csv(const QString& path) { save(DocumentFormat::Csv, path); }
    void save_workbook(const QString& path) { save(DocumentFormat::Workbook, path); }
    // Opens the dialog of the study period; what it gives is shown with show_period.
    void choose_period();
    // Reads the window's subject again over `period`, off the window's thread, and shows it.
    virtual void show_period(const StudyPeriod& period) = 0;

  signals:
    // After each save: whether it worked and what the window says about it.
    void saved(bool ok, const QString& message);
    // A study period chosen in the dialog, for the windows opened after it.
    void period_chosen(const quarvo::StudyPeriod& period);
    // The subject over a new study period is shown, or could not be read.
    void period_shown(bool shown);

  protected:
    DocumentWindow(const FrameNames& names, DatabaseLocation location, QWidget* parent);

    // Called once from the window's constructor, the window's title set: the frame's controls,
    // made in the order they stand so that Tab follows them; then show_content(). Returns the
    // window's own buttons.
    std::vector<QPushButton*> build_frame(const QString& title, const QString& subtitle,
                                          const std::vector<OwnButton>& own,
                                          const std::vector<SaveButton>& saves);
    // The content built by build_content(), below the lines of the title and the period.
    void show_content();

    // The subject's file of `format` written to `path` and told: save_document with its kind.
    virtual void save(DocumentFormat format, const QString& path) = 0;
    // All that a study period changes; the frame puts it in place, and deletes the one before.
    virtual QWidget* build_content() = 0;
    // The study period the subject is worked out over, and the line that says which.
    virtual const StudyPeriod& shown_period() const = 0;
    // The start of the (first) survey shown; none where it has no clock time.
    virtual std::optional<SurveyMoment> first_moment() const { return std::nullopt; }
    virtual QString period_line_text() const = 0;

    // A "Save ..." button for each file of `kinds`, the subject `subject` then gives being saved.
    template <class Subject>
    std::vector<SaveButton> save_buttons(const DocumentKinds<Subject>& kinds,
                                         std::function<std::shared_ptr<const Subject>()> subject);
    // A kind's file of `subject` written to `path` and told.
    template <class Subject>
    void save_document(const DocumentKind<Subject>& kind, std::shared_ptr<const Subject> subject,
                       const QString& path);
    // The file dialog of a save, suggesting `name` in the data folder; empty when cancelled.
    QString choose_file(const char* caption, const QString& name, DocumentFormat format);
    // A save's end: a saved file's message in the status line and the offer to open the files,
    // a failure told in a box that leaves the window usable; then saved().
    void finish_save(const SaveOutcome& outcome);

    // `load` run off the window's thread, telling `working` meanwhile; what it read is handed to
    // `take` and the content built again over it, or why it could not be read told.
    template <class Load, class Take>
    void work_out_period(const QString& working, Load load, Take take);

    QPushButton* save_button(DocumentFormat format) const {
        return save_buttons_[static_cast<std::size_t>(format)];
    }
    QLabel* status() const { return status_; }
    QLabel* subtitle() const { return subtitle_; }
    const DatabaseLocation& location() const { return location_; }
    const UrlOpener& opener() const { return opener_; }
    BackgroundWork& background() { return background_; }

  private:
    void replace_content();

    FrameNames names_;
    DatabaseLocation location_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* period_line_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* study_period_ = nullptr;
    std::array<QPushButton*, 5> save_buttons_{};  // by DocumentFormat
    QWidget* content_ = nullptr;
    UrlOpener opener_ = desktop_opener();
    BackgroundWork background_;
};

template <class Subject>
SaveOutcome saved_outcome(const DocumentKind<Subject>& kind, const Subject& subject,
                          const Result<WrittenDocument, QString>& written) {
    if (!written) return {false, written.error(), {}};
    return {true, kind.told_in_window(subject, *written),
            opened_files(kind.format, kind.opens_as, kind.beside_opens_as, *written)};
}

template <class Subject>
std::vector<DocumentWindow::SaveButton> DocumentWindow::save_buttons(
    const DocumentKinds<Subject>& kinds, std::function<std::shared_ptr<const Subject>()> subject) {
    std::vector<SaveButton> buttons;
    for (const DocumentKind<Subject>& kind : kinds.files())
        buttons.push_back({kind.format, [this, &kinds, &kind, subject] {
                               const QString path = choose_file(
                                   kind.dialog_caption, kinds.file_name(*subject(), kind.format),
                                   kind.format);
                               if (!path.isEmpty()) save(kind.format, path);
                           }});
    return buttons;
}

template <class Subject>
void DocumentWindow::save_document(const DocumentKind<Subject>& kind,
                                   std::shared_ptr<const Subject> subject, const QString& path) {
    if (kind.refusal != nullptr)
        if (const auto refused = kind.refusal(path)) return finish_save({false, *refused, {}});
    if (!kind.reads_records)
        return finish_save(saved_outcome(kind, *subject, kind.write(*subject, path, nullptr)));
    QPushButton* button = save_button(kind.format);
    button->setEnabled(false);
    status_->setText(QString::fromUtf8(kind.working));
    background_.run(
        this,
        [location = location_, &kind, subject, path] {
            return write_document(kind, *subject, path, location);
        },
        [this, button, &kind, subject](const Result<WrittenDocument, QString>& written) {
            button->setEnabled(true);
            finish_save(saved_outcome(kind, *subject, written));
        });
}

template <class Load, class Take>
void DocumentWindow::work_out_period(const QString& working, Load load, Take take) {
    using Loaded = std::invoke_result_t<Load&>;
    study_period_->setEnabled(false);
    status_->setText(working);
    background_.run(this, std::move(load), [this, take = std::move(take)](Loaded loaded) mutable {
        study_period_->setEnabled(true);
        status_->clear();
        if (!loaded) {
            tell_without_blocking(this, from_latin1(loaded.error().message));
            emit period_shown(false);
            return;
        }
        take(std::move(loaded).value());
        replace_content();
        emit period_shown(true);
    });
}

}  // namespace quarvo

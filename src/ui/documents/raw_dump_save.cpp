/*
 * Asks for a file name and writes a survey's raw dump there in the background. The write works on
 * copies of its inputs, and its result comes back to a second function that updates the status
 * line, shows the outcome and then calls the caller's function.
 */
#include "ui/documents/raw_dump_save.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>

#include "report/rendering/document_kinds.h"
#include "report/survey_documents/dump_file.h"

namespace quarvo {

QString choose_dump_path(QWidget* parent, const QString& data_dir, const std::string& batch) {
    return QFileDialog::getSaveFileName(
        parent, QStringLiteral("Save the raw dump"),
        QDir(data_dir).filePath(raw_dump_file_name(batch)),
        QString::fromUtf8(format_facts(DocumentFormat::RawDump).filter));
}

void save_dump_in_background(QWidget* window, QLabel* status, BackgroundWork& work,
                             const DatabaseLocation& location, const std::string& batch,
                             const QString& path, const UrlOpener& opener,
                             const std::function<void(bool ok, const QString& message)>& done) {
    status->setText(QStringLiteral("Writing the raw dump..."));
    // Turns null if the label is destroyed while the dump is being written.
    QPointer<QLabel> shown(status);
    work.run(
        window, [location, batch, path] { return save_raw_dump(location, batch, path); },
        [window, shown, path, opener, done](Result<DumpFileOutcome, QString> saved) {
            // With the label gone there is nowhere to report, so neither the outcome is shown nor
            // `done` called.
            if (!shown) return;
            // There are two ways to fail: no outcome at all, or an outcome with a status other
            // than Saved. Each carries its own message.
            const bool ok = saved && saved->status == DumpFileStatus::Saved;
            const QString message = saved ? saved->message : saved.error();
            // The file is listed even after a failure, but show_save_outcome offers it only when
            // `ok` is true.
            show_save_outcome(window, shown, {ok, message, {{QStringLiteral("Open Dump"), path}}},
                              opener);
            done(ok, message);
        });
}

}  // namespace quarvo

/*
 * Copies a batch's raw dump from the database into a file, piece by piece as the read delivers it,
 * and commits the file only after the whole read has succeeded. The callback and the code after it
 * share the opened and file_failed flags, which tell a failure of the file from one of the
 * database.
 */
#include "report/survey_documents/dump_file.h"

#include <QDir>

#include <optional>

#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "report/rendering/saved_file.h"
#include "report/survey/report_store.h"
#include "text/latin1_text.h"

namespace quarvo {

Result<DumpFileOutcome, QString> save_raw_dump(const DatabaseLocation& location,
                                               const std::string& batch, const QString& path) {
    SavedFile file(path);
    bool opened = false;
    bool file_failed = false;
    std::uint64_t characters = 0;
    // Opened with the first piece, so that a batch without a dump leaves no trace of a file.
    auto open = [&] {
        // A failed open is remembered and not tried again.
        if (!opened && !file_failed) {
            opened = file.open();
            file_failed = !opened;
        }
        return opened;
    };
    auto read = read_survey_dump(location, batch, [&](std::string_view piece) {
        if (!open() || !file.write(piece.data(), piece.size())) {
            file_failed = true;
            return false;
        }
        characters += piece.size();
        return true;
    });
    // Looked at before the read's own result, so that a failed write is reported with the file's
    // reason, whatever the read returned after its callback refused a piece.
    if (file_failed) return fail(cannot_write_message(path, file.reason()));
    if (!read) return fail(from_latin1(read.error().message));
    if (*read == DumpRead::NotStored)
        return DumpFileOutcome{DumpFileStatus::NotStored, 0,
                               from_latin1(not_stored_message(batch))};
    if (*read == DumpRead::NoDump)
        return DumpFileOutcome{DumpFileStatus::NoDump, 0, from_latin1(no_dump_message(batch))};
    // Opens the file here if no piece came, so an empty stored dump still gives a file.
    if (!open() || !file.commit()) return fail(cannot_write_message(path, file.reason()));
    return DumpFileOutcome{
        DumpFileStatus::Saved, characters,
        QStringLiteral("The raw dump of batch %1 is saved as %2 (%3 characters).")
            .arg(from_latin1(batch), QDir::toNativeSeparators(path))
            .arg(characters)};
}

}  // namespace quarvo

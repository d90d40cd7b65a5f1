#pragma once

// The kinds of document a survey report, a comparison and a site history are saved as: what the
// table of each (report_documents.h, comparison_documents.h, history_documents.h) is made of and
// what a command, a window or a page that saves one reads, so that a kind is added, named or
// worded in one place. A kind has its format (the file extension, the content type, the file
// dialog's filter), the option that asks for it, the file name suggested for it, its writer, and
// what the operator is told when it is saved and when it is not.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_location.h"

namespace quarvo {

enum class DocumentFormat { Json, Pdf, Csv, Workbook, RawDump };

struct FormatFacts {
    DocumentFormat format;
    const char* option;        // the command's option that asks for a file of it: "pdf", --pdf
    const char* extension;     // ".pdf"
    const char* content_type;  // "application/pdf"
    const char* filter;        // the file dialog's: "PDF files (*.pdf)"
    const char* opens_as;      // the button that opens it once saved: "Open PDF"
};

const FormatFacts& format_facts(DocumentFormat format);

// What a writer wrote: the file asked for; the file beside it, for a kind that writes two; and
// the vehicle records written, for a kind that writes them.
struct WrittenDocument {
    QString path;
    QString beside;
    std::size_t records = 0;
};

template <class Subject>
struct DocumentKind {
    using Writer = Result<WrittenDocument, QString> (*)(const Subject&, const QString& path,
                                                        Connection* records);
    using Message = QString (*)(const Subject&, const WrittenDocument&);

    DocumentFormat format = DocumentFormat::Json;

    // The document a command prints on standard output when no file is asked for (UTF-8), and
    // why it could not be printed (Latin-1), given the system's words; null for the files.
    std::string (*text)(const Subject&) = nullptr;
    std::string (*cannot_print)(const Subject&, const std::string& reason) = nullptr;

    // A file: what --help says of its option, the caption of the window's file dialog.
    const char* option_help = nullptr;
    const char* dialog_caption = nullptr;
    // The file written beside the one asked for, what it is called ("figures": "the figures of
    // --csv") and the button that opens it; null for a kind of one file.
    QString (*beside)(const QString& path) = nullptr;
    const char* beside_name = nullptr;
    const char* beside_opens_as = nullptr;
    // The button that opens the file, where it is not the format's.
    const char* opens_as = nullptr;
    // Why nothing can be written to `path`, told before anything is read; none when it can.
    std::optional<QString> (*refusal)(const QString& path) = nullptr;
    // A kind that holds the vehicle records reads them through the connection it is given, in
    // the snapshot its subject was read in or one of its own; a window writes it off its thread,
    // saying `working` meanwhile. The others are given none.
    bool reads_records = false;
    const char* working = nullptr;
    Writer write = nullptr;
    // The line a command prints once it is written, naming its subject, and what a window says
    // of it, whose title names the subject already. A failure is told in the writer's words.
    Message told_by_command = nullptr;
    Message told_in_window = nullptr;
};

template <class Subject>
struct DocumentKinds {
    // Every suggested file name starts with it: "report-060901-A".
    QString (*file_stem)(const Subject&);
    // The printed document first, then the files in the order of the options and the buttons.
    std::span<const DocumentKind<Subject>> kinds;

    const DocumentKind<Subject>& printed() const { return kinds.front(); }
    std::span<const DocumentKind<Subject>> files() const { return kinds.subspan(1); }
    // One of the table's kinds.
    const DocumentKind<Subject>& of(DocumentFormat format) const {
        for (const DocumentKind<Subject>& kind : kinds)
            if (kind.format == format) return kind;
        Q_ASSERT(false);
        return kinds.front();
    }
    // "report-060901-A.pdf".
    QString file_name(const Subject& subject, DocumentFormat format) const {
        return file_stem(subject) + QLatin1String(format_facts(format).extension);
    }
};

// For the tables of kinds: a batch number or a site as part of a suggested file name, every
// character that would not make one written as "_"; a path as the operator's system writes it;
// and that path with a full stop, the end of most messages.
QString file_name_part(const std::string& latin1);
QString shown_path(const QString& path);
QString saved_as(const WrittenDocument& written);

// A kind's writer for a writer of one file, with nothing to tell but that it is written.
template <class Subject, Result<Done, QString> (*writer)(const Subject&, const QString&)>
Result<WrittenDocument, QString> one_file_writer(const Subject& subject, const QString& path,
                                                 Connection*) {
    if (auto written = writer(subject, path); !written) return fail(written.error());
    return WrittenDocument{path, {}, 0};
}

// The file name suggested for a survey's raw dump: "dump-060901-A.log".
QString raw_dump_file_name(const std::string& batch);

// A kind's file written, the vehicle records it holds read in a snapshot of their own at
// `location`; for a window, which has no snapshot open.
Result<WrittenDocument, QString> write_in_own_snapshot(
    const DatabaseLocation& location,
    const std::function<Result<WrittenDocument, QString>(Connection*)>& write);

template <class Subject>
Result<WrittenDocument, QString> write_document(const DocumentKind<Subject>& kind,
                                                const Subject& subject, const QString& path,
                                                const DatabaseLocation& location) {
    if (!kind.reads_records) return kind.write(subject, path, nullptr);
    return write_in_own_snapshot(
        location, [&](Connection* records) { return kind.write(subject, path, records); });
}

}  // namespace quarvo

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "report/dump_file.h"
#include "report/report_store.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Exit statuses: written; the batch or its raw dump is not stored; a database or file failure.
constexpr int written_status = 0;
constexpr int not_stored_status = 1;
constexpr int failed_status = 2;

int to_standard_output(const DatabaseLocation& where, const std::string& batch) {
    int error = 0;
    auto read = read_survey_dump(where, batch, [&](std::string_view piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        error = errno;
        return false;
    });
    if (error == 0 && std::fflush(stdout) != 0) error = errno;
    if (error != 0) {
        print(stderr, "The raw dump of batch " + batch +
                          " cannot be written to standard output: " + std::strerror(error) + ".");
        return failed_status;
    }
    if (!read) {
        print(stderr, read.error().message);
        return failed_status;
    }
    if (*read == DumpRead::NotStored) {
        print(stderr, not_stored_message(batch));
        return not_stored_status;
    }
    if (*read == DumpRead::NoDump) {
        print(stderr, no_dump_message(batch));
        return not_stored_status;
    }
    return written_status;
}

int to_file(const DatabaseLocation& where, const std::string& batch, const QString& path) {
    auto saved = save_raw_dump(where, batch, path);
    if (!saved) {
        print(stderr, saved.error());
        return failed_status;
    }
    if (saved->status != DumpFileStatus::Saved) {
        print(stderr, saved->message);
        return not_stored_status;
    }
    print(stdout, saved->message);
    return written_status;
}

}  // namespace

int run_dump(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the raw dump of a stored survey back exactly as it was stored with it: the "
        "finished capture its records were cut from, byte for byte.\n"
        "Without --out the dump goes to standard output.\n"
        "Exit status: 0 written, 1 the batch or its raw dump is not stored, 2 a database or file "
        "failure.");
    add_help_and_version(parser);
    parser.addPositionalArgument("dump", "The command.");
    parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption out("out", "Write the dump to FILE instead.", "FILE");
    const QCommandLineOption data_dir = data_dir_option();
    const QCommandLineOption database = database_option();
    parser.addOptions({out, data_dir, database});
    if (!read_arguments(parser, app.arguments())) return failed_status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2 || (parser.isSet(out) && parser.value(out).isEmpty())) {
        std::fprintf(stderr,
                     "usage: quarvo dump BATCH [--out FILE] [--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    const auto given = batch_argument(positional[1]);
    if (!given) {
        print(stderr, given.error());
        return not_stored_status;
    }
    auto where = command_database(parser, data_dir, database);
    if (!where) {
        print(stderr, where.error());
        return failed_status;
    }
    if (parser.isSet(out)) return to_file(*where, *given, parser.value(out));
    return to_standard_output(*where, *given);
}

}  // namespace quarvo

#include <QCommandLineOption>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "report/survey/report_store.h"
#include "report/survey_documents/dump_file.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

ExitStatus to_standard_output(const DatabaseLocation& where, const std::string& batch) {
    int error = 0;
    auto read = read_survey_dump(where, batch, [&](std::string_view piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        error = errno;
        return false;
    });
    if (error == 0 && std::fflush(stdout) != 0) error = errno;
    if (error != 0)
        return told(ExitStatus::Failed,
                    "The raw dump of batch " + batch +
                        " cannot be written to standard output: " + std::strerror(error) + ".");
    if (!read) return told(ExitStatus::Failed, read.error().message);
    if (*read == DumpRead::NotStored) return told(ExitStatus::Refused, not_stored_message(batch));
    if (*read == DumpRead::NoDump) return told(ExitStatus::Refused, no_dump_message(batch));
    return ExitStatus::Done;
}

ExitStatus to_file(const DatabaseLocation& where, const std::string& batch, const QString& path) {
    auto saved = save_raw_dump(where, batch, path);
    if (!saved) return told(ExitStatus::Failed, saved.error());
    if (saved->status != DumpFileStatus::Saved) return told(ExitStatus::Refused, saved->message);
    print(stdout, saved->message);
    return ExitStatus::Done;
}

}  // namespace

namespace {

constexpr CommandText command_text{
    .command = "dump",
    .description =
        "Writes the raw dump of a stored survey back exactly as it was stored with it: the "
        "finished capture its records were cut from, byte for byte.\n"
        "Without --out the dump goes to standard output.\n"
        "Exit status: 0 written, 1 the batch or its raw dump is not stored, 2 a database or file "
        "failure.",
    .usage = "quarvo dump BATCH [--out FILE] [--data-dir DIR] [--database URL]"};

}  // namespace

ExitStatus run_dump(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CommandLine line(command_text);
    line.add_argument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption out("out", "Write the dump to FILE instead.", "FILE");
    line.add_file_options({out});
    line.add_database_options();
    if (auto parsed = line.read(); !parsed) return parsed.error();
    const auto batch = line.batch(0);
    if (!batch) return batch.error();
    const auto where = line.database();
    if (!where) return where.error();
    if (line.is_set(out)) return to_file(*where, *batch, line.value(out));
    return to_standard_output(*where, *batch);
}

}  // namespace quarvo

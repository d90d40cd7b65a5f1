#pragma once

// The line of a command that reads a subject (a report, a comparison, a history) over a study
// period and writes its documents as the subject's table of document kinds has them: an option
// for each file (--pdf FILE, --csv FILE, --xlsx FILE), each written and told in the table's order,
// or the printed document (JSON) on standard output when no file is asked for.
//
//     DocumentCommandLine<SurveyReport> line(command_text, report_documents());
//     line.add_argument("BATCH", "The batch number, such as 060901-A.");
//     line.add_document_options();
//     if (auto parsed = line.read(); !parsed) return parsed.error();
//     ... the batch, then line.check_files() and line.period(), the database, the report
//     return line.write(*report, &snapshot->connection());

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/output_paths.h"
#include "app/period_options.h"
#include "database/connection.h"
#include "report/rendering/document_kinds.h"
#include "report/survey/study_period.h"

namespace quarvo {

template <class Subject>
class DocumentCommandLine : public CommandLine {
  public:
    DocumentCommandLine(const CommandText& text, const DocumentKinds<Subject>& kinds)
        : CommandLine(text), kinds_(kinds) {
        for (const DocumentKind<Subject>& kind : kinds_.files())
            files_.append(QCommandLineOption(QLatin1String(format_facts(kind.format).option),
                                             QString::fromUtf8(kind.option_help),
                                             QStringLiteral("FILE")));
    }

    // After the command's own arguments and options: the files', the study period's and the
    // database's, in that order.
    void add_document_options() {
        add_file_options(files_);
        add_options(period_.options());
        add_database_options();
    }

    bool writes_files() const {
        for (const QCommandLineOption& file : files_)
            if (is_set(file)) return true;
        return false;
    }

    // Two options that name one file, or a file a kind cannot be written to, told: nothing is
    // read or written then.
    Step<Done> check_files() const {
        if (const auto refused = same_file_refusal(outputs()))
            return fail(told(ExitStatus::Failed, *refused));
        for (qsizetype i = 0; i < files_.size(); ++i) {
            const DocumentKind<Subject>& kind = kind_of(i);
            if (!is_set(files_[i]) || kind.refusal == nullptr) continue;
            if (const auto refused = kind.refusal(value(files_[i])))
                return fail(told(ExitStatus::Failed, *refused));
        }
        return Done{};
    }

    // The study period of --from, --to, --hours and --days, or its refusal told.
    Step<StudyPeriod> period() const { return period_.told_read(parser()); }

    // Each file asked for written and told on standard output, the first that fails told on
    // standard error; or the printed document, when no file is asked for. `records` is the
    // snapshot the subject was read in, for the kinds that hold the vehicle records.
    ExitStatus write(const Subject& subject, Connection* records = nullptr) const {
        if (!writes_files()) {
            const DocumentKind<Subject>& printed = kinds_.printed();
            if (const auto failed = write_standard_output(printed.text(subject)))
                return told(ExitStatus::Failed, printed.cannot_print(subject, *failed));
            return ExitStatus::Done;
        }
        for (qsizetype i = 0; i < files_.size(); ++i) {
            if (!is_set(files_[i])) continue;
            const DocumentKind<Subject>& kind = kind_of(i);
            auto written = kind.write(subject, value(files_[i]), records);
            if (!written) return told(ExitStatus::Failed, written.error());
            print(stdout, kind.told_by_command(subject, *written));
        }
        return ExitStatus::Done;
    }

  private:
    const DocumentKind<Subject>& kind_of(qsizetype file) const {
        return kinds_.files()[static_cast<std::size_t>(file)];
    }

    // The files asked for, which must be as many files: "--pdf FILE", and a file written beside
    // one as "the figures of --csv".
    std::vector<OutputFile> outputs() const {
        std::vector<OutputFile> files;
        for (qsizetype i = 0; i < files_.size(); ++i) {
            if (!is_set(files_[i])) continue;
            const QString option = QStringLiteral("--") + files_[i].names().front();
            files.push_back({option + QStringLiteral(" FILE"), value(files_[i])});
            const DocumentKind<Subject>& kind = kind_of(i);
            if (kind.beside != nullptr)
                files.push_back({QStringLiteral("the ") + QLatin1String(kind.beside_name) +
                                     QStringLiteral(" of ") + option,
                                 kind.beside(value(files_[i]))});
        }
        return files;
    }

    const DocumentKinds<Subject>& kinds_;
    QList<QCommandLineOption> files_;  // one for each file of the table, in its order
    PeriodOptions period_;
};

}  // namespace quarvo

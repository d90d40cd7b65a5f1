#include "app/command_line.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/database_options.h"
#include "database/batch_argument.h"

namespace quarvo {

CommandLine::CommandLine(const CommandText& text) : usage_(text.usage) {
    parser_.setApplicationDescription(QString::fromUtf8(text.description));
    add_help_and_version(parser_);
    parser_.addPositionalArgument(QString::fromUtf8(text.command), QStringLiteral("The command."));
}

void CommandLine::add_argument(const QString& name, const QString& description) {
    parser_.addPositionalArgument(name, description);
    ++arguments_;
}

void CommandLine::add_arguments(const QString& name, const QString& description,
                                const QString& syntax) {
    parser_.addPositionalArgument(name, description, syntax);
    more_arguments_ = true;
}

void CommandLine::add_options(const QList<QCommandLineOption>& options) {
    parser_.addOptions(options);
}

void CommandLine::add_file_options(const QList<QCommandLineOption>& options) {
    parser_.addOptions(options);
    file_options_ += options;
}

void CommandLine::add_database_options() {
    data_dir_ = data_dir_option();
    database_ = database_option();
    parser_.addOptions({*data_dir_, *database_});
}

Step<Done> CommandLine::read(const std::function<bool()>& usable) {
    if (!read_arguments(parser_, QCoreApplication::arguments())) return fail(ExitStatus::Failed);
    const qsizetype given = parser_.positionalArguments().size();
    const bool file_empty = std::any_of(file_options_.cbegin(), file_options_.cend(),
                                        [this](const auto& file) { return given_empty(file); });
    if (given < arguments_ || (given > arguments_ && !more_arguments_) || file_empty ||
        (usable && !usable())) {
        std::fprintf(stderr, "usage: %s\n", usage_);
        return fail(ExitStatus::Failed);
    }
    return Done{};
}

QString CommandLine::argument(qsizetype index) const {
    return parser_.positionalArguments().value(index + 1);
}

Step<std::string> CommandLine::batch(qsizetype index) const {
    auto given = batch_argument(argument(index));
    if (!given) return fail(told(ExitStatus::Refused, given.error()));
    return std::move(given).value();
}

Result<DatabaseLocation, QString> CommandLine::database_named() const {
    Q_ASSERT(data_dir_ && database_);  // add_database_options() first
    return command_database(parser_, *data_dir_, *database_);
}

Step<DatabaseLocation> CommandLine::database() const {
    auto where = database_named();
    if (!where) return fail(told(ExitStatus::Failed, where.error()));
    return std::move(where).value();
}

}  // namespace quarvo

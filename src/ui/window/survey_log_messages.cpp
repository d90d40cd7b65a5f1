#include "ui/window/survey_log_messages.h"

#include <QDir>
#include <QString>

#include <system_error>

#include "text/latin1_text.h"

namespace quarvo {
namespace {

std::string lower_first(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The folder is checked by name, since a save into a folder that does not exist fails with the
// reason of a file the operator never heard of.
std::string save_failure_reason(const std::filesystem::path& folder, const FileFailure& failure) {
    std::error_code code;
    const auto status = std::filesystem::status(folder, code);
    if (!std::filesystem::exists(status))
        return "the folder " + shown_path(folder) + " does not exist";
    if (!std::filesystem::is_directory(status)) return shown_path(folder) + " is not a folder";
    return lower_first(failure.reason);
}

}  // namespace

std::string shown_path(const std::filesystem::path& path) {
    return to_latin1(QDir::toNativeSeparators(QString::fromStdU16String(path.u16string())));
}

std::string reload_failure_message(const std::filesystem::path& path, const FileFailure& failure) {
    return "The saved survey file " + shown_path(path) +
           " cannot be read: " + lower_first(failure.reason) + ".\nNothing has been changed.";
}

std::string save_failure_message(const std::filesystem::path& path, const FileFailure& failure) {
    return "The survey could not be saved as " + shown_path(path) + ": " +
           save_failure_reason(path.parent_path(), failure) +
           ".\nThe survey is still here: you can save it again or process it to the database.";
}

}  // namespace quarvo

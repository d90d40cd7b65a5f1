#include "survey_log.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

namespace quarvo {
namespace {

std::string reason_of(int error_number, std::string_view fallback) {
    return error_number != 0 ? std::generic_category().message(error_number)
                             : std::string(fallback);
}

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    std::random_device random;
    std::filesystem::path name = path.filename();
    name += ".new-" + std::to_string(random() % 1000000);
    return path.parent_path() / name;
}

}  // namespace

std::string FileFailure::message() const {
    return path.string() + ": " + reason;
}

Result<CaptureBuffer, FileFailure> read_survey_log(const std::filesystem::path& path) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code))
        return fail(FileFailure{path, "it is a folder, not a file"});
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(FileFailure{path, reason_of(errno, "cannot be opened")});
    CaptureBuffer buffer;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        buffer.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return fail(FileFailure{path, reason_of(errno, "cannot be read")});
    return buffer;
}

Result<Done, FileFailure> save_survey_log(const std::filesystem::path& path,
                                          std::string_view buffer) {
    const std::filesystem::path temporary = temporary_beside(path);
    auto give_up = [&](std::string reason) -> Result<Done, FileFailure> {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(FileFailure{path, std::move(reason)});
    };
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return give_up(reason_of(errno, "cannot be created"));
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.write("\r\n", 2);
    out.flush();
    if (!out) return give_up(reason_of(errno, "cannot be written"));
    out.close();
    if (out.fail()) return give_up(reason_of(errno, "cannot be written"));
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) return give_up(code.message());
    return Done{};
}

}  // namespace quarvo

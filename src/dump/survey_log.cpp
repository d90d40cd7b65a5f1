#include "dump/survey_log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <system_error>

#include "dump/values.h"

namespace quarvo {
namespace {

std::string reason_of(int error_number, std::string_view fallback) {
    return error_number != 0 ? std::generic_category().message(error_number)
                             : std::string(fallback);
}

// The steps of a durable save, each failing with the system's reason. A field laptop can lose
// power at any moment: the new file reaches the disk before it takes the old one's name, and the
// folder's record of the new name reaches it too.
#ifdef _WIN32

std::string windows_reason() {
    return std::system_category().message(static_cast<int>(::GetLastError()));
}

Result<Done, std::string> write_synced(const std::filesystem::path& file,
                                       std::initializer_list<std::string_view> parts) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(windows_reason());
    bool ok = true;
    for (std::string_view bytes : parts) {
        while (ok && !bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            ok = ::WriteFile(handle, bytes.data(), chunk, &written, nullptr) != 0;
            bytes.remove_prefix(written);
        }
    }
    ok = ok && ::FlushFileBuffers(handle) != 0;
    std::string reason = ok ? std::string() : windows_reason();
    if (::CloseHandle(handle) == 0 && ok) {
        ok = false;
        reason = windows_reason();
    }
    if (!ok) return fail(std::move(reason));
    return Done{};
}

Result<Done, std::string> replace_durably(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    // Write-through: the rename has reached the disk when the call returns.
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        return fail(windows_reason());
    return Done{};
}

#else

Result<Done, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(reason_of(errno, "cannot be written"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return Done{};
}

Result<Done, std::string> sync_and_close(int fd, Result<Done, std::string> so_far) {
    if (so_far && ::fsync(fd) != 0) so_far = fail(reason_of(errno, "cannot be written"));
    if (::close(fd) != 0 && so_far) so_far = fail(reason_of(errno, "cannot be written"));
    return so_far;
}

Result<Done, std::string> write_synced(const std::filesystem::path& file,
                                       std::initializer_list<std::string_view> parts) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(reason_of(errno, "cannot be created"));
    Result<Done, std::string> written = Done{};
    for (std::string_view bytes : parts)
        if (written) written = write_all(fd, bytes);
    return sync_and_close(fd, std::move(written));
}

Result<Done, std::string> replace_durably(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(reason_of(errno, "cannot be renamed"));
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(reason_of(errno, "its folder cannot be synced to the disk"));
    return sync_and_close(fd, Done{});
}

#endif

std::string too_large_reason(std::uint64_t limit) {
    if (limit == largest_survey_log)
        return "it is larger than a sign sends in a day (" + grouped_number(largest_survey_dump) +
               " bytes at 9600 baud), so it is not a survey dump";
    return "it is larger than " + grouped_number(limit) + " bytes, so it is not a survey dump";
}

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    std::random_device random;
    std::filesystem::path name = path.filename();
    name += ".new-" + std::to_string(random() % 1000000);
    return path.parent_path() / name;
}

// What stands at the path, if it is neither a file nor a folder: the rename would put a file in
// the place of a device or a pipe, and the saved copy could not be read back from it.
std::optional<std::string> not_a_file(const std::filesystem::path& path) {
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code) return std::nullopt;
    switch (status.type()) {
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "it is a device, not a file, so it is not replaced";
        case std::filesystem::file_type::fifo:
            return "it is a pipe, not a file, so it is not replaced";
        case std::filesystem::file_type::socket:
            return "it is a socket, not a file, so it is not replaced";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string FileFailure::message() const {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end()) + ": " + reason;
}

Result<CaptureBuffer, FileFailure> read_survey_log(const std::filesystem::path& path,
                                                   std::uint64_t limit) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code))
        return fail(FileFailure{path, "it is a folder, not a file"});
    const auto too_large = [&] { return fail(FileFailure{path, too_large_reason(limit), true}); };
    // A regular file tells its size: one allocation of exactly that, or none at all.
    const bool regular = std::filesystem::is_regular_file(path, code);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, code) : 0;
    if (regular && !code && size > limit) return too_large();
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(FileFailure{path, reason_of(errno, "cannot be opened")});
    CaptureBuffer buffer;
    if (regular && !code) buffer.reserve(static_cast<std::size_t>(size));
    // Read in chunks, so that a file that grows or never ends is stopped at the limit.
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        if (buffer.size() + got > limit) return too_large();
        buffer.append(chunk, got);
    }
    if (in.bad()) return fail(FileFailure{path, reason_of(errno, "cannot be read")});
    return buffer;
}

Result<Done, FileFailure> save_survey_log(const std::filesystem::path& path,
                                          std::string_view buffer) {
    if (auto refusal = not_a_file(path)) return fail(FileFailure{path, std::move(*refusal)});
    const std::filesystem::path temporary = temporary_beside(path);
    auto written = write_synced(temporary, {buffer, survey_log_end});
    if (written) written = replace_durably(temporary, path);
    if (written) return Done{};
    // Until the rename the old file is untouched; a failure after it leaves the new one.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail(FileFailure{path, std::move(written).error()});
}

}  // namespace quarvo

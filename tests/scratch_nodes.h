#pragma once

// Device nodes and pipes made in a test's own scratch folder (never in /dev), for the tests of
// what is written where a path names something other than a file, and a reader at the far end of
// a pipe.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace quarvo::testing_support {

enum class Node {
    NullDevice,  // takes every byte, as /dev/null
    FullDevice,  // takes none: "No space left on device", as /dev/full
    DiskDevice,  // a block device (a loop device number that no disk answers to)
    Pipe,        // a named pipe, as mkfifo makes
};

inline const char* node_name(Node node) {
    switch (node) {
        case Node::NullDevice:
            return "a null device";
        case Node::FullDevice:
            return "a full device";
        case Node::DiskDevice:
            return "a disk device";
        case Node::Pipe:
            return "a pipe";
    }
    return "a node";
}

inline mode_t node_mode(Node node) {
    switch (node) {
        case Node::DiskDevice:
            return S_IFBLK;
        case Node::Pipe:
            return S_IFIFO;
        default:
            return S_IFCHR;
    }
}

inline dev_t node_device(Node node) {
    switch (node) {
        case Node::NullDevice:
            return makedev(1, 3);
        case Node::FullDevice:
            return makedev(1, 7);
        case Node::DiskDevice:
            return makedev(7, 250);
        case Node::Pipe:
            return 0;
    }
    return 0;
}

// Makes the node at `path`; why it cannot be made here (a device node needs root), if so.
inline std::optional<std::string> make_node(const std::filesystem::path& path, Node node) {
    const int made = node == Node::Pipe
                         ? ::mkfifo(path.c_str(), 0644)
                         : ::mknod(path.c_str(), node_mode(node) | 0644, node_device(node));
    if (made != 0)
        return std::string("cannot make ") + node_name(node) + " here (" + std::strerror(errno) +
               "; a device node needs root)";
    if (node == Node::NullDevice || node == Node::FullDevice) {
        // A container may let the node be made but not opened.
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return std::string(node_name(node)) + " cannot be opened here (" +
                   std::strerror(errno) + ")";
        ::close(fd);
    }
    return std::nullopt;
}

// Whether `path` is still that node, not a file put in its place.
inline bool is_node(const std::filesystem::path& path, Node node) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    if ((status.st_mode & S_IFMT) != node_mode(node)) return false;
    return node == Node::Pipe || status.st_rdev == node_device(node);
}

// A program at the far end of a named pipe: it has the pipe open from its construction on, and
// reads everything written into it until the writer closes it, or stops reading when told.
class PipeReader {
  public:
    explicit PipeReader(const std::filesystem::path& path)
        : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~PipeReader() {
        finish();
        stop_reading();
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Reads on another thread until every writer has closed the pipe (or a minute passes).
    void start() {
        thread_ = std::thread([this] {
            char chunk[65536];
            for (;;) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, 60000) <= 0) return;
                const ssize_t got = ::read(fd_, chunk, sizeof chunk);
                if (got <= 0) return;
                bytes_.append(chunk, static_cast<std::size_t>(got));
            }
        });
    }
    // Everything read, once the writers are done with the pipe.
    const std::string& bytes() {
        finish();
        return bytes_;
    }
    void stop_reading() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    // A pipe that no writer ever opened gives its reader no end of file: the reader would wait
    // out its minute. Opening the write end and closing it again ends the reading once every
    // other writer has closed the pipe too, and at once when none ever opened it.
    void finish() {
        if (!thread_.joinable()) return;
        const int end = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (end >= 0) ::close(end);
        thread_.join();
    }

    std::filesystem::path path_;
    int fd_;
    std::thread thread_;
    std::string bytes_;
};

}  // namespace quarvo::testing_support

/*
 * Points standard error at /dev/null while an aside lives and puts the saved descriptor back
 * afterwards, if the process-wide flag was set. The constructor takes a lock that the destructor
 * releases, so asides in different threads follow one another.
 */
#include "dump/standard_error_aside.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quarvo {
namespace {

std::atomic<bool> words_aside{false};

// Recursive, so that a thread holding one aside can open another; the inner one saves and restores
// the redirected descriptor.
std::recursive_mutex& aside_turn() {
    static std::recursive_mutex turn;
    return turn;
}

}  // namespace

void put_library_words_aside() {
    words_aside = true;
}

StandardErrorAside::StandardErrorAside() {
#ifndef _WIN32
    if (!words_aside) return;
    aside_turn().lock();
    held_ = true;
    // What the caller reads of errno after the library's call is the library's, not ours.
    const int error = errno;
    // Text already buffered must leave before the descriptor changes, or it would be lost.
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && (nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0)) {
        ::close(saved_);
        saved_ = -1;
    }
    if (nowhere >= 0) ::close(nowhere);
    errno = error;
#endif
}

StandardErrorAside::~StandardErrorAside() {
#ifndef _WIN32
    // Tests what this object did, since the flag may have been set after its construction.
    if (!held_) return;
    const int error = errno;
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    errno = error;
    aside_turn().unlock();
#endif
}

}  // namespace quarvo

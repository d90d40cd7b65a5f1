#include "report/rendering/saved_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#endif

namespace quarvo {
namespace {

QString system_reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX

// What stands at a path, its links followed: a file (or nothing yet) that QSaveFile replaces
// whole, a device or pipe opened to be written into as it is, or a refusal.
struct Target {
    bool in_place = false;
    int descriptor = -1;
    QString refusal;
};

Target open_target(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode))
        return {};
    if (S_ISBLK(status.st_mode))
        return {true, -1, QStringLiteral("It is a disk device, which the file would overwrite")};
    if (S_ISSOCK(status.st_mode)) return {true, -1, QStringLiteral("It is a socket, not a file")};
    // A pipe is opened without waiting: with no program reading from it, the open fails at once
    // (ENXIO) where a plain open would wait for a reader for ever.
    const bool pipe = S_ISFIFO(status.st_mode);
    const int descriptor =
        ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
    if (descriptor < 0) {
        if (pipe && errno == ENXIO)
            return {true, -1, QStringLiteral("No program is reading from this pipe")};
        return {true, -1, system_reason(errno)};
    }
    // Its reader takes the bytes at its own pace from here on.
    if (pipe) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return {true, descriptor, {}};
}

// SIGPIPE held back on this thread while it writes, and one that the write raised taken away, so
// that a reader that stops reading is a failure with its reason, not the end of the program.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec no_wait{};
            sigtimedwait(&pipe_, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t before_{};
    bool was_pending_ = false;
};

#endif

// The file a path writes into: where its symbolic links lead, as QSaveFile follows them, even to
// a file that does not exist yet.
QFileInfo written_file(const QString& path) {
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info = QFileInfo(info.symLinkTarget());
    return info;
}

// Its name with the links of its folders followed, as far as they exist.
QString resolved_name(const QFileInfo& file) {
    const QString folder = file.absolutePath();
    if (QFileInfo::exists(folder))
        return QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + file.fileName();
    QString rest = QDir::cleanPath(file.absoluteFilePath());
    QString existing = rest;
    do {
        existing = QFileInfo(existing).absolutePath();
    } while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath());
    rest.remove(0, existing.size());
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + QLatin1Char('/') + rest);
}

}  // namespace

SavedFile::SavedFile(const QString& path) : path_(path), file_(path) {}

SavedFile::~SavedFile() {
#ifdef Q_OS_UNIX
    if (in_place_ >= 0) ::close(in_place_);
#endif
}

bool SavedFile::open() {
#ifdef Q_OS_UNIX
    // A device or a pipe is written into as it is: replacing it would put a file in its place.
    const Target target = open_target(path_);
    if (target.in_place) {
        if (target.descriptor < 0) {
            note_failure(target.refusal);
            return false;
        }
        in_place_ = target.descriptor;
        return true;
    }
#endif
    // Unbuffered, each write reaches the system at once and its failure is seen where it happens.
    if (file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return true;
    note_failure();
    return false;
}

bool SavedFile::write(const char* data, std::size_t size) {
    if (failed_) return false;
    if (in_place_ >= 0) return write_in_place(data, size);
    if (file_.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size)) return true;
    note_failure();
    return false;
}

bool SavedFile::write_in_place(const char* data, std::size_t size) {
#ifdef Q_OS_UNIX
    const PipeSignalHeld held;
    while (size > 0) {
        const ssize_t written = ::write(in_place_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0)
                note_failure(QStringLiteral("The device takes no more"));
            else if (errno == EPIPE)
                note_failure(QStringLiteral("The program reading from this pipe stopped reading"));
            else
                note_failure(system_reason(errno));
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
#else
    (void)data;
    (void)size;
    return false;
#endif
}

bool SavedFile::commit() {
    if (in_place_ >= 0) {
#ifdef Q_OS_UNIX
        if (::close(std::exchange(in_place_, -1)) != 0 && !failed_)
            note_failure(system_reason(errno));
#endif
        return !failed_;
    }
    if (failed_) {
        file_.cancelWriting();
        return false;
    }
    if (file_.commit()) return true;
    note_failure();
    return false;
}

void SavedFile::note_failure() {
    const int error = errno;
    QString reason = file_.errorString();
    // Qt says "Unknown error" when it has no error of its own; the system's is the one to tell.
    if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        reason = error != 0 ? system_reason(error) : QStringLiteral("the system gave no reason");
    note_failure(reason);
}

void SavedFile::note_failure(const QString& reason) {
    failed_ = true;
    if (reason_.isEmpty()) reason_ = reason;
}

bool same_written_file(const QString& a, const QString& b) {
    const QFileInfo first = written_file(a);
    const QFileInfo second = written_file(b);
#ifdef Q_OS_UNIX
    // Two names of one existing file, links or not, are one device and inode.
    struct stat one {};
    struct stat other {};
    const bool first_exists = ::stat(QFile::encodeName(first.filePath()).constData(), &one) == 0;
    const bool second_exists =
        ::stat(QFile::encodeName(second.filePath()).constData(), &other) == 0;
    if (first_exists && second_exists)
        return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
    if (first_exists != second_exists) return false;
#endif
    return resolved_name(first) == resolved_name(second);
}

bool is_file_or_new(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return true;
    return QFileInfo(info.canonicalFilePath()).isFile();
}

QString cannot_write_message(const QString& path, const QString& reason) {
    return QStringLiteral("The file ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" cannot be written: ") + reason + QLatin1Char('.');
}

}  // namespace quarvo

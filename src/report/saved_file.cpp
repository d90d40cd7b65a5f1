#include "report/saved_file.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace quarvo {

SavedFile::SavedFile(const QString& path) : file_(path) {}

bool SavedFile::open() {
    // Unbuffered, each write reaches the system at once and its failure is seen where it happens.
    if (file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return true;
    note_failure();
    return false;
}

bool SavedFile::write(const char* data, std::size_t size) {
    if (failed_) return false;
    if (file_.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size)) return true;
    note_failure();
    return false;
}

bool SavedFile::commit() {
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
    failed_ = true;
    if (!reason_.isEmpty()) return;
    reason_ = file_.errorString();
    // Qt says "Unknown error" when it has no error of its own; the system's is the one to tell.
    if (reason_.isEmpty() || reason_ == QLatin1String("Unknown error"))
        reason_ = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                             : QStringLiteral("the system gave no reason");
}

QString cannot_write_message(const QString& path, const QString& reason) {
    return QStringLiteral("The file ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" cannot be written: ") + reason + QLatin1Char('.');
}

}  // namespace quarvo

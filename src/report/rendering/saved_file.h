#pragma once

// A file written whole or not at all: it appears at its path only once every byte is written, an
// older file there staying as it was until then. A failure says why in the system's words ("No
// space left on device"), which QSaveFile alone forgets once it gives up.
//
// A path that names something other than a file (a device such as a printer or /dev/null, or a
// pipe into another program), directly or through a symbolic link, is written into as it is: it
// is never replaced by a file. A pipe is written into only while a program reads from it, since
// writing into one nobody reads would wait for ever; a disk device or a socket is refused.

#include <QSaveFile>
#include <QString>

#include <cstddef>

namespace quarvo {

class SavedFile {
  public:
    explicit SavedFile(const QString& path);
    ~SavedFile();
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    bool open();
    // Every byte or a failure; after a failure the file is not committed.
    bool write(const char* data, std::size_t size);
    bool commit();
    // Why the first failing step failed.
    const QString& reason() const { return reason_; }

  private:
    void note_failure();
    void note_failure(const QString& reason);
    bool write_in_place(const char* data, std::size_t size);

    QString path_;
    QSaveFile file_;
    int in_place_ = -1;  // the descriptor of a device or pipe written into as it is
    QString reason_;
    bool failed_ = false;
};

// Whether two paths would write into one file: the same file once symbolic links are followed (a
// link to a file that does not exist yet included), or two names of one existing file.
bool same_written_file(const QString& a, const QString& b);

// Whether the path, links followed, names a file or nothing yet: what a file can be written
// beside. A device or a pipe is neither.
bool is_file_or_new(const QString& path);

// "The file PATH cannot be written: REASON.", the path as the operator gave it.
QString cannot_write_message(const QString& path, const QString& reason);

}  // namespace quarvo

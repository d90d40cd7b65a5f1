#pragma once

// CSV files as RFC 4180 has them: fields separated by commas, CR LF after every record, a field
// holding a comma, a quote or a line break in quotes with its quotes doubled; UTF-8.

#include <QString>

#include <string>
#include <vector>

#include "report/saved_file.h"

namespace quarvo {

// One record of Latin-1 fields, CR LF included, in UTF-8.
std::string csv_record(const std::vector<std::string>& latin1_fields);

// A CSV file that appears at its path only when complete.
class CsvFile {
  public:
    explicit CsvFile(const QString& path) : file_(path), path_(path) {}

    bool open() { return file_.open(); }
    void add(const std::vector<std::string>& latin1_fields);
    bool commit();
    // "The file PATH cannot be written: REASON."
    QString failure() const { return cannot_write_message(path_, file_.reason()); }

  private:
    void flush();

    SavedFile file_;
    QString path_;
    std::string pending_;
};

}  // namespace quarvo

#include "report/csv_file.h"

#include "dump/latin1.h"

namespace quarvo {

std::string csv_record(const std::vector<std::string>& latin1_fields) {
    std::string record;
    for (std::size_t i = 0; i < latin1_fields.size(); ++i) {
        if (i > 0) record += ',';
        const std::string field = latin1_to_utf8(latin1_fields[i]);
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            record += field;
            continue;
        }
        record += '"';
        for (char c : field) {
            if (c == '"') record += '"';
            record += c;
        }
        record += '"';
    }
    return record + "\r\n";
}

void CsvFile::add(const std::vector<std::string>& latin1_fields) {
    pending_ += csv_record(latin1_fields);
    if (pending_.size() >= 1 << 16) flush();
}

void CsvFile::flush() {
    if (!pending_.empty()) file_.write(pending_.data(), pending_.size());
    pending_.clear();
}

bool CsvFile::commit() {
    flush();
    return file_.commit();
}

}  // namespace quarvo

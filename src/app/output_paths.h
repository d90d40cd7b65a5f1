#pragma once

// The files a headless command is asked to write: no two of them may be one file, or the second
// would overwrite the first, so such a command line is refused before anything is written.

#include <QDir>
#include <QString>

#include <optional>
#include <vector>

#include "report/rendering/saved_file.h"

namespace quarvo {

struct OutputFile {
    QString what;  // "--pdf FILE", "the figures of --csv"
    QString path;  // as given
};

// "--pdf FILE and --csv FILE are one file, out.pdf: give each a file of its own." One file also
// by a symbolic link, or by two names of one existing file.
inline std::optional<QString> same_file_refusal(const std::vector<OutputFile>& files) {
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (same_written_file(files[i].path, files[j].path))
                return files[i].what + QStringLiteral(" and ") + files[j].what +
                       QStringLiteral(" are one file, ") + QDir::toNativeSeparators(files[j].path) +
                       QStringLiteral(": give each a file of its own.");
    return std::nullopt;
}

}  // namespace quarvo

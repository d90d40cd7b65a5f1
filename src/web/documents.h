#pragma once

// A document of the table of document kinds as the bytes of a download: the printed one (JSON)
// as it is printed, a file written by its kind's writer into a folder of the server's own and
// read back, so that a download is the file the command and the window save, byte for byte.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "base/result.h"
#include "database/connection.h"
#include "report/rendering/document_kinds.h"

namespace quarvo::web {

// Which of a kind's files: the one asked for, or the one beside it (a report's figures CSV).
enum class DocumentPart { Asked, Beside };

template <class Subject>
Result<QByteArray, QString> document_bytes(const DocumentKinds<Subject>& kinds,
                                           DocumentFormat format, const Subject& subject,
                                           Connection* records,
                                           DocumentPart part = DocumentPart::Asked) {
    const DocumentKind<Subject>& kind = kinds.of(format);
    if (kind.text != nullptr) return QByteArray::fromStdString(kind.text(subject));
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(
            QStringLiteral("No folder for the file could be made: %1.").arg(folder.errorString()));
    const QString path = folder.filePath(kinds.file_name(subject, format));
    auto written = kind.write(subject, path, kind.reads_records ? records : nullptr);
    if (!written) return fail(written.error());
    QFile file(part == DocumentPart::Beside ? written->beside : written->path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("The file just written cannot be read: %1.").arg(file.errorString()));
    return file.readAll();
}

}  // namespace quarvo::web

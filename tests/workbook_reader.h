#pragma once

// Workbooks read back by real readers: openpyxl (tests/read_workbook.py, run by Debian's
// python3) gives each cell with its type; LibreOffice converts every sheet to a CSV file of
// what the sheet shows, and opens CSV files as a spreadsheet's user does. Each reader's run is
// bounded in time; LibreOffice runs with a profile folder of its own, so that tests running side by
// side do not share one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <string>
#include <vector>

#include "tests/test_paths.h"

namespace quarvo::testing_support {

// The workbook as read_workbook.py prints it; an empty object, with a test failure, when it
// cannot be read.
inline QJsonObject openpyxl_reading(const QString& workbook) {
    QProcess python;
    python.start(QString::fromStdString(test_path("QUARVO_PYTHON")),
                 {QString::fromStdString(test_path("QUARVO_READ_WORKBOOK")), workbook});
    if (!python.waitForFinished(120000)) {
        python.kill();
        python.waitForFinished();
        ADD_FAILURE() << "openpyxl took more than two minutes over " << workbook.toStdString();
        return {};
    }
    const QByteArray out = python.readAllStandardOutput();
    if (python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl cannot read " << workbook.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

// The sheet of that name among those read_workbook.py gives; empty when there is none.
inline QJsonObject sheet_named(const QJsonObject& workbook, const QString& name) {
    for (const QJsonValue& sheet : workbook["sheets"].toArray())
        if (sheet["name"].toString() == name) return sheet.toObject();
    return {};
}

using CsvRows = std::vector<std::vector<std::string>>;

// A CSV file as LibreOffice writes it: comma-separated, texts in quotes where they need them.
inline CsvRows csv_rows(const QByteArray& bytes) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// Every sheet of the workbook as LibreOffice shows it, by sheet name: soffice converts all the
// sheets at once (the last field of the CSV filter's options, -1), each cell as it is shown.
inline std::map<std::string, CsvRows> libreoffice_sheets(const QString& workbook) {
    QTemporaryDir folder;
    const QString profile = QUrl::fromLocalFile(folder.filePath("profile")).toString();
    QProcess soffice;
    soffice.setWorkingDirectory(folder.path());
    soffice.start(QStringLiteral("soffice"),
                  {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to",
                   "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                   "--outdir", folder.filePath("out"), workbook});
    std::map<std::string, CsvRows> sheets;
    if (!soffice.waitForFinished(180000)) {
        soffice.kill();
        soffice.waitForFinished();
        ADD_FAILURE() << "LibreOffice took more than three minutes over " << workbook.toStdString();
        return sheets;
    }
    // LibreOffice names each file after the workbook and the sheet: book-Figures.csv.
    const QString prefix = QFileInfo(workbook).completeBaseName() + QLatin1Char('-');
    const QDir out(folder.filePath("out"));
    for (const QString& name : out.entryList({prefix + "*.csv"}, QDir::Files)) {
        QFile file(out.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString sheet = name.mid(prefix.size()).chopped(4);
        sheets[sheet.toStdString()] = csv_rows(file.readAll());
    }
    if (sheets.empty())
        ADD_FAILURE() << "LibreOffice converted no sheet of " << workbook.toStdString() << ": "
                      << soffice.readAllStandardError().toStdString();
    return sheets;
}

// CSV files as LibreOffice opens them, with its formulas evaluated (the 13th field of the CSV
// filter's options), saved as workbooks for openpyxl_reading: each workbook's path, in the order
// of the files; empty, with a test failure, when LibreOffice made none of them.
inline QStringList libreoffice_workbooks_of_csv(const QStringList& csv_files,
                                                const QString& folder) {
    QTemporaryDir profile_folder;
    const QString profile = QUrl::fromLocalFile(profile_folder.filePath("profile")).toString();
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  QStringList{"-env:UserInstallation=" + profile, "--headless", "--norestore",
                              "--infilter=CSV:44,34,76,1,,0,false,true,false,false,false,-1,true",
                              "--convert-to", "xlsx", "--outdir", folder} +
                      csv_files);
    QStringList workbooks;
    if (!soffice.waitForFinished(180000)) {
        soffice.kill();
        soffice.waitForFinished();
        ADD_FAILURE() << "LibreOffice took more than three minutes over the CSV files";
        return workbooks;
    }
    for (const QString& csv : csv_files) {
        const QString workbook =
            QDir(folder).filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".xlsx"));
        if (!QFileInfo::exists(workbook)) {
            ADD_FAILURE() << "LibreOffice made no workbook of " << csv.toStdString() << ": "
                          << soffice.readAllStandardError().toStdString();
            return {};
        }
        workbooks << workbook;
    }
    return workbooks;
}

}  // namespace quarvo::testing_support

// The baseline of the import as a whole process: a plain C++ program that makes a new SQLite
// database in a new folder, with a vehicle table and one index on the batch number, and inserts
// rows given in a file (one a line: the batch number, offset, direction, speed, time and date,
// separated by tabs) with one prepared statement in one transaction, as the lookups of a batch
// need it and nothing more.
//
//     quarvo_bench_raw_sqlite ROWS_FILE DATA_FOLDER

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

bool ok(sqlite3* db, int code) {
    if (code == SQLITE_OK || code == SQLITE_DONE) return true;
    std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROWS_FILE DATA_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 2;
    ::mkdir(argv[2], 0755);
    const std::string file = std::string(argv[2]) + "/baseline.db";
    sqlite3* db = nullptr;
    if (!ok(db, sqlite3_open(file.c_str(), &db))) return 2;
    if (!ok(db,
            sqlite3_exec(db,
                         "CREATE TABLE \"Veh_Data\" (\"Batch_Number\" TEXT, \"Offset\" NUMERIC, "
                         "\"Veh_Direction\" TEXT, \"Speed\" NUMERIC, \"Time\" TEXT, \"Date\" "
                         "TEXT);"
                         "CREATE INDEX \"Veh_Data_Batch\" ON \"Veh_Data\" (\"Batch_Number\");"
                         "BEGIN",
                         nullptr, nullptr, nullptr)))
        return 2;
    sqlite3_stmt* insert = nullptr;
    if (!ok(db,
            sqlite3_prepare_v2(db,
                               "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                               "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") VALUES (?, ?, "
                               "?, ?, ?, ?)",
                               -1, &insert, nullptr)))
        return 2;
    std::string_view rest = rows;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (int column = 1; column <= 6; ++column) {
            const std::size_t tab = line.find('\t');
            const std::string_view value = line.substr(0, tab);
            // An empty field is a null, as a vehicle without a measured speed.
            if (value.empty())
                sqlite3_bind_null(insert, column);
            else
                sqlite3_bind_text(insert, column, value.data(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        if (!ok(db, sqlite3_step(insert))) return 2;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (!ok(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr))) return 2;
    return ok(db, sqlite3_close(db)) ? 0 : 2;
}

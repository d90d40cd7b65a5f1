// The baseline of the import as a whole process: a plain C++ program that makes a new SQLite
// database in a new folder with the settings the import's connection has (pages of 16 KiB, the
// write-ahead log, synchronous FULL, the import's page cache) and the tables and indexes that
// `quarvo import` makes (the statements given in a file, one a line), and inserts rows given in
// a file (one a line: the batch number, offset, direction, speed, time and date, separated by
// tabs) with one prepared statement in one transaction, whole numbers bound as numbers, as the
// import binds them. The statement inserts one row, or ROWS rows at a time (the last few then one
// by one), as the import's own does.
//
//     quarvo_bench_raw_sqlite ROWS_FILE DATA_FOLDER SCHEMA_FILE CACHE_KIB [ROWS]

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::string whole_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of a column: a whole number as a number, an empty field as null, else a text.
void bind(sqlite3_stmt* insert, int column, std::string_view value, bool number) {
    std::int64_t whole = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), whole);
    if (value.empty())
        sqlite3_bind_null(insert, column);
    else if (number && error == std::errc() && end == value.data() + value.size())
        sqlite3_bind_int64(insert, column, whole);
    else
        sqlite3_bind_text(insert, column, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
}

bool make_schema(sqlite3* db, const std::string& statements, const std::string& cache_kib) {
    const std::string settings =
        "PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; "
        "PRAGMA synchronous = FULL; PRAGMA cache_size = -" +
        cache_kib + ";";
    if (!ok(db, sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr))) return false;
    // In one transaction, as the first start makes them.
    if (!ok(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr))) return false;
    std::string_view rest = statements;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string statement(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (statement.empty()) continue;
        if (!ok(db, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr))) return false;
    }
    return ok(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
}

}  // namespace

sqlite3_stmt* insert_of(sqlite3* db, int rows) {
    std::string sql =
        "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", "
        "\"Speed\", \"Time\", \"Date\") VALUES ";
    for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
    sqlite3_stmt* insert = nullptr;
    if (!ok(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr))) return nullptr;
    return insert;
}

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s ROWS_FILE DATA_FOLDER SCHEMA_FILE CACHE_KIB [ROWS]\n",
                     argv[0]);
        return 2;
    }
    const int at_once = argc == 6 ? std::max(1, std::atoi(argv[5])) : 1;
    const std::string rows = whole_file(argv[1]);
    ::mkdir(argv[2], 0755);
    const std::string file = std::string(argv[2]) + "/baseline.db";
    sqlite3* db = nullptr;
    if (!ok(db, sqlite3_open(file.c_str(), &db))) return 2;
    if (!make_schema(db, whole_file(argv[3]), argv[4])) return 2;
    if (!ok(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr))) return 2;
    sqlite3_stmt* many = insert_of(db, at_once);
    sqlite3_stmt* one = insert_of(db, 1);
    if (many == nullptr || one == nullptr) return 2;
    const auto line_count = static_cast<int>(std::count(rows.begin(), rows.end(), '\n'));
    std::string_view rest = rows;
    for (int row = 0; !rest.empty(); ++row) {
        // The last rows that fill no statement of many go one by one.
        const bool alone = at_once == 1 || row >= line_count - line_count % at_once;
        sqlite3_stmt* insert = alone ? one : many;
        const int first = alone ? 0 : (row % at_once) * 6;
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (int column = 1; column <= 6; ++column) {
            const std::size_t tab = line.find('\t');
            // The offset and the speed are the numbers.
            bind(insert, first + column, line.substr(0, tab), column == 2 || column == 4);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        if (!alone && row % at_once != at_once - 1) continue;
        if (!ok(db, sqlite3_step(insert))) return 2;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(many);
    sqlite3_finalize(one);
    if (!ok(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr))) return 2;
    return ok(db, sqlite3_close(db)) ? 0 : 2;
}

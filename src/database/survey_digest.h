#pragma once

// The digest of a stored survey: SHA-256 over every row of every table that belongs to it
// (survey_tables.h), exactly as stored, so that two databases hold the same survey when their
// digests are equal, whichever engines they are. Each engine has its own text forms of a number
// (PostgreSQL keeps 12.50 as written, SQLite a REAL 12.5, an INTEGER 12 for 12.0), so the digest
// reads every value in one canonical encoding, and the rows of each table in one canonical order:
//   - a value: null "N"; a text "T", its length in bytes, ":" and its Latin-1 bytes; a number
//     "D", its length, ":" and its canonical decimal (canonical_decimal); bytes (a BLOB, a bytea)
//     "B" and their SHA-256. A number field holding a text that is no number is that text. A row
//     is its values in the order of its table's fields; a field the database lacks is a null;
//   - the order: the vehicle rows by Offset as a number, null last, the rows of one offset by
//     their encodings; the rows of every other table by their encodings, byte by byte;
//   - a table's part: its rows counted and the SHA-256 of their encodings in that order; the
//     digest: SHA-256 over each table's name, count and part, in the order of survey_row_tables,
//     as 64 hexadecimal digits.
// The vehicle rows stream through in record order and are never held; those of one offset are.

#include <QByteArray>
#include <QCryptographicHash>
#include <QVariant>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "database/survey_tables.h"

namespace quarvo {

// The number a text reads as, in plain decimal: an optional "-" (never for zero), the whole part
// without leading zeros, and any fraction without trailing zeros ("012.50" and "1.25e1" are
// "12.5"); "Infinity", "-Infinity" and "NaN" as themselves. None for a text that is no number.
std::optional<std::string> canonical_decimal(std::string_view text);

// canonical_decimal without a copy where the text is canonical already (plain digits, the usual
// case); otherwise the decimal is made in `scratch`, which the view then shows.
std::optional<std::string_view> canonical_view(std::string_view text, std::string& scratch);

// A double in plain decimal, with the fewest digits that read back as that very double.
std::string shortest_decimal(double value);

// Of two canonical decimals: negative, zero or positive as `a` is less than, equal to or greater
// than `b`; NaN after every number.
int compare_decimals(std::string_view a, std::string_view b);

// The encoding of one row, a value at a time.
class RowEncoding {
  public:
    void null() { row_ += 'N'; }
    void text(std::string_view latin1);
    void number(std::string_view canonical);
    // Of a BLOB or bytea: the SHA-256 of its bytes.
    void bytes_digest(const QByteArray& sha256);
    // A stored text of a field of that kind: a number field's number as a number.
    void stored_text(std::optional<std::string_view> latin1, FieldKind kind);
    // A value as Qt's drivers read it; false, with nothing added, for a text beyond Latin-1,
    // which no survey holds.
    bool stored_value(const QVariant& value, FieldKind kind);

    const std::string& row() const { return row_; }
    void clear() { row_.clear(); }

  private:
    std::string row_;
    std::string scratch_;
};

// What a table adds to the digest: its rows counted and the SHA-256 of their encodings.
struct TablePart {
    std::uint64_t rows = 0;
    QByteArray hash;
    friend bool operator==(const TablePart&, const TablePart&) = default;
};

// SHA-256 of bytes given a piece at a time, worked out on a thread of its own, so that the
// vehicle rows of a survey are read on while their digest is worked out (SHA-256 takes about as
// long as reading them from a server).
class BackgroundHash {
  public:
    // Without `own_thread`, on the caller's: for a few rows.
    explicit BackgroundHash(bool own_thread);
    ~BackgroundHash();
    BackgroundHash(const BackgroundHash&) = delete;
    BackgroundHash& operator=(const BackgroundHash&) = delete;

    void add(std::string_view bytes);
    // Once all is added; the object is done with then.
    QByteArray result();

  private:
    void hand_over();
    void work();

    std::string filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool ended_ = false;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::thread worker_;
};

// A table's rows, added in any order (ByEncoding), or in record order (ByOffset): the vehicle
// rows, which are hashed as they come and never held.
class TableRows {
  public:
    enum class Order { ByEncoding, ByOffset };
    explicit TableRows(Order order);

    // `offset`: the row's Offset as a canonical decimal, none for null (ByOffset only).
    void add(std::string_view encoded, std::optional<std::string_view> offset = std::nullopt);
    // False once a row came after one of a greater offset: the rows were not read in record order,
    // and the part must be worked out from a read that is.
    bool in_order() const { return in_order_; }
    std::uint64_t rows() const { return rows_; }
    TablePart finish();

  private:
    void end_offset();

    Order order_;
    std::unique_ptr<BackgroundHash> hash_;
    // ByEncoding: every row; ByOffset: those of one offset, the strings kept for the next.
    std::vector<std::string> held_;
    std::size_t held_count_ = 0;
    std::string offset_;
    bool null_offset_ = false;
    bool in_order_ = true;
    std::uint64_t rows_ = 0;
};

using SurveyParts = std::array<TablePart, survey_row_tables.size()>;

// The 64 hexadecimal digits of the survey's digest.
std::string survey_digest(const SurveyParts& parts);

// A hash as the digests keep it, and back; an empty QByteArray for a text that is not one.
std::string hash_text(const QByteArray& hash);
QByteArray hash_of_text(std::string_view hex);

}  // namespace quarvo

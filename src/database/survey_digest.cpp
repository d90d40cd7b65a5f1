/*
 * Brings the values of a stored survey into one byte form and hashes them. A row's values are
 * appended to a RowEncoding, whose string goes to TableRows; that puts the rows in order and feeds
 * them to a BackgroundHash, and survey_digest joins the finished parts. Numbers are made canonical
 * first, because compare_decimals and the hashes hold only for that form. The reading thread and
 * the hashing thread share a queue and an end flag under one mutex. Nothing may be added once a
 * hash or a table is finished.
 */
#include "database/survey_digest.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text/latin1_text.h"

namespace quarvo {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond any double's, or a text's whose plain decimal would be absurdly long, make no
// number: such a text is digested as the text it is.
constexpr long largest_exponent = 1000;

// "-12.5e1" gives negative, digits "125" and point 3 (two whole digits plus the exponent), so
// -125. The point may lie outside the digits: "5e-3" gives "5" and -2.
struct DecimalParts {
    bool negative = false;
    std::string digits;  // every digit given, the whole part's first
    long point = 0;      // how many of them come before the point, once the exponent is applied
};

// The whole text has to be used up, so "12 " or "12x" is no number. One side of the point may be
// empty ("5.", ".5"), but not both.
std::optional<DecimalParts> read_decimal(std::string_view text) {
    DecimalParts parts;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        parts.negative = text[at++] == '-';
    const auto take_digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        parts.digits.append(text.substr(from, at - from));
        return at - from;
    };
    const std::size_t whole = take_digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        take_digits();
    }
    if (parts.digits.empty()) return std::nullopt;
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        // std::from_chars takes a minus sign but no plus, so the plus is stepped over here.
        if (at < text.size() && text[at] == '+') ++at;
        const auto [end, error] =
            std::from_chars(text.data() + at, text.data() + text.size(), exponent);
        // Refuses an "e" with no digits after it, and an exponent too large for a long.
        if (error != std::errc() || end == text.data() + at) return std::nullopt;
        at = static_cast<std::size_t>(end - text.data());
        if (std::labs(exponent) > largest_exponent) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    parts.point = static_cast<long>(whole) + exponent;
    return parts;
}

// -Infinity, the numbers, Infinity, NaN.
int rank_of(std::string_view canonical) {
    if (canonical == "-Infinity") return 0;
    if (canonical == "Infinity") return 2;
    if (canonical == "NaN") return 3;
    return 1;
}

// Takes canonical decimals without their sign. With no leading zeros the longer whole part is the
// greater: "9.5" against "10" compares lengths 1 and 2, so 9.5 is smaller.
int compare_magnitudes(std::string_view a, std::string_view b) {
    // Without a point, find gives npos, and the minimum makes that the text's length.
    const std::size_t a_point = std::min(a.find('.'), a.size());
    const std::size_t b_point = std::min(b.find('.'), b.size());
    if (a_point != b_point) return a_point < b_point ? -1 : 1;
    // Both whole parts have the same length here, so their byte order is their numeric order.
    if (const int whole = a.substr(0, a_point).compare(b.substr(0, b_point)); whole != 0)
        return whole;
    // Without trailing zeros, the shorter of two fractions that agree so far is the smaller.
    return a.substr(a_point).compare(b.substr(b_point));
}

// The length in front keeps neighbouring values apart: "ab", "c" becomes T2:abT1:c, while "a",
// "bc" becomes T1:aT2:bc. The 24 characters hold the 20 digits of the largest 64-bit length.
void add_length(std::string& row, std::size_t length) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), length).ptr;
    row.append(digits.data(), end);
    row += ':';
}

}  // namespace

// Places the point among the digits, then trims both sides. "-0.050e1" has digits "0050" and point
// 2: whole "00" is trimmed to nothing, fraction "50" to "5", and the result is "-0.5".
std::optional<std::string> canonical_decimal(std::string_view text) {
    if (text == "Infinity" || text == "-Infinity" || text == "NaN") return std::string(text);
    auto parts = read_decimal(text);
    if (!parts) return std::nullopt;
    const long size = static_cast<long>(parts->digits.size());
    std::string whole;
    std::string fraction;
    if (parts->point <= 0) {
        fraction = std::string(static_cast<std::size_t>(-parts->point), '0') + parts->digits;
    } else if (parts->point >= size) {
        // "5e3" has one digit and point 4, so three zeros follow: "5000".
        whole = parts->digits + std::string(static_cast<std::size_t>(parts->point - size), '0');
    } else {
        whole = parts->digits.substr(0, static_cast<std::size_t>(parts->point));
        fraction = parts->digits.substr(static_cast<std::size_t>(parts->point));
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // For a fraction of zeros alone, find_last_not_of gives npos, and adding 1 wraps to 0, so all
    // of it is erased.
    fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
    // Zero leaves before the sign is looked at, so "-0.0" and "0" encode alike.
    if (whole.empty() && fraction.empty()) return std::string("0");
    std::string out = parts->negative ? "-" : "";
    out += whole.empty() ? "0" : whole;
    if (!fraction.empty()) out += '.' + fraction;
    return out;
}

// The view shows either the caller's text or `scratch`, so it lasts only until one of them
// changes.
std::optional<std::string_view> canonical_view(std::string_view text, std::string& scratch) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    // "0" alone passes as it is; "007" and "-0" take the longer way and become "7" and "0".
    const bool plain = !digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit) &&
                       (digits.front() != '0' || (digits.size() == 1 && digits == text));
    if (plain) return text;
    auto made = canonical_decimal(text);
    if (!made) return std::nullopt;
    scratch = std::move(*made);
    return std::string_view(scratch);
}

// std::to_chars may choose an exponent ("1e+20"), which canonical_decimal writes out. A double's
// exponent stays well within largest_exponent, so that reading succeeds.
std::string shortest_decimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::array<char, 64> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return canonical_decimal(
               std::string_view(text.data(), static_cast<std::size_t>(end - text.data())))
        .value_or("NaN");
}

int compare_decimals(std::string_view a, std::string_view b) {
    const int a_rank = rank_of(a);
    const int b_rank = rank_of(b);
    // Two values of the same special rank are equal, NaN and NaN included, which gives sorting by
    // offset a fixed order.
    if (a_rank != b_rank || a_rank != 1) return a_rank - b_rank;
    const bool a_negative = a.starts_with('-');
    const bool b_negative = b.starts_with('-');
    if (a_negative != b_negative) return a_negative ? -1 : 1;
    // The bool serves as the number of characters to skip, 1 for the minus sign. Among negatives
    // the greater magnitude is the smaller number.
    const int magnitude = compare_magnitudes(a.substr(a_negative), b.substr(b_negative));
    return a_negative ? -magnitude : magnitude;
}

void RowEncoding::text(std::string_view latin1) {
    row_ += 'T';
    add_length(row_, latin1.size());
    row_.append(latin1);
}

void RowEncoding::number(std::string_view canonical) {
    row_ += 'D';
    add_length(row_, canonical.size());
    row_.append(canonical);
}

// A SHA-256 is always 32 bytes, so no length is needed before it.
void RowEncoding::bytes_digest(const QByteArray& sha256) {
    row_ += 'B';
    row_.append(sha256.constData(), static_cast<std::size_t>(sha256.size()));
}

void RowEncoding::stored_text(std::optional<std::string_view> latin1, FieldKind kind) {
    if (!latin1) return null();
    // In a field of another kind "007" stays the text T3:007; in a number field it becomes D1:7.
    if (kind == FieldKind::Number || kind == FieldKind::Whole || kind == FieldKind::Real) {
        if (auto number = canonical_view(*latin1, scratch_)) return this->number(*number);
    }
    text(*latin1);
}

bool RowEncoding::stored_value(const QVariant& value, FieldKind kind) {
    if (value.isNull()) {
        null();
        return true;
    }
    switch (value.typeId()) {
        case QMetaType::QByteArray:
            bytes_digest(QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256));
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            // std::to_string writes neither a plus sign nor leading zeros, so the text is
            // canonical already.
            number(std::to_string(value.toLongLong()));
            return true;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            number(std::to_string(value.toULongLong()));
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            number(shortest_decimal(value.toDouble()));
            return true;
        default:
            break;
    }
    const QString text = value.toString();
    // Checked before anything is appended, so that a refused value leaves the row as it was.
    if (!first_outside_latin1(text).isEmpty()) return false;
    stored_text(to_latin1(text), kind);
    return true;
}

// Pieces large enough that handing them over costs nothing beside hashing them; a few waiting at
// most, so that a reader faster than the hash waits rather than holds the rows.
constexpr std::size_t hash_piece = std::size_t{256} * 1024;
// At 256 KiB a piece, about 1 MiB can wait, beside the piece being filled and the one being
// hashed.
constexpr std::size_t pieces_waiting = 4;

BackgroundHash::BackgroundHash(bool own_thread) {
    if (own_thread) worker_ = std::thread([this] { work(); });
}

// Destroying a joinable std::thread ends the program, so a hash given up before result() is still
// finished and joined here.
BackgroundHash::~BackgroundHash() {
    if (worker_.joinable()) static_cast<void>(result());
}

// The bytes are hashed or copied before this returns, so the caller may reuse its buffer. filling_
// is used without the lock: add and result belong to one thread.
void BackgroundHash::add(std::string_view bytes) {
    if (!worker_.joinable()) {
        hash_.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return;
    }
    filling_.append(bytes);
    if (filling_.size() >= hash_piece) hand_over();
}

void BackgroundHash::hand_over() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < pieces_waiting; });
    waiting_.push_back(std::move(filling_));
    // A moved-from string has no promised content, so it is emptied before the next piece.
    filling_.clear();
    // One condition variable serves both waits, for room and for work.
    changed_.notify_all();
}

void BackgroundHash::work() {
    for (;;) {
        std::string piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
            // Tests the queue, not ended_, so that pieces still waiting at the end are hashed
            // first.
            if (waiting_.empty()) return;
            piece = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
        }
        // Hashed outside the lock, so that the reader can queue more meanwhile. Pieces are taken
        // from the front, in the order they were added.
        hash_.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    }
}

QByteArray BackgroundHash::result() {
    if (!worker_.joinable()) return hash_.result();
    // The last piece is usually smaller than hash_piece and has to be queued before ended_ is set,
    // or the worker could leave without it.
    if (!filling_.empty()) hand_over();
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // Only after the join may this thread read hash_, which the worker has been writing.
    worker_.join();
    return hash_.result();
}

TableRows::TableRows(Order order)
    : order_(order), hash_(std::make_unique<BackgroundHash>(order == Order::ByOffset)) {}

// Offsets 10, 10, 25, null make three groups, each hashed when the next begins; a 10 after the 25
// clears in_order_.
void TableRows::add(std::string_view encoded, std::optional<std::string_view> offset) {
    ++rows_;
    if (order_ == Order::ByOffset) {
        if (!in_order_) return;
        const bool first = rows_ == 1;
        const bool same =
            !first &&
            (offset ? !null_offset_ && compare_decimals(*offset, offset_) == 0 : null_offset_);
        // Null sorts last: it is later than any number, and nothing is later than null.
        const bool later =
            !first && !same && !null_offset_ && (!offset || compare_decimals(*offset, offset_) > 0);
        if (!first && !same && !later) {
            in_order_ = false;
            // Drops the rows of the open offset; from here on rows are only counted, and the hash
            // is of no use.
            held_count_ = 0;
            return;
        }
        if (later) end_offset();
        if (!same) {
            offset_.assign(offset.value_or(std::string_view()));
            null_offset_ = !offset;
        }
    }
    // held_ never shrinks, so the strings' memory serves one offset after another. Only the first
    // held_count_ of them are current.
    if (held_count_ == held_.size()) held_.emplace_back();
    held_[held_count_++].assign(encoded);
}

void TableRows::end_offset() {
    const auto end = held_.begin() + static_cast<std::ptrdiff_t>(held_count_);
    // One row alone, the usual case, needs no sorting.
    if (held_count_ > 1) std::sort(held_.begin(), end);
    for (auto row = held_.begin(); row != end; ++row) hash_->add(*row);
    held_count_ = 0;
}

// Hashes the last offset's rows, or for ByEncoding sorts and hashes all rows at once. A table
// without rows gives 0 and the SHA-256 of no bytes.
TablePart TableRows::finish() {
    end_offset();
    return TablePart{rows_, hash_->result()};
}

std::string survey_digest(const SurveyParts& parts) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The zero bytes end the name and the count, so neither can run into what follows.
        // parts[i] must belong to survey_row_tables[i].
        const std::string head =
            std::string(survey_row_tables[i].name) + '\0' + std::to_string(parts[i].rows) + '\0';
        hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
        hash.addData(parts[i].hash);
    }
    return hash_text(hash.result());
}

std::string hash_text(const QByteArray& hash) {
    return hash.toHex().toStdString();
}

QByteArray hash_of_text(std::string_view hex) {
    constexpr qsizetype sha256_size = 32;
    // QByteArray::fromHex skips characters that are not hexadecimal, so the text is checked first.
    // Capitals are refused, since hash_text writes lower case.
    if (hex.size() != 2 * sha256_size || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return is_digit(c) || (c >= 'a' && c <= 'f');
        }))
        return {};
    return QByteArray::fromHex(QByteArray(hex.data(), static_cast<qsizetype>(hex.size())));
}

}  // namespace quarvo

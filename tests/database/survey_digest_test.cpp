// The canonical encoding of a survey's digest: each engine's text forms of one number read alike,
// and the rows of a table give one part whatever order they are read in, the vehicle rows being
// hashed as they come in record order.

#include <gtest/gtest.h>

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/survey_digest.h"

namespace quarvo {
namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores. A canonical of nullopt means that the text must be
// refused.
struct DecimalCase {
    const char* name;
    const char* text;
    std::optional<std::string> canonical;
};

class CanonicalDecimal : public ::testing::TestWithParam<DecimalCase> {};

// Both entry points are held to the same table, so they cannot drift apart. The scratch string is
// declared before the view and outlives it, since the view may point into it.
TEST_P(CanonicalDecimal, ReadsEveryFormOfANumberAsOne) {
    EXPECT_EQ(canonical_decimal(GetParam().text), GetParam().canonical);
    std::string scratch;
    const auto view = canonical_view(GetParam().text, scratch);
    // The view is copied into an optional string, so that a refusal compares as nullopt and a
    // value by its characters.
    EXPECT_EQ(view ? std::optional<std::string>(*view) : std::nullopt, GetParam().canonical);
}

// An exponent is written out by moving the point: "1.25e1" moves it one place right to give 12.5,
// "1.5e-05" five places left to give 0.000015. Leading and trailing zeros go, and so does the sign
// of a zero. Digits beyond 64 bits must all survive, so the value cannot pass through a machine
// number.
INSTANTIATE_TEST_SUITE_P(
    Texts, CanonicalDecimal,
    ::testing::ValuesIn(std::vector<DecimalCase>{
        {"WholeNumber", "42", "42"},
        {"LeadingZeros", "0042", "42"},
        {"Zero", "0", "0"},
        {"NegativeZero", "-0", "0"},
        {"PostgresScale", "12.50", "12.5"},
        {"ZeroFraction", "12.000", "12"},
        {"Negative", "-7.250", "-7.25"},
        {"PlusSign", "+3", "3"},
        {"FractionOnly", ".5", "0.5"},
        {"PointOnly", "5.", "5"},
        {"Exponent", "1.25e1", "12.5"},
        {"LargeExponent", "1e+20", "100000000000000000000"},
        {"SmallExponent", "1.5e-05", "0.000015"},
        {"BeyondSixtyFourBits", "123456789012345678901234567890", "123456789012345678901234567890"},
        {"Infinity", "Infinity", "Infinity"},
        {"NegativeInfinity", "-Infinity", "-Infinity"},
        {"NotANumber", "NaN", "NaN"},
        {"Text", "12 km", std::nullopt},
        {"Empty", "", std::nullopt},
        {"SignAlone", "-", std::nullopt},
        {"ExponentAlone", "1e", std::nullopt},
        {"AbsurdExponent", "1e99999", std::nullopt},
        {"Blank", " 12", std::nullopt},
    }),
    [](const ::testing::TestParamInfo<DecimalCase>& named) { return named.param.name; });

TEST(ShortestDecimal, GivesEveryDoubleBackExactly) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 10000; ++i) {
        // The divisor runs from 1 to 97, which yields quotients with long binary fractions as well
        // as the plain drawn values.
        const double value = any(random) / (1 + static_cast<double>(i % 97));
        const std::string text = shortest_decimal(value);
        EXPECT_EQ(std::stod(text), value) << text;
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        // The shortest form must already be canonical, or a double and its own text would be
        // encoded differently.
        EXPECT_EQ(canonical_decimal(text), text);
    }
    // The sum is not the double nearest to 0.3, so it needs all 17 digits to read back exactly.
    EXPECT_EQ(shortest_decimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(shortest_decimal(12.0), "12");
    EXPECT_EQ(shortest_decimal(-0.0), "0");
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(shortest_decimal(std::nan("")), "NaN");
}

TEST(CompareDecimals, OrdersAsNumbersNotAsTexts) {
    // Strictly ascending, with NaN placed last, after Infinity. As texts "10" would come before
    // "2", and "-100" before "-9.5" only by chance.
    const std::vector<std::string> ordered = {"-Infinity", "-100", "-9.5",     "-9", "-0.25", "0",
                                              "0.001",     "0.1",  "0.15",     "2",  "9",     "10",
                                              "10.5",      "100",  "Infinity", "NaN"};
    // All 256 pairs are compared, in both directions and each value with itself, so a comparison
    // that is not symmetric fails too.
    for (std::size_t a = 0; a < ordered.size(); ++a)
        for (std::size_t b = 0; b < ordered.size(); ++b) {
            const int compared = compare_decimals(ordered[a], ordered[b]);
            EXPECT_EQ(compared < 0, a < b) << ordered[a] << " against " << ordered[b];
            EXPECT_EQ(compared == 0, a == b) << ordered[a] << " against " << ordered[b];
        }
}

TEST(RowEncoding, TellsANullFromAnEmptyTextAndANumberFromItsText) {
    // Each call starts from a fresh encoding, so two results differ only by what was added.
    const auto encoded = [](auto&& add) {
        RowEncoding row;
        add(row);
        return row.row();
    };
    EXPECT_NE(encoded([](RowEncoding& r) { r.null(); }),
              encoded([](RowEncoding& r) { r.text(""); }));
    EXPECT_NE(encoded([](RowEncoding& r) { r.stored_text("12", FieldKind::Text); }),
              encoded([](RowEncoding& r) { r.stored_text("12", FieldKind::Number); }));
    // Two values never run into one.
    EXPECT_NE(encoded([](RowEncoding& r) {
                  // Both rows hold the letters abc in two values. Only an encoding that marks
                  // where a value ends keeps them apart.
                  r.text("ab");
                  r.text("c");
              }),
              encoded([](RowEncoding& r) {
                  r.text("a");
                  r.text("bc");
              }));
    // Each engine's form of one stored number.
    EXPECT_EQ(
        encoded([](RowEncoding& r) { r.stored_value(QVariant(qlonglong(12)), FieldKind::Number); }),
        encoded([](RowEncoding& r) { r.stored_text("12.00", FieldKind::Number); }));
    EXPECT_EQ(encoded([](RowEncoding& r) { r.stored_value(QVariant(0.5), FieldKind::Real); }),
              encoded([](RowEncoding& r) {
                  r.stored_value(QVariant(QStringLiteral("0.50")), FieldKind::Real);
              }));
    // Bytes by their digest, a text beyond Latin-1 refused.
    RowEncoding bytes;
    // The length is given because the first byte is NUL, at which a plain C string would end.
    EXPECT_TRUE(bytes.stored_value(QVariant(QByteArray("\x00\xff", 2)), FieldKind::Bytes));
    // A digest of 32 bytes and one byte more, although the value itself has only two bytes.
    EXPECT_EQ(bytes.row().size(), 33u);
    RowEncoding beyond;
    // The sharp s lies within Latin-1; the euro sign does not, and it alone causes the refusal.
    EXPECT_FALSE(
        beyond.stored_value(QVariant(QStringLiteral("Stra\u00dfe \u20ac")), FieldKind::Text));
    // A refused value leaves nothing half written in the row.
    EXPECT_TRUE(beyond.row().empty());
}

// Rows as the vehicle rows come: (offset, encoded row).
using Rows = std::vector<std::pair<std::optional<std::string>, std::string>>;

TablePart part_of(const Rows& rows, TableRows::Order order, bool* in_order = nullptr) {
    TableRows table(order);
    for (const auto& [offset, row] : rows)
        table.add(row, offset ? std::optional<std::string_view>(*offset) : std::nullopt);
    if (in_order != nullptr) *in_order = table.in_order();
    return table.finish();
}

TEST(TableRows, GivesOnePartForEveryOrderOfTheRowsOfOneOffsetAndTellsRowsOutOfOrder) {
    // Three rows share offset 2 and two have none. The shuffled copy moves rows only within these
    // groups, which is all the freedom that ByOffset allows.
    const Rows stored = {{"1", "a"},  {"2", "b"},          {"2", "c"},         {"2", "d"},
                         {"10", "e"}, {std::nullopt, "f"}, {std::nullopt, "g"}};
    Rows shuffled = {{"1", "a"},  {"2", "d"},          {"2", "b"},         {"2", "c"},
                     {"10", "e"}, {std::nullopt, "g"}, {std::nullopt, "f"}};
    bool in_order = false;
    const TablePart part = part_of(stored, TableRows::Order::ByOffset, &in_order);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(part.rows, stored.size());
    EXPECT_EQ(part_of(shuffled, TableRows::Order::ByOffset, &in_order), part);
    EXPECT_TRUE(in_order);
    // "10" after "2": ordered as numbers; a null offset last.
    const Rows out_of_order = {{"1", "a"}, {"10", "e"}, {"2", "b"}};
    part_of(out_of_order, TableRows::Order::ByOffset, &in_order);
    EXPECT_FALSE(in_order);
    const Rows null_first = {{std::nullopt, "f"}, {"1", "a"}};
    part_of(null_first, TableRows::Order::ByOffset, &in_order);
    EXPECT_FALSE(in_order);

    // Every other table: any order at all.
    std::reverse(shuffled.begin(), shuffled.end());
    // Reversed, the null offsets come first and 10 before 2, which ByOffset would report as out of
    // order.
    EXPECT_EQ(part_of(shuffled, TableRows::Order::ByEncoding),
              part_of(stored, TableRows::Order::ByEncoding));
    // One row more, or one row other, is another part.
    Rows more = stored;
    // The added row repeats one already there, so a duplicate must count.
    more.emplace_back("10", "e");
    EXPECT_NE(part_of(more, TableRows::Order::ByOffset), part);
    Rows other = stored;
    // The row count stays at seven here, so only the hash can tell the two parts apart.
    other[2].second = "x";
    EXPECT_NE(part_of(other, TableRows::Order::ByOffset), part);
}

TEST(SurveyDigest, NamesEveryTableAndItsCount) {
    SurveyParts parts;
    // The parts all start out alike, so the count changed below is the one difference between the
    // two digests.
    for (TablePart& part : parts) part.hash = QByteArray(32, '\0');
    const std::string digest = survey_digest(parts);
    EXPECT_EQ(digest.size(), 64u);
    SurveyParts counted = parts;
    counted[vehicle_table].rows = 1;
    EXPECT_NE(survey_digest(counted), digest);
    // The text form reads back to the same hash, and a text that is no digest gives an empty one.
    EXPECT_EQ(hash_text(hash_of_text(digest)), digest);
    EXPECT_TRUE(hash_of_text("not a digest").isEmpty());
}

}  // namespace
}  // namespace quarvo

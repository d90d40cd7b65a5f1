// The import's writer of vehicle rows, on real databases and on each of its paths (the engine's
// own, where this build can use it, and Qt's statements): groups, the last short group, nulls, a
// refusal of the engine, and the same stored rows whichever path wrote them.

#include "database/vehicle_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine_handles.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

struct PathCase {
    const char* name;
    RowPath path;
};
const PathCase paths[] = {{"the engine's own way", RowPath::Fastest},
                          {"Qt's statements", RowPath::Statements}};

class VehicleRows : public EngineTest {
  protected:
    // Each path starts from an empty table.
    void start(const PathCase& path) {
        SCOPED_TRACE(path.name);
        db().execute("DELETE FROM \"Veh_Data\"");
    }
};

VehicleRow row_of(const std::string& offset, std::optional<std::string_view> speed) {
    return {"B", offset, "+", speed, "08:30 AM", "06/09/01"};
}

TEST_P(VehicleRows, GroupsGoInOrderAndTheLastShortGroupAtFinish) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    for (const PathCase& path : paths) {
        SCOPED_TRACE(path.name);
        start(path);
        {
            VehicleRowWriter rows(connection, 3, path.path);
            for (int offset = 1; offset <= 8; ++offset) {
                const std::string text = std::to_string(offset);
                const std::string speed = std::to_string(20 + offset);
                // A vehicle without a measured speed stores a null in its group.
                ASSERT_TRUE(
                    rows.add(row_of(text, offset == 5 ? std::nullopt
                                                      : std::optional<std::string_view>(speed)))
                        .ok());
            }
            EXPECT_EQ(db.count("Veh_Data"), 6) << "two full groups of three";
            EXPECT_EQ(rows.written(), 6u);
            ASSERT_TRUE(rows.finish().ok());
            EXPECT_EQ(rows.written(), 8u);
            ASSERT_TRUE(rows.finish().ok()) << "a second finish has nothing to write";
        }
        auto stored = db.rows(
            "SELECT \"Offset\", \"Speed\", \"Time\" FROM \"Veh_Data\" ORDER BY "
            "\"Offset\"");
        ASSERT_EQ(stored.size(), 8u);
        EXPECT_EQ(stored[0], (TestDatabase::Row{"1", "21", "08:30 AM"}));
        EXPECT_EQ(stored[4], (TestDatabase::Row{"5", std::nullopt, "08:30 AM"}));
        EXPECT_EQ(stored[7], (TestDatabase::Row{"8", "28", "08:30 AM"}));

        {
            VehicleRowWriter rows(connection, 3, path.path);
            ASSERT_TRUE(rows.add(row_of("9", "40")).ok());
        }
        EXPECT_EQ(db.count("Veh_Data"), 8) << "a row added and not finished is never written";
    }
}

TEST_P(VehicleRows, AGroupTheEngineRefusesFailsTheAddThatCompletesIt) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    for (const PathCase& path : paths) {
        SCOPED_TRACE(path.name);
        start(path);
        VehicleRowWriter rows(connection, 2, path.path);
        ASSERT_TRUE(rows.add(row_of("1", "not a number")).ok()) << "held, not yet sent";
        auto refused = rows.add(row_of("2", "40"));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().problem, DatabaseProblem::Refused) << refused.error().message();
        EXPECT_EQ(rows.written(), 0u);
        EXPECT_EQ(db.count("Veh_Data"), 0);
    }
}

// Rows go to SQLite many at a statement where a group holds as many: every row is stored, in the
// order added, whatever the group's size, and a row the engine refuses among many is told.
TEST_P(VehicleRows, ManyRowsAStatementAreStoredInTheirOrder) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    for (const PathCase& path : paths) {
        for (int count : {99, 100, 101, 250, 1000}) {
            SCOPED_TRACE(std::string(path.name) + ", " + std::to_string(count) + " rows");
            start(path);
            VehicleRowWriter rows(connection, 0, path.path);
            for (int offset = 1; offset <= count; ++offset) {
                const std::string speed = std::to_string(offset % 90);
                ASSERT_TRUE(rows.add(row_of(std::to_string(offset), speed)).ok());
            }
            ASSERT_TRUE(rows.finish().ok());
            auto stored = db.rows("SELECT \"Offset\", \"Speed\" FROM \"Veh_Data\" ORDER BY " +
                                  connection.row_key());
            ASSERT_EQ(stored.size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(stored[static_cast<std::size_t>(i)],
                          (TestDatabase::Row{std::to_string(i + 1), std::to_string((i + 1) % 90)}));
        }
        SCOPED_TRACE(std::string(path.name) + ", a refusal among 250 rows");
        start(path);
        ASSERT_TRUE(connection.begin().ok());
        {
            VehicleRowWriter rows(connection, 0, path.path);
            for (int offset = 1; offset <= 250; ++offset)
                ASSERT_TRUE(
                    rows.add(row_of(std::to_string(offset), offset == 150 ? "x" : "40")).ok());
            auto refused = rows.finish();
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().problem, DatabaseProblem::Refused)
                << refused.error().message();
        }
        connection.rollback();
    }
}

TEST_P(VehicleRows, EveryPathStoresTheSameRows) {
    using namespace std::string_literals;
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    // Texts with every character that a path could treat apart: Latin-1 letters, the separators
    // and escapes of COPY, quotes; numbers as the import gives them, whole, decimal, with leading
    // zeros, at the edge of 64 bits; and nulls.
    std::string latin1;
    for (int c = 0x80; c < 0x100; ++c) latin1 += static_cast<char>(c);
    const std::vector<std::vector<std::optional<std::string>>> given = {
        {"1", "+", "35", "08:30 AM", "06/09/01"},
        {"2", "\xe9", "27.5", "tab\there", "back\\slash"},
        {"3", "-", std::nullopt, "line\nend\r", "'quoted' \"too\""},
        {"4", latin1, "9223372036854775807", "\\N", ""},
        {"5", "+", "0", std::nullopt, "06/09/01"},
        {"000000000000000000000042", "?", "-3", "08:31 AM", "\\."},
    };
    for (const PathCase& path : paths) {
        SCOPED_TRACE(path.name);
        VehicleRowWriter rows(connection, 0, path.path);
        if (path.path == RowPath::Fastest) {
            EXPECT_EQ(rows.path(), drivers_share_engines() ? RowPath::Fastest : RowPath::Statements)
                << "the engine's own way is taken wherever it can be used";
        }
        const std::string batch = path.path == RowPath::Fastest ? "F" : "S";
        for (const auto& values : given) {
            VehicleRow row{batch};
            for (std::size_t i = 0; i < values.size(); ++i)
                if (values[i]) row[i + 1] = *values[i];
            ASSERT_TRUE(rows.add(row).ok());
        }
        ASSERT_TRUE(rows.finish().ok());
    }
    const QString kinds = GetParam() == Engine::SQLite
                              ? "typeof(\"Offset\"), typeof(\"Speed\")"
                              : "pg_typeof(\"Offset\")::text, pg_typeof(\"Speed\")::text";
    auto stored = [&](const char* batch) {
        return db.rows("SELECT \"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", \"Date\", " +
                       kinds + " FROM \"Veh_Data\" WHERE \"Batch_Number\" = '" + batch +
                       "' ORDER BY \"Offset\"");
    };
    const auto fastest = stored("F");
    ASSERT_EQ(fastest.size(), given.size());
    EXPECT_EQ(fastest, stored("S"));
    for (std::size_t r = 0; r < given.size(); ++r) {
        SCOPED_TRACE(r);
        // The numbers as the numeric columns read them; the texts byte for byte.
        const std::vector<std::optional<std::string>> expected_numbers[] = {
            {"1", "35"}, {"2", "27.5"}, {"3", std::nullopt}, {"4", "9223372036854775807"},
            {"5", "0"},  {"42", "-3"}};
        const auto& row = fastest[r];
        EXPECT_EQ(row[0], expected_numbers[r][0]);
        EXPECT_EQ(row[2], expected_numbers[r][1]);
        EXPECT_EQ(row[1], given[r][1]);
        EXPECT_EQ(row[3], given[r][3]);
        EXPECT_EQ(row[4], given[r][4]);
    }
}

QUARVO_ON_EACH_ENGINE(VehicleRows);

}  // namespace
}  // namespace quarvo

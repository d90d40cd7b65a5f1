// The import's writer of vehicle rows, on real databases: groups, the last short group, nulls, and
// a refusal of the engine.

#include "database/vehicle_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::TestDatabase;

class VehicleRows : public EngineTest {};

VehicleRow row_of(const std::string& offset, std::optional<std::string_view> speed) {
    return {"B", offset, "+", speed, "08:30 AM", "06/09/01"};
}

TEST_P(VehicleRows, GroupsGoInOrderAndTheLastShortGroupAtFinish) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    {
        VehicleRowWriter rows(connection, 3);
        for (int offset = 1; offset <= 8; ++offset) {
            const std::string text = std::to_string(offset);
            const std::string speed = std::to_string(20 + offset);
            // A vehicle without a measured speed stores a null in its group.
            ASSERT_TRUE(rows.add(row_of(text, offset == 5 ? std::nullopt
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
        VehicleRowWriter rows(connection, 3);
        ASSERT_TRUE(rows.add(row_of("9", "40")).ok());
    }
    EXPECT_EQ(db.count("Veh_Data"), 8) << "a row added and not finished is never written";
}

TEST_P(VehicleRows, AGroupTheEngineRefusesFailsTheAddThatCompletesIt) {
    TestDatabase& db = prepared();
    Connection connection = db.connect();
    VehicleRowWriter rows(connection, 2);
    ASSERT_TRUE(rows.add(row_of("1", "not a number")).ok()) << "held, not yet sent";
    auto refused = rows.add(row_of("2", "40"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().problem, DatabaseProblem::Refused) << refused.error().message();
    EXPECT_EQ(rows.written(), 0u);
    EXPECT_EQ(db.count("Veh_Data"), 0);
}

QUARVO_ON_EACH_ENGINE(VehicleRows);

}  // namespace
}  // namespace quarvo

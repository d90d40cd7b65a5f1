#pragma once

// Tests run between two databases of their own, one for each direction of a copy: from SQLite or
// PostgreSQL to SQLite or PostgreSQL. A direction with PostgreSQL fails without its server, unless
// PostgreSQL is left out.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/database/database_test_support.h"

namespace quarvo::testing_support {

struct Direction {
    const char* name;
    Engine from;
    Engine to;
};

class EnginePairTest : public ::testing::TestWithParam<Direction> {
  protected:
    void SetUp() override {
        if (GetParam().from == Engine::PostgreSQL || GetParam().to == Engine::PostgreSQL) {
            if (const std::string why = postgres_left_out(); !why.empty()) GTEST_SKIP() << why;
            if (const std::string why = postgres_unavailable(); !why.empty()) FAIL() << why;
        }
        source_ = std::make_unique<TestDatabase>(GetParam().from);
        target_ = std::make_unique<TestDatabase>(GetParam().to);
    }

    std::unique_ptr<TestDatabase> source_;
    std::unique_ptr<TestDatabase> target_;
};

struct DirectionName {
    std::string operator()(const ::testing::TestParamInfo<Direction>& named) const {
        return named.param.name;
    }
};

#define QUARVO_IN_EVERY_DIRECTION(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        Directions, suite,                                                                       \
        ::testing::Values(                                                                       \
            ::quarvo::testing_support::Direction{"SQLiteToPostgreSQL", ::quarvo::Engine::SQLite, \
                                                 ::quarvo::Engine::PostgreSQL},                  \
            ::quarvo::testing_support::Direction{                                                \
                "PostgreSQLToSQLite", ::quarvo::Engine::PostgreSQL, ::quarvo::Engine::SQLite},   \
            ::quarvo::testing_support::Direction{"SQLiteToSQLite", ::quarvo::Engine::SQLite,     \
                                                 ::quarvo::Engine::SQLite},                      \
            ::quarvo::testing_support::Direction{"PostgreSQLToPostgreSQL",                       \
                                                 ::quarvo::Engine::PostgreSQL,                   \
                                                 ::quarvo::Engine::PostgreSQL}),                 \
        ::quarvo::testing_support::DirectionName())

}  // namespace quarvo::testing_support

#pragma once

// Tables of cases read by name: in test names, and wherever GoogleTest prints a case.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quarvo::testing_support {

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry a `name`.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return std::string(instance.param.name);
    }
};

}  // namespace quarvo::testing_support

// Beside a case type with a `name`: GoogleTest prints the case as its name instead of its bytes.
#define QUARVO_PRINT_CASE_BY_NAME(Case)                                     \
    [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os) { \
        *os << c.name;                                                      \
    }

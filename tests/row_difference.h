#pragma once

// Whole-row comparisons that name only the fields that differ, one a line, so that a failing
// check of a 28-field summary row says which fields are wrong instead of printing both rows.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace quarvo::testing_support {

inline std::string shown_value(const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("null");
}

// Equal when both hold the same fields with the same values; a field missing on one side is a
// difference of its own.
inline testing::AssertionResult same_fields(
    const std::map<std::string, std::optional<std::string>>& actual,
    const std::map<std::string, std::optional<std::string>>& expected) {
    std::set<std::string> names;
    for (const auto& [name, value] : actual) names.insert(name);
    for (const auto& [name, value] : expected) names.insert(name);
    std::string differences;
    for (const std::string& name : names) {
        const auto found = actual.find(name);
        const auto wanted = expected.find(name);
        if (found == actual.end()) {
            differences += "\n  " + name + ": missing, expected " + shown_value(wanted->second);
        } else if (wanted == expected.end()) {
            differences += "\n  " + name + ": " + shown_value(found->second) + ", not expected";
        } else if (found->second != wanted->second) {
            differences += "\n  " + name + ": " + shown_value(found->second) + ", expected " +
                           shown_value(wanted->second);
        }
    }
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the rows differ in these fields:" << differences;
}

}  // namespace quarvo::testing_support

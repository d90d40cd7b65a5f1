#pragma once

// Writing JSON by hand, member by member in a fixed order, so that scripts find the keys where
// docs/engineer.md puts them. Keys and texts are Latin-1 and come out escaped UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dump/text_escapes.h"
#include "dump/values.h"
#include "report/rendering/figure_values.h"

namespace quarvo::json {

// Members of one object, written in order, keys and texts escaped.
class Object {
  public:
    Object& text(std::string_view key, std::string_view latin1) {
        return raw(key, json_string(latin1));
    }
    Object& number(std::string_view key, double value) { return raw(key, number_text(value)); }
    Object& decimal(std::string_view key, double value) { return raw(key, one_decimal(value)); }
    Object& count(std::string_view key, std::size_t value) {
        return raw(key, number_text(static_cast<double>(value)));
    }
    Object& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    Object& null(std::string_view key) { return raw(key, "null"); }
    Object& raw(std::string_view key, std::string_view json) {
        out_ += out_.empty() ? "{" : ", ";
        out_ += json_string(key) + ": ";
        out_ += json;
        return *this;
    }
    std::string str() const { return out_.empty() ? "{}" : out_ + "}"; }

  private:
    std::string out_;
};

inline std::string array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

}  // namespace quarvo::json

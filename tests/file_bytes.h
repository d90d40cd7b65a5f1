#pragma once

// A whole file as its bytes, for the tests that check what a program wrote; empty when the file
// cannot be read.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quarvo::testing_support {

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quarvo::testing_support

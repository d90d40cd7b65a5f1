#pragma once

// Where the tests find their fixtures, the programs they run and the folders they leave pictures
// in. CTest hands them over in the environment (quarvo_add_test in tests/CMakeLists.txt) instead
// of the build compiling them in, so that no object holds the folder of the tree and a build in
// another clone can take compiled objects from the compiler cache.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarvo::testing_support {

// The value of `variable`; a test program started without it, outside CTest, stops at once and
// says which one it lacks.
inline std::string test_path(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr, "%s is not set: run the tests through ctest\n", variable);
        std::exit(2);
    }
    return value;
}

}  // namespace quarvo::testing_support

// Saves a survey log as the window does, so that a test can watch the system calls of the save.
//   save_log_probe PATH TEXT

#include <cstdio>

#include "dump/survey_log.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    auto saved = quarvo::save_survey_log(argv[1], argv[2]);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().message().c_str());
        return 1;
    }
    return 0;
}

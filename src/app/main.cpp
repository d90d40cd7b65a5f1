#include <cstring>

#include "app/commands.h"

int main(int argc, char** argv) {
    // A headless command never needs a display, so it is chosen before any GUI object exists.
    if (argc >= 2 && std::strcmp(argv[1], "inspect") == 0) return quarvo::run_inspect(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0) return quarvo::run_import(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) return quarvo::run_report(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "delete") == 0) return quarvo::run_delete(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "summary") == 0) return quarvo::run_summary(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0) return quarvo::run_compare(argc, argv);
    return quarvo::run_window(argc, argv);
}

#pragma once

// The commands of the binary: the headless ones, each ending with its exit status, and the
// window, with the status of its event loop.

#include "app/exit_status.h"

namespace quarvo {

ExitStatus run_inspect(int argc, char** argv);
ExitStatus run_import(int argc, char** argv);
ExitStatus run_report(int argc, char** argv);
ExitStatus run_compare(int argc, char** argv);
ExitStatus run_export(int argc, char** argv);
ExitStatus run_delete(int argc, char** argv);
ExitStatus run_summary(int argc, char** argv);
ExitStatus run_dump(int argc, char** argv);
ExitStatus run_edit(int argc, char** argv);
ExitStatus run_history(int argc, char** argv);
ExitStatus run_copy(int argc, char** argv);
ExitStatus run_serve(int argc, char** argv);
int run_window(int argc, char** argv);

}  // namespace quarvo

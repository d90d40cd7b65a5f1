#pragma once

// The commands of the binary; each returns the process exit status.

namespace quarvo {

int run_inspect(int argc, char** argv);
int run_import(int argc, char** argv);
int run_report(int argc, char** argv);
int run_compare(int argc, char** argv);
int run_export(int argc, char** argv);
int run_history(int argc, char** argv);
int run_delete(int argc, char** argv);
int run_summary(int argc, char** argv);
int run_window(int argc, char** argv);

}  // namespace quarvo

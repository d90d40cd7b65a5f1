#pragma once

// How a headless command ends. Every command gives each status the same meaning, so that a script
// can tell a refusal, which is about the survey asked for, from a failure, which is about the
// machine or the command line.

#include <cstdio>

#include "app/console.h"
#include "base/result.h"

namespace quarvo {

enum class ExitStatus {
    // What was asked is done: written, stored, deleted, or nothing needed changing.
    Done = 0,
    // Refused: the batch is not stored, a check of the input or of the survey said no, or the
    // question was answered no.
    Refused = 1,
    // Failed: the database, a file, or a command line that is not the command's.
    Failed = 2,
};

constexpr int exit_code(ExitStatus status) {
    return static_cast<int>(status);
}

// A step of a command: its value, or, its reason told already, the status the command ends with.
template <class T>
using Step = Result<T, ExitStatus>;

// The reason on standard error (a Latin-1 std::string or a QString, as print takes it), and the
// status to end with.
template <class Text>
ExitStatus told(ExitStatus status, const Text& reason) {
    print(stderr, reason);
    return status;
}

// A read of stored surveys that did not succeed (a report's, a comparison's, a history's, an
// export's), its message told: a survey that is not stored is a refusal, any other problem, of
// the database or of a file, a failure. `failure` has a `problem`, NotStored among its values,
// and a `message`.
template <class Failure>
ExitStatus told_failure(const Failure& failure) {
    using Problem = decltype(failure.problem);
    return told(failure.problem == Problem::NotStored ? ExitStatus::Refused : ExitStatus::Failed,
                failure.message);
}

}  // namespace quarvo

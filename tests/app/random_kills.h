#pragma once

// Processes of the quarvo binary started side by side, each killed (SIGKILL) at a moment of its
// own drawn at random, for the tests of what a kill at any point leaves behind. The moments come
// from QUARVO_KILL_SEED when it is set, so that a run that failed can be run again alike; the
// tests name the seed they drew in their output.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_paths.h"

namespace quarvo::testing_support {

inline unsigned kill_seed() {
    const char* given = std::getenv("QUARVO_KILL_SEED");
    return given != nullptr ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
}

// Each of `runs` started at once, and each killed within `within_ms` of the start, at a moment
// that `random` draws; the processes, killed or finished first.
inline std::vector<std::unique_ptr<QProcess>> start_and_kill(const std::vector<QStringList>& runs,
                                                             std::mt19937& random,
                                                             qint64 within_ms) {
    std::uniform_int_distribution<qint64> delay(0, within_ms);
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<std::pair<qint64, std::size_t>> kills;
    QElapsedTimer since_start;
    since_start.start();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QString::fromStdString(test_path("QUARVO_BINARY")), runs[i]);
        kills.emplace_back(delay(random), i);
    }
    std::sort(kills.begin(), kills.end());
    for (const auto& [at, i] : kills) {
        QThread::msleep(
            static_cast<unsigned long>(std::max<qint64>(0, at - since_start.elapsed())));
        processes[i]->kill();
    }
    return processes;
}

}  // namespace quarvo::testing_support

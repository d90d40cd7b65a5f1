#pragma once

// The threads that work reports out yield to those that answer the list and the short pages:
// a report of a million vehicles takes a second of a core, a list a few milliseconds, and under
// a crowd the list must not wait behind the reports. On Linux a thread of the report pool takes
// a lower scheduling priority (a higher nice value) the first time it runs a report; elsewhere
// nothing changes.

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quarvo::web {

inline constexpr int report_niceness = 10;

inline void yield_to_short_pages() {
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), report_niceness);
#endif
}

}  // namespace quarvo::web

#include "core/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool LowerCurrentThreadPriority() {
  // On Linux a nice value belongs to a thread when addressed by its thread id.
  // Nice 19 rather than SCHED_IDLE: a worker holding a queue lock still gets a
  // small share on a busy machine, so the user-interface thread never waits
  // behind a starved worker for long.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, tid, 19) == 0;
}

#pragma once
// Starting another program with an argument vector. No shell ever sees the
// arguments, so nothing in them (blanks, quotes, ";", "$(...)") has a meaning.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TProcessStartOptions {
  // Not waited for: a helper thread reaps the child, so no zombie stays behind.
  // Otherwise the caller gets the pid and must call WaitProcess.
  bool detached = true;
  // A program name without "/" is looked up in PATH.
  bool searchPath = true;
  // A detached child's exit code (as WaitProcess gives it), called on the
  // reaping thread: whoever shows it hands it to its own thread.
  std::function<void(int exitCode)> onExit = {};
};

struct TProcessStartResult {
  // Empty on success, else the system's error text.
  std::string error;
  // The child of a start that is not detached; -1 otherwise.
  pid_t pid = -1;
  bool Ok() const { return error.empty(); }
};

// argv[0] is the program. The child gets stdin from /dev/null, inherits stdout
// and stderr, no other descriptor (whether or not it was opened with O_CLOEXEC),
// default signal handling and an empty signal mask; a detached child gets its
// own session so it outlives us.
TProcessStartResult StartProcess(const std::vector<std::string>& argv, const TProcessStartOptions& options = {});

// Waits for a child started with detached = false. Returns its exit code, 128 +
// the signal when a signal ended it, or -1 when it cannot be waited for.
int WaitProcess(pid_t pid);

#include "process/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace {
std::string ErrorText(int err) {
  char buf[256];
  // The GNU strerror_r may return a static text instead of filling buf.
  return std::string(strerror_r(err, buf, sizeof buf));
}

// Frees the spawn attributes whatever way the start ends.
struct TSpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  bool actionsInit = false, attrInit = false;
  ~TSpawnSetup() {
    if (actionsInit) posix_spawn_file_actions_destroy(&actions);
    if (attrInit) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

TProcessStartResult StartProcess(const std::vector<std::string>& argv, const TProcessStartOptions& options) {
  TProcessStartResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = ErrorText(ENOENT);
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) {
      result.error = ErrorText(EINVAL);
      return result;
    }
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  TSpawnSetup s;
  int rc = posix_spawn_file_actions_init(&s.actions);
  if (rc == 0) {
    s.actionsInit = true;
    rc = posix_spawnattr_init(&s.attr);
    s.attrInit = rc == 0;
  }
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  // Descriptors opened elsewhere without O_CLOEXEC must not leak into the child.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.detached) flags |= POSIX_SPAWN_SETSID;
  if (rc == 0) rc = posix_spawnattr_setsigmask(&s.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&s.attr, &defaults);
  if (rc == 0) rc = posix_spawnattr_setflags(&s.attr, flags);
  pid_t pid = -1;
  if (rc == 0) {
    rc = options.searchPath ? posix_spawnp(&pid, args[0], &s.actions, &s.attr, args.data(), environ)
                            : posix_spawn(&pid, args[0], &s.actions, &s.attr, args.data(), environ);
  }
  if (rc != 0) {
    result.error = ErrorText(rc);
    return result;
  }
  if (!options.detached) {
    result.pid = pid;
    return result;
  }
  try {
    // WaitProcess fails quietly with ECHILD when SIGCHLD is ignored (the kernel
    // reaps) or someone else reaped the child.
    std::thread([pid, onExit = options.onExit] {
      const int code = WaitProcess(pid);
      if (onExit) onExit(code);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until we end; it still runs.
  }
  return result;
}

int WaitProcess(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

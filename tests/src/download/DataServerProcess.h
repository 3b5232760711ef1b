#pragma once
// The real quovix-dataserver for the download tests: demo data generated into
// a temporary folder, served on 127.0.0.1 with a free port and an access log,
// and a program folder with the Quovix.dat that points at it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "support/TestHelpers.h"

extern char** environ;

// Starts `args` (a bare name looked up in PATH), its stdout on `outFd` when given.
inline pid_t SpawnProgram(const std::vector<std::string>& args, int outFd = -1) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, STDOUT_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

inline int RunToEnd(const std::vector<std::string>& args) {
  const pid_t pid = SpawnProgram(args);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GET requests per decoded path in a data server's access log, only paths
// starting with `prefix`; with `faulted` only those a fault rule answered.
inline std::map<std::string, int> AccessLogGets(const std::string& file, const std::string& prefix = {},
                                                bool faulted = false) {
  std::map<std::string, int> n;
  std::string text;
  if (!TryReadWholeFile(file, text)) return n;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t get = line.find("\"GET "), end = line.rfind(" HTTP/");
    if (get == std::string::npos || end == std::string::npos || end < get + 5) continue;
    const std::string path = line.substr(get + 5, end - get - 5);
    if (path.rfind(prefix, 0) != 0) continue;
    if (!faulted || line.find(" fault=") != std::string::npos) ++n[path];
  }
  return n;
}

// Runs the serve command `args`, reads the port it listens on and writes the
// service configuration of `program` for that address (`base`). `out` keeps
// the server's output open; the caller stops `pid` and closes `out`.
inline bool ServeFor(const std::vector<std::string>& args, const std::string& program, pid_t& pid, FILE*& out,
                     std::string& base) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid = SpawnProgram(args, fds[1]);
  close(fds[1]);
  out = fdopen(fds[0], "r");
  char line[256] = {};
  int port = 0;
  if (pid < 0 || !fgets(line, sizeof line, out) || std::sscanf(line, "Lausche auf http://127.0.0.1:%d/", &port) != 1)
    return false;
  base = "http://127.0.0.1:" + std::to_string(port) + "/";
  return RunToEnd({QUOVIX_DATASERVER_EXE, "service-config", "--program", program, "--base-url", base}) == 0;
}

class TDataServerProcess {
 public:
  static constexpr const char* kExe = QUOVIX_DATASERVER_EXE;

  // Generates `channels` channels for 10.03.2025 and the day after.
  explicit TDataServerProcess(int channels = 6) {
    if (!MakeTestFolder("quovix-dl-e2e-", root)) return;
    data = (root / "daten").string();
    app = (root / "app").string();
    std::filesystem::create_directories(app);
    generated = RunToEnd({kExe, "generate", "--out", data, "--channels", std::to_string(channels), "--days-before",
                          "0", "--days-after", "1", "--seed", "7", "--today", "10.03.2025"}) == 0;
  }
  ~TDataServerProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Serves with the given fault rules; writes Quovix.dat for the address.
  bool Start(const std::vector<std::string>& faults = {}) {
    std::vector<std::string> args{kExe, "serve", "--root", data, "--port", "0", "--access-log", AccessLogFile()};
    for (const auto& f : faults) {
      args.push_back("--fault");
      args.push_back(f);
    }
    return ServeFor(args, app + "/Quovix", pid, out, base);
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (out) fclose(out);
    out = nullptr;
  }

  std::string AccessLogFile() const { return (root / "access.log").string(); }
  // GET requests per decoded path.
  std::map<std::string, int> Gets() const { return AccessLogGets(AccessLogFile()); }
  // Channel IDs that have a file on the server for the day ("DD.MM.YYYY").
  std::vector<std::string> ChannelsOn(const std::string& day) const {
    std::vector<std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator(data + "/programme")) {
      const std::string name = e.path().filename().string();
      if (name.rfind(day + ".", 0) == 0 && name.size() > day.size() + 5)
        ids.push_back(name.substr(day.size() + 1, name.size() - day.size() - 5));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::filesystem::path root;
  std::string data, app, base;
  bool generated = false;
  pid_t pid = -1;
  FILE* out = nullptr;
};

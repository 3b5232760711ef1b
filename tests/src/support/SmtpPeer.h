#pragma once
// The SMTP peer of the mail tests: SmtpPeer.py (Debian's aiosmtpd) on
// 127.0.0.1, started and ended by the test, each received mail a file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/E2eProcess.h"

class TSmtpPeer {
 public:
  // Starts the peer storing mails in `folder`; extra arguments as the script takes them.
  bool Start(const std::filesystem::path& folder, const std::vector<std::string>& extra = {}) {
    folder_ = folder;
    std::filesystem::create_directories(folder);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(QUOVIX_SOURCE_DIR) + "/tests/src/support/SmtpPeer.py",
                                     folder.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    pid_ = Spawn(argv, fds[1]);
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[64] = {};
    const bool ok = pid_ > 0 && std::fgets(line, sizeof line, out) && std::sscanf(line, "port %d", &port_) == 1;
    std::fclose(out);
    return ok;
  }
  ~TSmtpPeer() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    WaitExit(pid_);
    pid_ = -1;
  }
  static bool Available() { return std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") == 0; }
  int Port() const { return port_; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  // The received mails in order, as files "mailNNN.eml".
  std::vector<std::filesystem::path> Mails() const {
    std::vector<std::filesystem::path> out;
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "mail%03d.eml", i);
      if (!std::filesystem::exists(folder_ / name)) break;
      out.push_back(folder_ / name);
    }
    return out;
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Python's mail parser on a received mail (ParseMail.py): header names,
// sender name, sender address, recipients, subject, then the body.
inline std::string ParsedMail(const std::filesystem::path& file) {
  return Sh("/usr/bin/python3 " + std::string(QUOVIX_SOURCE_DIR) + "/tests/src/support/ParseMail.py '" +
            file.string() + "'");
}

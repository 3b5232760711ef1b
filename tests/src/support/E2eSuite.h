#pragma once
// Fixture base of the end-to-end tests: one private X server per suite, and a
// test folder holding its own copy of the program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/E2eProcess.h"
#include "support/TestHelpers.h"

class TE2eTest : public ::testing::Test {
 protected:
  // Starts the suite's X server when Xvfb and `tools` are installed; without
  // them `ready` stays false and every test skips.
  static void StartDisplay(const std::string& tools, const std::string& screen) {
    if (std::system(("command -v Xvfb " + tools + " >/dev/null 2>&1").c_str()) != 0) return;
    xvfb = StartXvfb(screen);
    ready = xvfb > 0;
  }
  static void TearDownTestSuite() {
    if (xvfb > 0) {
      ::kill(xvfb, SIGTERM);
      WaitExit(xvfb);
    }
    xvfb = -1;
    ready = false;
  }

  // Makes `dir` with the program copied into `dir/sub` (its settings and log
  // files live beside it) and a private runtime folder, so instances of tests
  // running side by side never meet.
  static bool MakeProgramFolder(const std::string& prefix, const std::string& program, const std::string& sub,
                                std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    if (!MakeTestFolder(prefix, dir)) return false;
    std::error_code ec;
    fs::create_directories(dir / sub, ec);
    fs::create_directories(dir / "rt", ec);
    fs::permissions(dir / "rt", fs::perms::owner_all, ec);
    if (!fs::copy_file(program, dir / sub / "Quovix", ec)) return false;
    ::setenv("XDG_RUNTIME_DIR", (dir / "rt").c_str(), 1);
    return true;
  }

  // Ends what a test left running (the program hard, the data server
  // politely) and removes the test folder.
  void TearDown() override {
    for (pid_t p : running) {
      ::kill(p, SIGKILL);
      WaitExit(p);
    }
    if (server > 0) {
      ::kill(server, SIGTERM);
      WaitExit(server);
    }
    if (out) fclose(out);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  std::vector<pid_t> running;  // program instances still to end
  pid_t server = -1;           // the data server, when one was started
  FILE* out = nullptr;         // its output
  static inline pid_t xvfb = -1;
  static inline bool ready = false;
};

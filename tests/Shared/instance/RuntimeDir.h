#pragma once
// Each test gets its own XDG_RUNTIME_DIR, so the named objects of one test are
// not seen by another or by a running program.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "support/TestHelpers.h"

class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("qvx_rt_", runtime));
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved = old;
    hadOld = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld)
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
  }
  std::filesystem::path Folder() const { return runtime / "quovix"; }

  std::filesystem::path runtime;
  std::string saved;
  bool hadOld = false;
};

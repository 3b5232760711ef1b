#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "FileUtils.h"

// A fresh folder that plays the program folder; "Quovix.ini" lives in it.
class SettingsTestDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quovix_ini_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    savedProgram = ProgramFilePath();
    SetProgramFilePath(dir + "Quovix");
    ini = dir + "Quovix.ini";
  }
  void TearDown() override {
    SetProgramFilePath(savedProgram);
    std::filesystem::remove_all(dir);
  }
  std::string File() const { return FileExists(ini) ? ReadWholeFile(ini) : std::string("<missing>"); }
  void Put(const std::string& bytes) const { WriteFileAtomic(ini, bytes); }

  std::string dir, ini, savedProgram;
};

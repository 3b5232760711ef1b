/*
 * Gives each test a fresh folder that plays the program folder, with the ini path inside it. The
 * program file path is saved and restored, so later tests see their own path again. The File and
 * Put helpers read and write that ini file.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "support/TestHelpers.h"

// A fresh folder that plays the program folder; "Quovix.ini" lives in it.
class SettingsTestDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path folder;
    ASSERT_TRUE(MakeTestFolder("quovix_ini_", folder));
    dir = folder.string() + "/";
    savedProgram = ProgramFilePath();
    SetProgramFilePath(dir + "Quovix");
    ini = dir + "Quovix.ini";
  }
  void TearDown() override {
    SetProgramFilePath(savedProgram);
    std::filesystem::remove_all(dir);
  }
  // "<missing>" makes a file that was never created show up plainly in comparisons.
  std::string File() const { return FileExists(ini) ? ReadWholeFile(ini) : std::string("<missing>"); }
  void Put(const std::string& bytes) const { WriteFileAtomic(ini, bytes); }

  std::string dir, ini, savedProgram;
};

// The printed page in a real browser: headless Chromium turns the page of seven
// channels at three per page into a PNG and a PDF. The PDF must have one printed
// page per page table (the "p" rule breaks after each but the last).
// QUOVIX_PRINT_SCREENSHOTS=<folder> keeps both files for a person to look at.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "core/FileUtils.h"
#include "printing/PrintTestData.h"

extern char** environ;

namespace {

std::string FindChromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (FileExists(p)) return p;
  return {};
}

int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrintRender, ChromiumRendersTablesAndBreaksPages) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps)";
  TPrintTestFolder folder;
  TRecordingProgress progress;
  auto days = PrintTestDay(7);
  days->Day(0)->Items(0)->SetDisplayName("Erstes <Programm> & Ä Ł");
  TPrintJob job{days, PrintTestTree(ChannelIDs(7)), TestDay(), 3, kAllRows};
  const auto result = PrintRun(progress, job, folder.Environment(), nullptr);
  ASSERT_EQ(result.Pages, 3);

  const char* keep = std::getenv("QUOVIX_PRINT_SCREENSHOTS");
  const std::string out = keep ? std::string(keep) + "/" : folder.Folder();
  const std::string png = out + "print-page.png", pdf = out + "print-page.pdf";
  const std::vector<std::string> common = {"timeout", "120", chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                           "--user-data-dir=" + folder.Folder() + "profile",
                                           "--no-pdf-header-footer", "--hide-scrollbars"};
  auto withArgs = [&](std::vector<std::string> extra) {
    auto all = common;
    all.insert(all.end(), extra.begin(), extra.end());
    all.push_back("file://" + result.PagePath);
    return all;
  };
  ASSERT_EQ(RunProgram(withArgs({"--window-size=1024,1400", "--screenshot=" + png})), 0);
  ASSERT_EQ(RunProgram(withArgs({"--print-to-pdf=" + pdf})), 0);
  ASSERT_GT(FileSize(png), 1000);
  const std::string bytes = ReadWholeFile(pdf);
  ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
  const std::regex pageObject("/Type\\s*/Page[^s]");
  const auto pages = std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), pageObject), std::sregex_iterator());
  EXPECT_EQ(pages, 3);
}

}  // namespace

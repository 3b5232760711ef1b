/*
 * Tests the command-line helpers: switch detection, log mode and outputs chosen from switches, the
 * stored process arguments, quote-aware word splitting, and TCmdParams pairing switches with
 * values. Each table-driven test runs a case list and tags a failure with its input. The helpers
 * called without an argument list read the stored process arguments. SetProcessArguments drops the
 * program path, and after a reset the test binary's own arguments are used instead.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/StrUtils.h"
#include "logging/CmdParams.h"

using TWords = std::vector<std::string>;

TEST(IsSwitchSet, DashOrSlashAnyCase) {
  // "-" strips to an empty name, which is why "" counts as set. "--x" loses one character and so
  // matches "-x" but not "x". "-log=1" matches only the whole "log=1", and "deb" matches nothing
  // because names must match in full.
  const TWords args = {"-Debug", "/LOGALL", "--x", "-", "multistart", "-log=1"};
  const struct {
    const char* name;
    bool set;
  } cases[] = {{"debug", true},  {"DEBUG", true},      {"logall", true}, {"log", false},
               {"x", false},     {"-x", true},         {"", true},       {"multistart", false},
               {"deb", false},   {"log=1", true}};
  for (const auto& c : cases) EXPECT_EQ(IsSwitchSet(c.name, args), c.set) << c.name;
}

// -nolog beats every other switch, -logwarnings beats -log and -logall, and those two give lmAll.
// Without any of them the default passes through.
TEST(LogSwitches, ModeFromSwitches) {
  const struct {
    TLogMode def;
    TWords args;
    TLogMode mode;
  } cases[] = {
      {lmNone, {}, lmNone},
      {lmAll, {}, lmAll},
      {lmNone, {"-log"}, lmAll},
      {lmNone, {"/LogAll"}, lmAll},
      {lmAll, {"-logwarnings"}, lmWarnings},
      {lmNone, {"-logwarnings", "-logall"}, lmWarnings},  // warnings win over log/logall
      {lmAll, {"-nolog"}, lmNone},
      {lmNone, {"-logall", "-nolog"}, lmNone},
      {lmAll, {"-nolog", "-logwarnings", "-log"}, lmNone},
  };
  for (const auto& c : cases) EXPECT_EQ(LogModeFromSwitches(c.def, c.args), c.mode) << JoinStrings(c.args, " ");
}

// Output switches only add to the default and are matched in any case. The three switches together
// give 7.
TEST(LogSwitches, OutputsFromSwitches) {
  const struct {
    TLogOutputs def;
    TWords args;
    TLogOutputs outputs;
  } cases[] = {
      {loFile, {}, loFile},
      {loList, {"-logtofile"}, loList | loFile},
      {0, {"-logtodebugoutput"}, loDebugOutput},
      {loFile, {"/LOGTOLIST", "-logtofile"}, loFile | loList},
      {0, {"-logtodebugoutput", "-logtofile", "-logtolist"}, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogOutputsFromSwitches(c.def, c.args), c.outputs) << JoinStrings(c.args, " ");
}

// Helpers without an argument list read the stored words, so "DEBUG" is found and -logall yields
// lmAll. An empty TCmdParams text also falls back to them, which puts "logall" at index 1.
TEST(ProcessArguments, HandedOverWithoutProgramPathElseFromProc) {
  const char* argv[] = {"/opt/quovix/Quovix", "-debug", "-logall"};
  SetProcessArguments(3, argv);
  EXPECT_EQ(ProcessArguments(), (TWords{"-debug", "-logall"}));
  EXPECT_TRUE(IsSwitchSet("DEBUG"));
  EXPECT_EQ(LogModeFromSwitches(lmNone), lmAll);
  EXPECT_EQ(TCmdParams("").IndexOf("logall"), 1);

  ResetProcessArguments();
  TWords own = ::testing::internal::GetArgvs();
  own.erase(own.begin());
  EXPECT_EQ(ProcessArguments(), own);
  // Leaves an empty store so later tests never see this binary's arguments.
  SetProcessArguments(TWords{});
}

// Blanks, tabs and line breaks separate words. Quotes group blanks and may start or end inside a
// word, joining with its neighbours. A doubled quote inside quotes is one literal quote, an
// unclosed quote runs to the end, and backslashes are plain characters.
TEST(SplitCommandLine, BlanksAndQuotes) {
  const struct {
    const char* text;
    TWords words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {"a", "b"}},
      {"  a\t b  \r\n", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"-x \"\" y", {"-x", "", "y"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"offen", {"offen"}},
      {"-f \"C:\\Programme\\Quovix\\a b.txt\"", {"-f", "C:\\Programme\\Quovix\\a b.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

// As the cases show, a switch takes the next non-switch word as its value or "" when another
// switch follows. "x y" gives two switchless pairs, while "x -a" gives the single pair ("-a",
// "x").
TEST(CmdParams, PairsFollowTheWordOrder) {
  using TPairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* text;
    TPairs pairs;
  } cases[] = {
      {"-a x -b -c y z", {{"-a", "x"}, {"-b", ""}, {"-c", "y"}, {"", "z"}}},
      {"-a -b x", {{"-a", ""}, {"-b", "x"}}},
      {"x -a", {{"-a", "x"}}},
      {"x y", {{"", "x"}, {"", "y"}}},
      {"-a", {{"-a", ""}}},
      {"/g", {{"/g", ""}}},
      {"-a \" \"", {{"-a", " "}}},
      {"\" \" \" \" -b", {{"-b", " "}}},  // the blank pair is left out
      {"-f \"a b\" -u", {{"-f", "a b"}, {"-u", ""}}},
  };
  for (const auto& c : cases) {
    const TCmdParams p(c.text);
    TPairs got;
    for (int i = 0; i < p.Count(); ++i) got.emplace_back(p.Switch(i), p.Value(i));
    EXPECT_EQ(got, c.pairs) << c.text;
  }
  const TCmdParams p("-a x");
  // Switch and Value throw std::out_of_range outside 0 to Count()-1.
  EXPECT_THROW(p.Switch(1), std::out_of_range);
  EXPECT_THROW(p.Value(-1), std::out_of_range);
}

// Lookups trim blanks and control characters, drop one leading - or / and ignore case. The first
// match wins, so "a" finds "/A" at 0 and never "-a" at 2. A name that is empty after trimming
// gives -1 and "".
TEST(CmdParams, LookUpTrimsAndIgnoresSwitchCharAndCase) {
  const TCmdParams p("/A 1 -a 2 -leer -b 3");
  const struct {
    const char* sw;
    int index;
    const char* value;
  } cases[] = {
      {"-a", 0, "1"}, {"a", 0, "1"},  {"/a", 0, "1"},     {" -a ", 0, "1"}, {"\t-a\r\n", 0, "1"},
      {"-B", 3, "3"}, {"leer", 2, ""}, {"-c", -1, ""},    {"", -1, ""},     {"  ", -1, ""},
      {"\x01", -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.IndexOf(c.sw), c.index) << c.sw;
    EXPECT_EQ(p.ValueOf(c.sw), c.value) << c.sw;
  }
}

// Only a single leading - or / is removed. A lone switch character stays as it is.
TEST(CmdParams, StripSwitchChar) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"-", "-"}, {"/", "/"}, {"a", "a"}, {"-a", "a"}, {"/g", "g"}, {"--a", "-a"}, {"a-", "a-"}};
  for (const auto& c : cases) EXPECT_EQ(TCmdParams::StripSwitchChar(c.in), c.out) << c.in;
}

#pragma once
// Command-line switches: simple switch tests for the logging switches and a parsed
// list of switch/value pairs.
#include <string>
#include <string_view>
#include <vector>

#include "logging/Logging.h"

// The process's arguments without the program path. main() hands them over;
// until then they are read from /proc/self/cmdline.
void SetProcessArguments(int argc, const char* const* argv);
void SetProcessArguments(std::vector<std::string> args);
std::vector<std::string> ProcessArguments();
// Forgets handed-over arguments, so /proc/self/cmdline is read again.
void ResetProcessArguments();

// True if an argument is "-name" or "/name", letters compared without case.
bool IsSwitchSet(std::string_view name);
bool IsSwitchSet(std::string_view name, const std::vector<std::string>& args);
// "log"/"logall" give 1, then "logwarnings" 2, "nolog" 0 over everything.
TLogMode LogModeFromSwitches(TLogMode defaultMode);
TLogMode LogModeFromSwitches(TLogMode defaultMode, const std::vector<std::string>& args);
// Adds 1 for "logtodebugoutput", 2 for "logtofile", 4 for "logtolist".
TLogOutputs LogOutputsFromSwitches(TLogOutputs defaultOutputs);
TLogOutputs LogOutputsFromSwitches(TLogOutputs defaultOutputs, const std::vector<std::string>& args);

// Words separated by characters up to the blank; double quotes group words, and
// two double quotes inside quotes stand for one.
std::vector<std::string> SplitCommandLine(std::string_view text);

class TCmdParams {
 public:
  // An empty text means the process's arguments.
  explicit TCmdParams(std::string_view text = {});
  static TCmdParams FromWords(const std::vector<std::string>& words);

  int Count() const { return static_cast<int>(pairs_.size()); }
  // Both throw std::out_of_range for a bad index.
  const std::string& Switch(int index) const;
  const std::string& Value(int index) const;
  // -1 when absent or blank after Trim; "-a" and "/A" name the same switch.
  int IndexOf(std::string_view switchText) const;
  // The first pair's value; empty when absent.
  std::string ValueOf(std::string_view switchText) const;
  // Removes a leading "-" or "/" from a text of two or more characters.
  static std::string StripSwitchChar(std::string_view text);

 private:
  struct TPair {
    std::string switchText, value;
  };
  struct TUnparsed {};
  explicit TCmdParams(TUnparsed) {}
  void Parse(const std::vector<std::string>& words);
  const TPair& At(int index) const;

  std::vector<TPair> pairs_;
};

/*
 * Holds the process arguments behind a mutex, taken from main or read on first use from
 * /proc/self/cmdline, and answers switch tests on them. SplitCommandLine breaks a text into words.
 * TCmdParams pairs those words into switch/value pairs, drops blank pairs, and looks switches up
 * by name without case.
 */
#include "logging/CmdParams.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

std::mutex gArgsLock;
std::optional<std::vector<std::string>> gArgs;

std::vector<std::string> ReadProcCmdLine() {
  std::string raw;
  std::vector<std::string> args;
  // A failed read yields no arguments; ProcessArguments still caches that empty result until
  // ResetProcessArguments.
  if (!TryReadWholeFile("/proc/self/cmdline", raw, size_t(1) << 20)) return args;
  // Reported as a regular file of size 0, so it is read in a loop anyway.
  size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    // The first NUL-separated string is the program path and is skipped. "prog\0-log\0" yields
    // just "-log", since the final NUL ends the loop without an empty word.
    if (!first) args.emplace_back(raw, start, end - start);
    first = false;
    start = end + 1;
  }
  return args;
}

bool IsSwitchChar(char c) { return c == '-' || c == '/'; }

}  // namespace

void SetProcessArguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetProcessArguments(std::move(args));
}

void SetProcessArguments(std::vector<std::string> args) {
  std::lock_guard<std::mutex> g(gArgsLock);
  gArgs = std::move(args);
}

std::vector<std::string> ProcessArguments() {
  std::lock_guard<std::mutex> g(gArgsLock);
  // Filled on first use only; a later SetProcessArguments replaces it.
  if (!gArgs) gArgs = ReadProcCmdLine();
  return *gArgs;
}

void ResetProcessArguments() {
  std::lock_guard<std::mutex> g(gArgsLock);
  gArgs.reset();
}

bool IsSwitchSet(std::string_view name, const std::vector<std::string>& args) {
  // The length test allows exactly one switch character before the name, so "-log" matches "log"
  // but "--log" and "-logall" do not.
  for (const auto& a : args)
    if (a.size() == name.size() + 1 && IsSwitchChar(a[0]) && SameText(std::string_view(a).substr(1), name))
      return true;
  return false;
}

bool IsSwitchSet(std::string_view name) { return IsSwitchSet(name, ProcessArguments()); }

TLogMode LogModeFromSwitches(TLogMode defaultMode, const std::vector<std::string>& args) {
  TLogMode mode = defaultMode;
  // Later tests win: "-log -nolog" gives lmNone whichever order the switches come in.
  if (IsSwitchSet("log", args) || IsSwitchSet("logall", args)) mode = lmAll;
  if (IsSwitchSet("logwarnings", args)) mode = lmWarnings;
  if (IsSwitchSet("nolog", args)) mode = lmNone;
  return mode;
}

TLogMode LogModeFromSwitches(TLogMode defaultMode) { return LogModeFromSwitches(defaultMode, ProcessArguments()); }

TLogOutputs LogOutputsFromSwitches(TLogOutputs defaultOutputs, const std::vector<std::string>& args) {
  TLogOutputs outputs = defaultOutputs;
  // Bits are only added, never cleared, so the default outputs always stay set.
  if (IsSwitchSet("logtodebugoutput", args)) outputs |= loDebugOutput;
  if (IsSwitchSet("logtofile", args)) outputs |= loFile;
  if (IsSwitchSet("logtolist", args)) outputs |= loList;
  return outputs;
}

TLogOutputs LogOutputsFromSwitches(TLogOutputs defaultOutputs) {
  return LogOutputsFromSwitches(defaultOutputs, ProcessArguments());
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        word += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        // Example: the text "say ""hi""" in quotes becomes the single word say "hi".
        word += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      // A quote also starts a word, so "" on its own gives an empty word.
      quoted = true;
      inWord = true;
    } else if (static_cast<unsigned char>(c) <= ' ') {
      // Any character up to the blank, control characters included, ends the current word.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

TCmdParams::TCmdParams(std::string_view text) {
  Parse(text.empty() ? ProcessArguments() : SplitCommandLine(text));
}

TCmdParams TCmdParams::FromWords(const std::vector<std::string>& words) {
  // Built unparsed so that FromWords does not read the process arguments through the public
  // constructor.
  TCmdParams p{TUnparsed{}};
  p.Parse(words);
  return p;
}

void TCmdParams::Parse(const std::vector<std::string>& words) {
  // One slot more than there are words, since each word advances index at most once.
  std::vector<TPair> pairs(words.size() + 1);
  size_t index = 0;
  bool switchSeen = false;
  bool valueSeen = false;
  // Example: ["-a","x","-b","-c","y"] gives (-a,x), (-b,""), (-c,y). A value before a switch joins
  // it, so ["x","-a"] gives (-a,x).
  for (const auto& w : words) {
    if (!w.empty() && IsSwitchChar(w[0])) {
      if (switchSeen) ++index;
      pairs[index].switchText = w;
      switchSeen = true;
    } else {
      if (valueSeen) ++index;
      pairs[index].value = w;
      valueSeen = true;
    }
    if (switchSeen && valueSeen) {
      ++index;
      switchSeen = valueSeen = false;
    }
  }
  // Blank pairs (from quoted blanks) are left out wherever they fall.
  pairs_.clear();
  for (auto& p : pairs)
    if (!TrimView(p.switchText).empty() || !TrimView(p.value).empty()) pairs_.push_back(std::move(p));
}

const TCmdParams::TPair& TCmdParams::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= pairs_.size())
    throw std::out_of_range(Format("TCmdParams: Index out of range (%d)", {index}));
  return pairs_[static_cast<size_t>(index)];
}

const std::string& TCmdParams::Switch(int index) const { return At(index).switchText; }

const std::string& TCmdParams::Value(int index) const { return At(index).value; }

int TCmdParams::IndexOf(std::string_view switchText) const {
  // Example: "-a" and "/A" both reduce to "a"; a lone "-" stays "-", being shorter than two
  // characters.
  const std::string wanted = StripSwitchChar(TrimView(switchText));
  if (wanted.empty()) return -1;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (SameText(StripSwitchChar(pairs_[i].switchText), wanted)) return static_cast<int>(i);
  return -1;
}

std::string TCmdParams::ValueOf(std::string_view switchText) const {
  const int i = IndexOf(switchText);
  return i < 0 ? std::string() : pairs_[static_cast<size_t>(i)].value;
}

std::string TCmdParams::StripSwitchChar(std::string_view text) {
  if (text.size() >= 2 && IsSwitchChar(text[0])) return std::string(text.substr(1));
  return std::string(text);
}

#pragma once
// Fault injection by path pattern, one rule per --fault argument or per line
// of a fault file:
//   PATTERN ACTION[,ACTION...]
// PATTERN is a shell glob over the request path ("*" also crosses "/");
// actions: status=CODE (answer with CODE and no file), delay=MS (wait before
// answering), cut=N (announce the whole length, send N bytes, close),
// damage[=OFFSET] (flip every bit of one byte, by default the middle one),
// times=N (only the first N matching requests). Lines starting with "#" and
// blank lines of a file are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TFaultRule {
  std::string pattern;
  int status = 0;  // 0: serve the file
  int delayMs = 0;
  std::optional<int64_t> cutAfter;
  bool damage = false;
  std::optional<int64_t> damageOffset;
  int times = -1;  // -1: every time
  std::string text;  // the rule as given, for the access log
};

// EDataServerError "<place>: <reason>".
TFaultRule ParseFaultRule(std::string_view text, std::string_view place);
std::vector<TFaultRule> ReadFaultFile(const std::string& fileName);
bool FaultPatternMatches(const std::string& pattern, const std::string& path);

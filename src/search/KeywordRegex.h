#pragma once
// A user's regular expression, compiled once and run with JIT where the
// machine offers it. Match and depth limits end a run that would take too
// long with ERegexError, so no pattern can hang a worker. Subjects and
// patterns are Windows-1252 bytes; the case of letters counts.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class ERegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TKeywordRegex {
 public:
  // Throws ERegexError with a German message for a malformed pattern.
  explicit TKeywordRegex(std::string_view pattern);
  ~TKeywordRegex();
  TKeywordRegex(const TKeywordRegex&) = delete;
  TKeywordRegex& operator=(const TKeywordRegex&) = delete;

  // Whether the pattern occurs anywhere in `subject`. Throws ERegexError when
  // a limit is reached. Safe from one thread at a time per object.
  bool Search(std::string_view subject) const;
  const std::string& Pattern() const { return FPattern; }
  bool UsesJit() const { return FJit; }

  static constexpr unsigned kMatchLimit = 1000000;
  static constexpr unsigned kDepthLimit = 10000;

 private:
  struct TImpl;
  std::string FPattern;
  std::unique_ptr<TImpl> FImpl;
  bool FJit = false;
};

#pragma once
// Internal checks. A failed one raises EAssertionFailed with the text
// "message (file, Zeile line)"; it is handled like any other unexpected error.
#include <stdexcept>
#include <string>
#include <string_view>

class EAssertionFailed : public std::logic_error {
 public:
  EAssertionFailed(std::string_view message, std::string_view file, int line);
  const std::string& File() const { return file_; }
  int Line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

inline constexpr std::string_view kAssertionMessage = "Assertion fehlgeschlagen";

// `file` is reduced to its name so build paths stay out of messages.
[[noreturn]] void RaiseAssertion(std::string_view message, std::string_view file, int line);

#define QUOVIX_ASSERT_MSG(cond, msg) \
  ((cond) ? static_cast<void>(0) : ::RaiseAssertion((msg), __FILE__, __LINE__))
#define QUOVIX_ASSERT(cond) QUOVIX_ASSERT_MSG(cond, ::kAssertionMessage)

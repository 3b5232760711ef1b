#pragma once
// The printf-like patterns of the German texts: %s %d %u %x %X %f %.Nf %%,
// with optional "-" flag, width and precision. Numbers never follow the locale.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

class EFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FormatArg {
 public:
  FormatArg(std::string_view s) : v_(std::string(s)) {}
  FormatArg(const std::string& s) : v_(s) {}
  FormatArg(const char* s) : v_(std::string(s ? s : "")) {}
  FormatArg(int v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : v_(v) {}
  const std::variant<std::string, int64_t, double>& value() const { return v_; }

 private:
  std::variant<std::string, int64_t, double> v_;
};

// Throws EFormatError for an unknown conversion, a missing argument or a type
// that does not fit the conversion.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args, char decimalSeparator = '.');

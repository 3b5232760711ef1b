/*
 * Builds the text of EAssertionFailed as "message (file, Zeile line)" and keeps the file and line
 * as separate fields. If formatting throws, the bare message is used, so the exception can still
 * be raised.
 */
#include "logging/Assertion.h"

#include "core/Format.h"
#include "core/StrUtils.h"

namespace {
std::string AssertionText(std::string_view message, std::string_view file, int line) {
  try {
    return Format("%s (%s, Zeile %d)", {message, file, line});
  } catch (...) {
    return std::string(message);
  }
}
}  // namespace

EAssertionFailed::EAssertionFailed(std::string_view message, std::string_view file, int line)
    : std::logic_error(AssertionText(message, file, line)), file_(file), line_(line) {}

void RaiseAssertion(std::string_view message, std::string_view file, int line) {
  throw EAssertionFailed(message, ExtractFileName(file), line);
}

// Wraps one compiled PCRE2 pattern, working on 8-bit code units, with a match context that caps
// match steps and depth. A JIT stack is added when JIT compilation succeeds. The constructor
// compiles the pattern, builds the context, and then tries JIT. Search creates fresh match data on
// each call and turns errors other than no-match into ERegexError.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "search/KeywordRegex.h"

#include <pcre2.h>

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative return means the code is unknown or the buffer is too small, so the bare number is
  // shown.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "Fehler " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

}  // namespace

struct TKeywordRegex::TImpl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  ~TImpl() {
    if (stack != nullptr) pcre2_jit_stack_free(stack);
    if (context != nullptr) pcre2_match_context_free(context);
    if (code != nullptr) pcre2_code_free(code);
  }
};

TKeywordRegex::TKeywordRegex(std::string_view pattern) : FPattern(pattern), FImpl(std::make_unique<TImpl>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  FImpl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FPattern.data()), FPattern.size(), 0, &error, &offset,
                              nullptr);
  // offset is zero-based, so one is added; an error at the first character reports "Stelle 1".
  if (FImpl->code == nullptr)
    throw ERegexError("Ungültiger regulärer Ausdruck \"" + FPattern + "\" an Stelle " + std::to_string(offset + 1) +
                      ": " + ErrorText(error));
  FImpl->context = pcre2_match_context_create(nullptr);
  if (FImpl->context == nullptr) throw ERegexError("Kein Speicher für den regulären Ausdruck.");
  pcre2_set_match_limit(FImpl->context, kMatchLimit);
  pcre2_set_depth_limit(FImpl->context, kDepthLimit);
  // JIT is optional: when JIT compilation or the stack fails, matching uses the interpreter with
  // the same limits.
  if (pcre2_jit_compile(FImpl->code, PCRE2_JIT_COMPLETE) == 0) {
    FImpl->stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
    if (FImpl->stack != nullptr) {
      // The stack is reached only through the context, which is why TImpl frees the stack before
      // the context.
      pcre2_jit_stack_assign(FImpl->context, nullptr, FImpl->stack);
      FJit = true;
    }
  }
}

TKeywordRegex::~TKeywordRegex() = default;

bool TKeywordRegex::Search(std::string_view subject) const {
  // The match data is freed before rc is looked at, so no path after the match leaves it
  // allocated.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(FImpl->code, nullptr);
  if (data == nullptr) throw ERegexError("Kein Speicher für den regulären Ausdruck.");
  const int rc = pcre2_match(FImpl->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                             FImpl->context);
  pcre2_match_data_free(data);
  // Every non-negative rc counts as a match, including zero.
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  throw ERegexError("Der reguläre Ausdruck \"" + FPattern + "\" konnte nicht ausgewertet werden: " + ErrorText(rc));
}

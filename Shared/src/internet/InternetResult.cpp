/*
 * Maps between TInternetResult values and rows of kResults, where the row position is the enum
 * value. The table therefore has to list its rows in the same order as the enum declares its
 * values. InternetResultText reads a row's name. InternetResultFromStatus scans the rows for a
 * matching HTTP status.
 */
#include "internet/InternetResult.h"

#include <array>
#include <utility>

namespace {
struct TResultInfo {
  const char* text;
  long status;  // 0: not produced by the mapping
};

constexpr std::array<TResultInfo, InternetResultCount> kResults{{
    {"iyOK", 200},
    {"iyCreated", 201},
    {"iyAccepted", 202},
    {"iyNon", 203},
    {"iyNoContent", 204},
    {"iyResetContent", 205},
    {"iyPartialContent", 206},
    {"iyMovedPermanently", 301},
    {"iyMovedTemporarily", 302},
    {"iySeeOther", 303},
    {"iyNotModified", 304},
    {"iyUseProxy", 305},
    {"iyBadRequest", 400},
    {"iyUnauthorized", 401},
    {"iyForbidden", 403},
    {"iyNotFound", 404},
    {"iyMethodNotAllowed", 405},
    {"iyNotAcceptable", 406},
    {"iyProxyAuthenticationRequired", 407},
    {"iyRequestTimeout", 408},
    {"iyConflict", 409},
    {"iyGone", 410},
    {"iyLengthRequired", 411},
    {"iyPreconditionFailed", 412},
    {"iyRequestEntityToLong", 413},
    {"iyURITooLong", 414},
    {"iyUnsupportedMediaType", 415},
    {"iyInternalServerError", 500},
    {"iyNotImplemented", 501},
    {"iyBadGateway", 502},
    {"iyServiceUnavailable", 503},
    {"iyGatewayTimeout", 504},
    {"iyHTTPNotSupported", 505},
    {"iyProxy", 0},
    {"iyUnknown", 0},
    {"iyFailedTargetFileWrite", 0},
}};
}  // namespace

std::string InternetResultText(TInternetResult r) {
  const auto i = static_cast<size_t>(r);
  // A value at or past the table size, such as one cast from 200, gives "" instead of reading past
  // the array.
  return i < kResults.size() ? kResults[i].text : "";
}

TInternetResult InternetResultFromStatus(long status) {
  // Zero and negative statuses return here, so the rows with status 0 (iyProxy, iyUnknown,
  // iyFailedTargetFileWrite) can never be matched.
  if (status <= 0) return iyUnknown;
  // This is a linear scan of the 36 rows that returns the first match. For example, 404 stops at
  // index 15 (iyNotFound), while 402 matches no row and falls through to iyUnknown.
  for (size_t i = 0; i < kResults.size(); ++i)
    if (kResults[i].status == status) return static_cast<TInternetResult>(i);
  return iyUnknown;
}

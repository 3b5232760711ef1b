#pragma once
// The one-byte result of every transfer. Callers test IsInternetSuccess, never
// equality with iyOK.
#include <cstdint>
#include <stdexcept>
#include <string>

enum TInternetResult : uint8_t {
  iyOK,
  iyCreated,
  iyAccepted,
  iyNon,
  iyNoContent,
  iyResetContent,
  iyPartialContent,
  iyMovedPermanently,
  iyMovedTemporarily,
  iySeeOther,
  iyNotModified,
  iyUseProxy,
  iyBadRequest,
  iyUnauthorized,
  iyForbidden,
  iyNotFound,
  iyMethodNotAllowed,
  iyNotAcceptable,
  iyProxyAuthenticationRequired,
  iyRequestTimeout,
  iyConflict,
  iyGone,
  iyLengthRequired,
  iyPreconditionFailed,
  iyRequestEntityToLong,
  iyURITooLong,
  iyUnsupportedMediaType,
  iyInternalServerError,
  iyNotImplemented,
  iyBadGateway,
  iyServiceUnavailable,
  iyGatewayTimeout,
  iyHTTPNotSupported,
  iyProxy,
  iyUnknown,
  iyFailedTargetFileWrite,
};

constexpr int InternetResultCount = iyFailedTargetFileWrite + 1;

// The display text is the value's name; "" for a value outside the range.
std::string InternetResultText(TInternetResult r);
// Any status not in the table (also 0, no response at all) gives iyUnknown.
TInternetResult InternetResultFromStatus(long status);
constexpr bool IsInternetSuccess(TInternetResult r) { return r == iyOK || r == iyCreated || r == iyAccepted; }

class EInternetIndyException : public std::runtime_error {
 public:
  EInternetIndyException(const std::string& message, TInternetResult code) : std::runtime_error(message), ResultCode(code) {}
  // The usual way to raise it: the code's display text as message.
  explicit EInternetIndyException(TInternetResult code) : EInternetIndyException(InternetResultText(code), code) {}
  TInternetResult ResultCode;
};

#pragma once
// Plain-text mail sent over SMTP. The header fields are built here, never from
// raw user text: line breaks and control characters cannot reach a header, and
// non-ASCII names and subjects are encoded words (RFC 2047); the body goes out
// as UTF-8, quoted-printable. STARTTLS is used whenever the server offers it,
// with the certificate checked.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TMailMessage {
  std::string SenderName;
  std::string SenderAddress;
  std::vector<std::string> Recipients;
  std::string Subject;
  std::string Body;  // UTF-8, lines ending in CR LF or LF
};

// A text for a header: every control character (line breaks included) becomes
// a blank, runs of blanks shrink to one, and the result is trimmed.
std::string CleanHeaderText(std::string_view text);
// `text` (already clean) as it may stand in a header: unchanged when it is
// printable ASCII, otherwise encoded words "=?UTF-8?B?...?=" of at most 75
// characters each, joined by CR LF and a blank.
std::string EncodeHeaderWords(std::string_view text);
// An address that can go into SMTP commands and headers as it stands: one "@"
// with text on both sides, a dotted domain, and no blank, control character
// or any of <>()[],;:\" .
bool IsSendableAddress(std::string_view address);
// The body as quoted-printable with CR LF line ends and lines of at most 76
// characters.
std::string QuotedPrintable(std::string_view utf8);
// The whole message text (headers, blank line, body). Throws
// std::invalid_argument with a German text for an address that is not sendable.
std::string ComposeMailMessage(const TMailMessage& message, std::time_t date);

class TEMail {
 public:
  virtual ~TEMail() = default;
  // The server ("host" or "host:port"; port 25 when none) and its login used
  // when the caller gives none. Empty here.
  virtual void GetServerSettings(std::string& host, std::string& userName, std::string& password) const;
  // The list split at "," when it holds one, else at ";" and blanks outside
  // double quotes; entries beyond `maximum` dropped; joined again with the
  // same delimiter.
  static void LimitRecipients(std::string& list, int maximum);
  // The entries of a recipient list as LimitRecipients splits it, trimmed,
  // empty ones left out.
  static std::vector<std::string> SplitRecipients(std::string_view list);
  // Sends a plain-text mail; false with `error` (German, never a password) on
  // any failure. Blank host, user name and password come from GetServerSettings.
  bool SendMail(const std::string& subject, const std::string& body, std::string& error,
                const std::string& senderName, const std::string& senderAddress, const std::string& recipients,
                std::string host = {}, std::string userName = {}, std::string password = {}) const;

  int ConnectTimeoutMs = 3000;
  // No answer from the server for this long ends the transfer.
  int ResponseTimeoutSeconds = 30;
  // Asked while the transfer runs (on the sending thread); true ends it.
  std::function<bool()> Cancelled;
  // A CA bundle in place of the system's (tests with their own certificate).
  std::string CaFile;
};

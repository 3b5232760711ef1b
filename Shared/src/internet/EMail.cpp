/*
 * Builds a plain-text mail and sends it over SMTP with libcurl. The sender name and subject pass
 * through CleanHeaderText and, when not ASCII, through EncodeHeaderWords. Addresses are accepted
 * only when IsSendableAddress allows them as they stand, and the body is encoded by
 * QuotedPrintable. ComposeMailMessage joins these into the whole text. TEMail::SendMail fills in
 * the server settings, splits the recipient list and composes the text, then uploads it through
 * ReadMessage while Progress polls the Cancelled callback.
 */
#include "internet/EMail.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/CodePage.h"
#include "core/StrUtils.h"

namespace {

// Matches any byte up to 0x20 (space and the C0 controls) and DEL; bytes of 0x80 and above pass.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

std::string Base64(std::string_view bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Each full group of three bytes becomes four characters, e.g. "Man" (4D 61 6E) gives "TWFu"; a
  // last group of one byte ends in "==" and one of two bytes in "=".
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = uint8_t(bytes[i]) << 16;
    out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
  }
  return out;
}

// An empty text counts as printable.
bool IsPrintableAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A display name as a quoted string, or encoded words when it is not ASCII.
std::string HeaderName(std::string_view name) {
  const std::string clean = CleanHeaderText(name);
  if (clean.empty()) return {};
  if (!IsPrintableAscii(clean)) return EncodeHeaderWords(clean);
  // Backslash and double quote are escaped inside the quoted string, so Ann "A" becomes "Ann
  // \"A\"". Encoded words are returned unquoted.
  std::string out = "\"";
  for (char c : clean) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string RfcDate(std::time_t date) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // gmtime_r gives UTC, so the zone is always +0000. The day and month names come from the tables,
  // so the locale cannot change them.
  std::tm tm{};
  gmtime_r(&date, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

void InitCurlOnce() {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so it runs only once however many threads send.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TUpload {
  // A view of the composed text; pos is how much of it libcurl has already taken.
  std::string_view data;
  size_t pos = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<TUpload*>(user);
  // Copies at most what the buffer holds. Once pos reaches the end this returns 0, which tells
  // libcurl the upload is complete.
  const size_t n = std::min(size * count, u->data.size() - u->pos);
  std::memcpy(buffer, u->data.data() + u->pos, n);
  u->pos += n;
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::function<bool()>*>(user);
  // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; an empty Cancelled never
  // cancels.
  return (*cancelled && (*cancelled)()) ? 1 : 0;
}

// "host" or "host:port" of the configuration as an smtp:// address; empty for
// anything else (a scheme, a path or a login in the host name).
std::string SmtpUrl(const std::string& server) {
  const std::string host = Trim(server);
  if (host.empty()) return {};
  for (unsigned char c : host)
    if (IsBlankOrControl(c) || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\') return {};
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(':') == colon) {
    const auto port = TryStrToInt(host.substr(colon + 1));
    if (colon == 0 || !port || *port <= 0 || *port > 65535) return {};
    return "smtp://" + host;
  }
  return "smtp://" + host + ":25";
}

}  // namespace

std::string CleanHeaderText(std::string_view text) {
  std::string out;
  bool blank = false;
  for (unsigned char c : text) {
    // A blank is written only before the next visible byte and only when something precedes it, so
    // "  a\r\n  b  " becomes "a b" with nothing leading or trailing.
    if (IsBlankOrControl(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  // Control characters of the C1 range (U+0080 to U+009F) as well.
  std::string clean;
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t start = pos;
    char32_t cp = 0;
    // A byte DecodeUtf8 rejects becomes '?' and the scan moves on by one byte, so invalid UTF-8
    // never reaches a header.
    if (!DecodeUtf8(out, pos, cp)) {
      pos = start + 1;
      clean += '?';
      continue;
    }
    if (cp >= 0x80 && cp <= 0x9F) continue;
    clean.append(out, start, pos - start);
  }
  return clean;
}

std::string EncodeHeaderWords(std::string_view text) {
  if (IsPrintableAscii(text)) return std::string(text);
  // 75 characters per word: "=?UTF-8?B?" and "?=" leave 63 for base64, i.e. 45 bytes.
  constexpr size_t kBytes = 45;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    // Each word takes whole code points while its bytes stay within kBytes. For example, 50 bytes
    // of two-byte characters split into a word of 44 bytes, because a 46th byte would exceed 45,
    // and a word of 6 bytes.
    size_t end = pos;
    while (end < text.size()) {
      size_t next = end;
      char32_t cp = 0;
      // An undecodable byte counts as a unit of one byte.
      if (!DecodeUtf8(text, next, cp)) next = end + 1;
      if (next - pos > kBytes) break;
      end = next;
    }
    // Each word after the first starts a folded line (CR LF and a blank).
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

bool IsSendableAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) return false;
  if (address.size() > 254) return false;
  // The blank check runs first, so a NUL byte is rejected before strchr, which would otherwise
  // match the string's terminator.
  for (unsigned char c : address)
    if (IsBlankOrControl(c) || std::strchr("<>()[],;:\\\"", c) != nullptr) return false;
  const std::string_view domain = address.substr(at + 1);
  const size_t dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && domain.back() != '.' &&
         domain.find("..") == std::string_view::npos;
}

std::string QuotedPrintable(std::string_view utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  size_t column = 0;
  // Inserts a soft line break ("=" and CR LF) when the piece would pass column 75, so a line with
  // its "=" stays within 76 characters. An encoded triple is never split.
  auto put = [&](std::string_view piece) {
    if (column + piece.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = utf8[i];
    // A CR directly before LF is dropped and the LF writes CR LF, so CR LF and a bare LF both
    // become one CR LF. A lone CR is encoded as =0D.
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (c == '\n') {
      out += "\r\n";
      column = 0;
      continue;
    }
    // A space or tab at a line end is encoded (=20, =09) so that servers stripping trailing white
    // space cannot lose it. '=' always becomes =3D, and each byte from 0x80 up is encoded, so "é"
    // gives "=C3=A9".
    const bool lineEnd = i + 1 == utf8.size() || utf8[i + 1] == '\n' ||
                         (utf8[i + 1] == '\r' && i + 2 < utf8.size() && utf8[i + 2] == '\n');
    // A line-leading full stop is encoded too, so no SMTP server can take it for the end.
    const bool literal = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && column == 0)) ||
                         ((c == ' ' || c == '\t') && !lineEnd);
    if (literal) {
      put(std::string_view(reinterpret_cast<const char*>(&utf8[i]), 1));
    } else {
      const char enc[3] = {'=', hex[c >> 4], hex[c & 15]};
      put(std::string_view(enc, 3));
    }
  }
  return out;
}

std::string ComposeMailMessage(const TMailMessage& message, std::time_t date) {
  // All addresses are checked before any header is built, so a failure yields no partial text.
  if (!IsSendableAddress(message.SenderAddress))
    throw std::invalid_argument("Die Absenderadresse ist ungültig: " + CleanHeaderText(message.SenderAddress));
  if (message.Recipients.empty()) throw std::invalid_argument("Es ist kein Empfänger angegeben.");
  for (const std::string& r : message.Recipients)
    if (!IsSendableAddress(r)) throw std::invalid_argument("Die Empfängeradresse ist ungültig: " + CleanHeaderText(r));
  std::string h;
  h += "Date: " + RfcDate(date) + "\r\n";
  const std::string name = HeaderName(message.SenderName);
  // Addresses go in without quoting because IsSendableAddress has excluded every character that
  // would need it. An empty display name leaves just "<address>".
  h += "From: " + (name.empty() ? "" : name + " ") + "<" + message.SenderAddress + ">\r\n";
  // Recipients are folded one per line.
  h += "To: " + JoinStrings(message.Recipients, ",\r\n ") + "\r\n";
  h += "Subject: " + EncodeHeaderWords(CleanHeaderText(message.Subject)) + "\r\n";
  h += "MIME-Version: 1.0\r\n";
  h += "Content-Type: text/plain; charset=UTF-8\r\n";
  h += "Content-Transfer-Encoding: quoted-printable\r\n";
  h += "\r\n";
  // The body ends with CR LF even when it is empty.
  return h + QuotedPrintable(message.Body) + "\r\n";
}

// TEMail stores no settings; a subclass supplies them by overriding this method.
void TEMail::GetServerSettings(std::string& host, std::string& userName, std::string& password) const {
  host.clear();
  userName.clear();
  password.clear();
}

std::vector<std::string> TEMail::SplitRecipients(std::string_view list) {
  const char delimiter = list.find(',') != std::string_view::npos ? ',' : ';';
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, any = false;
  auto flush = [&] {
    if (any && !Trim(current).empty()) out.push_back(Trim(current));
    current.clear();
    any = false;
  };
  for (char c : list) {
    // Quotes only switch the quoted state and are not copied. An entry of just "" is dropped by
    // flush because it trims to empty.
    if (c == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (c == delimiter || static_cast<unsigned char>(c) <= ' ')) {
      flush();
      continue;
    }
    current += c;
    any = true;
  }
  flush();
  return out;
}

void TEMail::LimitRecipients(std::string& list, int maximum) {
  const char delimiter = list.find(',') != std::string::npos ? ',' : ';';
  std::vector<std::string> entries = SplitRecipients(list);
  // A negative maximum keeps every entry; "a;b;c" with maximum 2 becomes "a;b". Quotes and blanks
  // do not survive the split and join.
  if (maximum >= 0 && entries.size() > static_cast<size_t>(maximum)) entries.resize(static_cast<size_t>(maximum));
  list = JoinStrings(entries, std::string(1, delimiter));
}

bool TEMail::SendMail(const std::string& subject, const std::string& body, std::string& error,
                      const std::string& senderName, const std::string& senderAddress, const std::string& recipients,
                      std::string host, std::string userName, std::string password) const {
  error.clear();
  std::string h, u, p;
  try {
    // A GetServerSettings override may throw; its text then becomes the error.
    GetServerSettings(h, u, p);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // A caller value counts as given only when it is not blank; otherwise the configured value is
  // used.
  if (Trim(host).empty()) host = h;
  if (Trim(userName).empty()) userName = u;
  if (Trim(password).empty()) password = p;
  const std::string url = SmtpUrl(host);
  if (url.empty()) {
    // A blank host means no server is configured. A host SmtpUrl refuses is reported after
    // cleaning, so control characters from the setting cannot shape the message.
    error = Trim(host).empty() ? "Es ist kein Mailserver eingerichtet." : "Der Mailserver ist ungültig: " + CleanHeaderText(host);
    return false;
  }
  TMailMessage message{senderName, Trim(senderAddress), SplitRecipients(recipients), subject, body};
  std::string text;
  try {
    text = ComposeMailMessage(message, std::time(nullptr));
  } catch (const std::invalid_argument& e) {
    error = e.what();
    return false;
  }

  InitCurlOnce();
  // The handle and the recipient list are freed on every return path by their unique_ptr deleters.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    error = "Die Verbindung kann nicht angelegt werden.";
    return false;
  }
  CURL* c = curl.get();
  curl_slist* rcpt = nullptr;
  for (const std::string& r : message.Recipients) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> rcptList(rcpt, curl_slist_free_all);
  char errbuf[CURL_ERROR_SIZE] = {};
  // upload refers to text; text, errbuf, from and the recipient list are locals that stay alive
  // until curl_easy_perform returns.
  TUpload upload{text, 0};
  const std::string from = "<" + message.SenderAddress + ">";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  // CURLUSESSL_TRY uses STARTTLS when the server offers it and goes on unencrypted otherwise. The
  // two verify options check the certificate and the host name whenever TLS is used.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CaFile.c_str());
  if (!Trim(userName).empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, userName.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcptList.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(ResponseTimeoutSeconds));
  // Keeps libcurl from using signals for its time-outs, which matters when mails are sent from
  // worker threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // libcurl calls the transfer-info callback only while progress is enabled, so this setting is
  // what lets Cancelled be polled.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &Cancelled);
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return true;
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    error = "Der Versand wurde abgebrochen.";
    return false;
  }
  // The detailed text in errbuf is preferred, with curl_easy_strerror as the fallback.
  error = Trim(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
  // libcurl's text never holds the password; the user name is kept out as well.
  if (!Trim(userName).empty()) error = ReplaceAll(error, userName, "***");
  return false;
}

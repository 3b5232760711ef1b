/*
 * Talks to two remote services. TSMSHttpCall builds a query for an SMS job, signs it with a digest
 * of the query plus a key, sends it as a GET and maps the XML answer to a TSMSResult. The
 * mail-notification writers produce an XML request with an AUTH block followed by add or delete
 * content. Exchange posts that request, and the readers fill a response with a Successful flag, a
 * message and "code=text" error lines. AddJob also requires a trigger id, and the text helper
 * tidies message bodies.
 */
#include "reminders/ReminderNotification.h"

#include <algorithm>

#include "core/CodePage.h"
#include "core/StrUtils.h"
#include "core/TextWrap.h"
#include "crypt/Hashing.h"
#include "exacttime/TimeZoneUtils.h"
#include "internet/InternetIndy.h"
#include "xml/XmlDom.h"
#include "xml/XmlText.h"

namespace {

// One query value in Windows-1252, form-encoded: a blank becomes "+", letters,
// digits and "-._~" stay, every other byte is "%XX", so no value can add or
// change a parameter.
std::string FormValue(std::string_view utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Utf8ToWin1252(utf8)) {
    if (c == ' ')
      out += '+';
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
             c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

// An element line of the request at `depth`, left out when its text is empty.
void Element(std::vector<std::string>& lines, int depth, std::string_view name, std::string_view text) {
  if (text.empty()) return;
  lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + "<" + std::string(name) + ">" +
                  XmlEscape(text) + "</" + std::string(name) + ">");
}

void Open(std::vector<std::string>& lines, int depth, std::string_view name) {
  lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + "<" + std::string(name) + ">");
}

void Close(std::vector<std::string>& lines, int depth, std::string_view name) {
  lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + "</" + std::string(name) + ">");
}

std::optional<bool> BooleanText(const std::string& text) {
  // Accepts true or false in any case, or an integer where non-zero means true; " 1 " gives true,
  // "0" gives false and "yes" gives no value.
  const std::string t = Trim(text);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  if (const auto n = TryStrToInt64(t)) return *n != 0;
  return std::nullopt;
}

// Posts the request document and reads the answer; transfer failures raise.
template <class TWriter, class TReader, class TRequest, class TResponse>
void Exchange(const TRequest& request, TResponse& response, const TCancelHook& cancelled) {
  TInternetIndyPost http;
  TWriter(request).WriteToStream(http.PostData);
  http.ContentType = "text/xml; charset=utf-8";
  // The progress hook reports the negation of cancelled, so a cancel request makes it return false
  // to the transfer.
  if (cancelled) http.OnWork = [&cancelled](int64_t, int64_t) { return !cancelled(); };
  std::string body;
  const TInternetResult r = http.GetStream(&request.Proxy, request.URL, body);
  if (!IsInternetSuccess(r)) throw EInternetIndyException(InternetResultText(r), r);
  // The answer is read only after a successful transfer; the reader fills response in place.
  TReader::Read(body, response);
}

}  // namespace

TSMSHttpCall::TSMSHttpCall(std::string hashKey, std::string baseUrl)
    : hashKey_(std::move(hashKey)), baseUrl_(std::move(baseUrl)) {}

std::string TSMSHttpCall::Query(std::string_view body, std::string_view number, TDateTime dueLocal) {
  std::string b;
  // Double quotes are dropped, and '&', '/' and '#' become blanks before encoding, so "A&B/C" is
  // sent as "A+B+C".
  for (char c : body) {
    if (c == '"') continue;
    b += (c == '&' || c == '/' || c == '#') ? ' ' : c;
  }
  return std::string("/api/index.asp?action=CreateJob&ClientId=") + kClientNumber + "&MessageFormat=SMST&From=" +
         FormValue(kSender) + "&Subject=&Body=" + FormValue(b) + "&To=" + FormValue(number) +
         "&SendDate=" + FormValue(FormatDateTime("yyyy-mm-dd hh:nn:ss", dueLocal));
}

std::string TSMSHttpCall::Url(const std::string& baseUrl, const std::string& query, const std::string& hashKey) {
  // The query is ASCII by now; the key enters the digest in the system code page.
  const std::string hash = THashing::HexOf(THashing::DigestOf(query + Utf8ToWin1252(hashKey)), false);
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + query + "&hash=" + hash;
}

TSMSResult TSMSHttpCall::ReadResponse(std::string_view body) {
  try {
    TXmlDomDocument doc;
    doc.LoadFromString(body);
    const TXmlDomNode root = doc.DocumentElement();
    // An unparsable answer, a missing root or an unknown shape gives smsNotCreated.
    if (!root) return smsNotCreated;
    if (const TXmlDomNode status = root.ChildElement("Status"))
      return status.ChildElement("Description").Text() == "Request succeeded" ? smsJobCreated : smsNotCreated;
    if (const TXmlDomNode error = root.ChildElement("Error")) {
      // Error codes 22, 99 and 200 to 202 map to their own results; any other code, or a missing
      // one, gives smsNotCreated.
      const auto code = TryStrToInt(Trim(error.ChildElement("ErrorCode").Text()));
      if (!code) return smsNotCreated;
      if (*code == 22) return smsNotRegistered;
      if (*code == 99) return smsDailyLimit;
      if (*code >= 200 && *code <= 202) return smsUnreachable;
    }
    return smsNotCreated;
  } catch (const std::exception&) {
    return smsNotCreated;
  }
}

TSMSResult TSMSHttpCall::Send(const std::string& body, const std::string& mobileNumber, TDateTime dueUtc) {
  // A blank number returns smsNoNumber without any request; the number is trimmed before it is
  // encoded.
  if (Trim(mobileNumber).empty()) return smsNoNumber;
  // The due time arrives in UTC and is converted to local time before formatting; LastUrl keeps
  // the signed address that was called.
  LastUrl = Url(baseUrl_, Query(body, Trim(mobileNumber), TimeZoneUtils().UtcToLocal(dueUtc)), hashKey_);
  TInternetIndy http;
  if (Cancelled) http.OnWork = [this](int64_t, int64_t) { return !Cancelled(); };
  std::string response;
  // Only the body counts: a failed transfer leaves it empty, which reads as 3.
  try {
    http.GetStream(&Proxy, LastUrl, response);
  } catch (const std::exception&) {
    response.clear();
  }
  return ReadResponse(response);
}

bool TResponseEMailNotificationBase::HasCode(int code) const {
  const std::string name = std::to_string(code);
  return std::any_of(Errors.begin(), Errors.end(), [&](const std::string& line) {
    // Each error line has the form "code=text"; the part before the first '=' is compared, so code
    // 12 matches "12=empty".
    return SameText(line.substr(0, line.find('=')), name);
  });
}

std::string TResponseEMailNotificationBase::ErrorText() const { return Trim(JoinStrings(Errors, "\r\n")); }

void TWriterRequestEMailNotificationBase::WriteAuthentication(std::vector<std::string>& lines) const {
  Open(lines, 1, "AUTH");
  Element(lines, 2, "USERNAME", request_.UserName);
  Element(lines, 2, "PASSWORD", PasswordDigest(request_.Password));
  Close(lines, 1, "AUTH");
}

std::vector<std::string> TWriterRequestEMailNotificationBase::WriteDocument() const {
  // The lines are the XML declaration, the REQUEST root with the namespace, AUTH, and then the
  // subclass's content.
  std::vector<std::string> lines{"<?xml version='1.0' encoding='utf-8'?>"};
  lines.push_back("<REQUEST xmlns=\"" + XmlEscape(RootNamespace()) + "\">");
  WriteAuthentication(lines);
  WriteContent(lines);
  lines.push_back("</REQUEST>");
  return lines;
}

std::string TWriterRequestEMailNotificationBase::Text() const { return Trim(JoinStrings(WriteDocument(), "\r\n")); }

std::string TWriterRequestEMailNotificationBase::DateText(TDateTime local) {
  // Zero means now. The local time is converted to UTC and written in ISO 8601 form with
  // milliseconds and a trailing Z.
  const TDateTime utc = TimeZoneUtils().LocalToUtc(local == 0 ? Now() : local);
  return FormatDateTime("yyyy-mm-dd", utc) + "T" + FormatDateTime("hh:nn:ss.zzz", utc) + "Z";
}

std::string TWriterRequestEMailNotificationBase::PasswordDigest(const std::string& password) {
  // The request carries only a digest of the Windows-1252 password, never the password text.
  return THashing::HexOf(THashing::DigestOf(Utf8ToWin1252(password)), true);
}

void TWriterRequestEMailNotificationAdd::WriteContent(std::vector<std::string>& lines) const {
  const auto& r = static_cast<const TRequestEMailNotificationAdd&>(request_);
  Open(lines, 1, "HEADER");
  Element(lines, 2, "ID", r.Identifier);
  Element(lines, 2, "SENDER", r.Sender);
  Element(lines, 2, "SUBJECT", r.Subject);
  // Both dates are always written, since DateText never returns an empty string; other empty
  // fields are left out by Element.
  Element(lines, 2, "GENERATEDDATE", DateText(r.GeneratedDate));
  Element(lines, 2, "REMINDDATE", DateText(r.RemindDate));
  Close(lines, 1, "HEADER");
  Element(lines, 1, "MESSAGETEXT", r.MessageText);
}

void TWriterRequestEMailNotificationDelete::WriteContent(std::vector<std::string>& lines) const {
  Element(lines, 1, "TRIGGERID", static_cast<const TRequestEMailNotificationDelete&>(request_).TriggerId);
}

bool TReaderResponseEMailNotificationBase::CheckDocumentElement(const TXmlDomNode& root) const {
  return root && SameText(root.Name(), "rem:RESPONSE");
}

void TReaderResponseEMailNotificationBase::ReadContent(const TXmlDomNode& root) {
  // Successful stays false unless the successful attribute reads as true or a non-zero number.
  response_.Successful = BooleanText(root.Attribute("successful").value_or("")).value_or(false);
  if (const TXmlDomNode ok = root.ChildElement("rem:OK")) response_.Message = ok.Text();
  if (const TXmlDomNode errors = root.ChildElement("rem:ERRORS"))
    for (TXmlDomNode e = errors.FirstChildElement(); e; e = e.NextSiblingElement()) {
      const std::string text = Trim(e.Text());
      // Each error becomes "code=text", with "empty" standing in for a blank text, which is the
      // form HasCode parses.
      response_.Errors.push_back(e.Attribute("errorcode").value_or("") + "=" + (text.empty() ? "empty" : text));
    }
}

void TReaderResponseEMailNotificationBase::Parse(std::string_view stream) {
  TXmlDomDocument doc;
  try {
    doc.LoadFromString(stream);
  } catch (const std::exception&) {
    return;  // garbage stays an unsuccessful response
  }
  const TXmlDomNode root = doc.DocumentElement();
  // A root other than rem:RESPONSE leaves the response untouched, so it stays unsuccessful.
  if (CheckDocumentElement(root)) ReadContent(root);
}

void TReaderResponseEMailNotificationBase::Read(std::string_view stream, TResponseEMailNotificationBase& response) {
  TReaderResponseEMailNotificationBase(response).Parse(stream);
}

void TReaderResponseEMailNotificationBaseAdd::ReadContent(const TXmlDomNode& root) {
  TReaderResponseEMailNotificationBase::ReadContent(root);
  // The trigger id comes from the OK element's triggerId attribute; AddJob needs it for the job to
  // count.
  if (const TXmlDomNode ok = root.ChildElement("rem:OK")) add_.TriggerId = ok.Attribute("triggerId").value_or("");
}

void TReaderResponseEMailNotificationBaseAdd::Read(std::string_view stream, TResponseEMailNotificationAdd& response) {
  TReaderResponseEMailNotificationBaseAdd(response).Parse(stream);
}

void TReaderResponseEMailNotificationBaseDelete::Read(std::string_view stream,
                                                      TResponseEMailNotificationDelete& response) {
  TReaderResponseEMailNotificationBaseDelete(response).Parse(stream);
}

bool TEMailNotification::AddJob(const TRequestEMailNotificationAdd& request, TResponseEMailNotificationAdd& response,
                                const TCancelHook& cancelled) {
  Exchange<TWriterRequestEMailNotificationAdd, TReaderResponseEMailNotificationBaseAdd>(request, response, cancelled);
  // Transfer failures propagate out of Exchange as exceptions; a reply counts only when it is
  // successful and carries a non-blank trigger id.
  return response.Successful && !Trim(response.TriggerId).empty();
}

bool TEMailNotification::RemoveJob(const TRequestEMailNotificationDelete& request,
                                   TResponseEMailNotificationDelete& response, const TCancelHook& cancelled) {
  Exchange<TWriterRequestEMailNotificationDelete, TReaderResponseEMailNotificationBaseDelete>(request, response,
                                                                                             cancelled);
  return response.Successful;
}

std::string EMailJobMessageText(const std::string& text) {
  std::string s = WrapText(text, 0);
  while (s.find("\r\n\r\n\r\n") != std::string::npos) s = ReplaceAll(s, "\r\n\r\n\r\n", "\r\n\r\n");
  return Trim(s);
}

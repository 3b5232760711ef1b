/*
 * Answers the SMS gateway and the e-mail job requests from state held in memory. Sms checks the
 * hash, the action, reachability, the number and its registration before it takes the lock to
 * count calls per number. AddJob and RemoveJob both go through ReadRequest, which parses the body
 * and checks the login, and then work on the job map under the same lock. Each call returns the
 * answer document together with a short note for the access log; refused requests get an error
 * document carrying their code.
 */
#include "dataserver/NotifyServices.h"

#include <optional>

#include "core/CodePage.h"
#include "core/StrUtils.h"
#include "crypt/Hashing.h"
#include "xml/XmlDom.h"
#include "xml/XmlText.h"

namespace {

// A missing name gives an empty string, which the callers treat as absent. When a name repeats in
// the query, only one of its values is used.
std::string Param(const std::multimap<std::string, std::string>& p, const std::string& name) {
  const auto it = p.find(name);
  return it == p.end() ? std::string() : it->second;
}

}  // namespace

std::string TNotifyServices::SmsOk() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Response><Status><Description>Request succeeded</Description>"
         "</Status></Response>";
}

std::string TNotifyServices::SmsError(int code) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Response><Error><ErrorCode>" + std::to_string(code) +
         "</ErrorCode></Error></Response>";
}

TServiceAnswer TNotifyServices::Sms(const std::string& target, const std::multimap<std::string, std::string>& params) {
  // The hash covers the query exactly as it was sent, up to "&hash=".
  const size_t at = target.rfind("&hash=");
  if (at == std::string::npos) return {SmsError(1), "sms=ohne-hash"};
  const std::string expected =
      THashing::HexOf(THashing::DigestOf(target.substr(0, at) + Utf8ToWin1252(options_.smsKey)), false);
  // The hash text is compared as an exact string, so its hex digits must match HexOf's output
  // character for character.
  if (target.substr(at + 6) != expected) return {SmsError(1), "sms=hash-falsch"};
  if (Param(params, "action") != "CreateJob") return {SmsError(2), "sms=aktion"};
  // Unreachability is checked only after the hash and the action, so a malformed request still
  // gets its own code while the gateway is switched off.
  if (options_.smsUnreachable) return {SmsError(201), "sms=nicht-erreichbar"};
  const std::string number = Trim(Param(params, "To"));
  if (number.empty()) return {SmsError(3), "sms=ohne-nummer"};
  // An empty registered set accepts any number. Otherwise the trimmed number must be in the set
  // exactly as written.
  if (!options_.smsRegistered.empty() && !options_.smsRegistered.count(number))
    return {SmsError(22), "sms=nicht-registriert"};
  // The lock guards smsCount_ only from here on, because every check above reads options_ and
  // nothing else.
  std::lock_guard g(lock_);
  // With a limit of 2, the third call for the same number gets 99. A refused call leaves the count
  // as it was.
  if (options_.smsDailyLimit > 0 && smsCount_[number] >= options_.smsDailyLimit) return {SmsError(99), "sms=limit"};
  ++smsCount_[number];
  return {SmsOk(), "sms=ok"};
}

std::string TNotifyServices::MailResponse(bool successful, const std::string& okText, const std::string& triggerId,
                                          int errorCode, const std::string& errorText) {
  // The namespace is kMailJobNamespaceHost followed by "/reminder". okText, errorText and
  // triggerId are escaped before they go into the markup, and the error code goes in as a number.
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rem:RESPONSE xmlns:rem=\"" +
                    std::string(kMailJobNamespaceHost) + "/reminder\" successful=\"" +
                    (successful ? "true" : "false") + "\">";
  if (successful)
    out += "<rem:OK" + (triggerId.empty() ? std::string() : " triggerId=\"" + XmlEscape(triggerId) + "\"") + ">" +
           XmlEscape(okText) + "</rem:OK>";
  else
    out += "<rem:ERRORS><rem:ERROR errorcode=\"" + std::to_string(errorCode) + "\">" + XmlEscape(errorText) +
           "</rem:ERROR></rem:ERRORS>";
  return out + "</rem:RESPONSE>";
}

namespace {

// 0 when the document is a REQUEST whose login matches; otherwise the error
// code to answer.
int CheckRequest(const TXmlDomDocument& doc, const TNotifyServiceOptions& o) {
  const TXmlDomNode root = doc.DocumentElement();
  // A missing or differently named root answers 100, the same code as unreadable XML.
  if (!root || root.Name() != "REQUEST") return 100;
  const TXmlDomNode auth = root.ChildElement("AUTH");
  const std::string user = auth.ChildElement("USERNAME").Text();
  const std::string digest = auth.ChildElement("PASSWORD").Text();
  // An empty configured user refuses every login. The password is compared as the digest of its
  // Windows-1252 bytes, so the plain password never appears in a request.
  if (o.mailUser.empty() || user != o.mailUser ||
      digest != THashing::HexOf(THashing::DigestOf(Utf8ToWin1252(o.mailPassword)), true))
    return 410;
  return 0;
}

// Reads a job request and checks its login; the answer when it is refused.
std::optional<TServiceAnswer> ReadRequest(std::string_view body, const TNotifyServiceOptions& o,
                                          TXmlDomDocument& doc) {
  try {
    doc.LoadFromString(body);
  } catch (const std::exception&) {
    // Any parse exception becomes error 100 instead of escaping to the caller.
    return TServiceAnswer{TNotifyServices::MailResponse(false, {}, {}, 100, "Anfrage nicht lesbar"), "mail=unlesbar"};
  }
  if (const int code = CheckRequest(doc, o)) {
    // CheckRequest returns only 100 or 410, so any code other than 410 means a malformed request.
    const char* text = code == 410 ? "Benutzername oder Passwort falsch" : "Anfrage falsch";
    return TServiceAnswer{TNotifyServices::MailResponse(false, {}, {}, code, text), "mail=" + std::to_string(code)};
  }
  return std::nullopt;
}

}  // namespace

TServiceAnswer TNotifyServices::AddJob(std::string_view requestBody) {
  TXmlDomDocument doc;
  if (auto refused = ReadRequest(requestBody, options_, doc)) return *refused;
  const TXmlDomNode header = doc.DocumentElement().ChildElement("HEADER");
  // The key joins ID, SUBJECT and REMINDDATE with newlines, and duplicates are found by comparing
  // the whole key. The same ID with another remind date therefore counts as a new job.
  const std::string key = header.ChildElement("ID").Text() + "\n" + header.ChildElement("SUBJECT").Text() + "\n" +
                          header.ChildElement("REMINDDATE").Text();
  // Trimming is used only for the emptiness test; the key above keeps the text untrimmed.
  if (Trim(header.ChildElement("REMINDDATE").Text()).empty())
    return {MailResponse(false, {}, {}, 300, "Erinnerungszeitpunkt fehlt"), "mail=300"};
  std::lock_guard g(lock_);
  // A linear scan over every stored job, made under the lock so that the duplicate check and the
  // insert below happen together.
  for (const auto& [id, job] : jobs_)
    if (job == key) return {MailResponse(false, {}, {}, 210, "Erinnerung besteht bereits"), "mail=210"};
  // IDs run J1, J2 and so on. The counter is not reused after a removal, so a removed job's ID
  // never comes back.
  const std::string id = "J" + std::to_string(nextJob_++);
  jobs_[id] = key;
  return {MailResponse(true, "Auftrag angelegt", id, 0, {}), "mail=add " + id};
}

TServiceAnswer TNotifyServices::RemoveJob(std::string_view requestBody) {
  TXmlDomDocument doc;
  if (auto refused = ReadRequest(requestBody, options_, doc)) return *refused;
  const std::string id = Trim(doc.DocumentElement().ChildElement("TRIGGERID").Text());
  std::lock_guard g(lock_);
  // erase returns 0 for an unknown or empty trigger ID, which answers 220.
  if (!jobs_.erase(id)) return {MailResponse(false, {}, {}, 220, "Auftrag unbekannt"), "mail=220"};
  return {MailResponse(true, "Auftrag gelöscht", {}, 0, {}), "mail=remove " + id};
}

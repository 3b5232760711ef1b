#pragma once
// The notification services the guide talks to, as a test peer and for the
// demo: the SMS gateway ("/api/index.asp", the query's hash checked with the
// key) and the e-mail job end points ("/reminder/addJob", "/reminder/removeJob",
// the login checked against the configured user and password). Jobs live in
// memory while the server runs.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

// The key the demo's service configuration and server share when none is given.
inline constexpr std::string_view kDemoSmsKey = "quovix-demo-sms";
inline constexpr std::string_view kMailJobNamespaceHost = "http://service.quovix.invalid";

struct TNotifyServiceOptions {
  std::string smsKey = std::string(kDemoSmsKey);
  // Numbers the gateway knows; empty: every number.
  std::set<std::string> smsRegistered;
  int smsDailyLimit = 0;       // jobs per number; 0: no limit
  bool smsUnreachable = false;  // every call answers error 201
  std::string mailUser;         // empty: e-mail jobs refused (no account)
  std::string mailPassword;     // never logged
};

struct TServiceAnswer {
  std::string body;
  std::string note;  // for the access log
};

class TNotifyServices {
 public:
  explicit TNotifyServices(TNotifyServiceOptions options) : options_(std::move(options)) {}
  // `target`: the raw request target (path and query as sent).
  TServiceAnswer Sms(const std::string& target, const std::multimap<std::string, std::string>& params);
  TServiceAnswer AddJob(std::string_view requestBody);
  TServiceAnswer RemoveJob(std::string_view requestBody);

  // The gateway's answer documents.
  static std::string SmsOk();
  static std::string SmsError(int code);
  static std::string MailResponse(bool successful, const std::string& okText, const std::string& triggerId,
                                  int errorCode, const std::string& errorText);

 private:
  TNotifyServiceOptions options_;
  std::mutex lock_;
  std::map<std::string, int> smsCount_;
  // trigger id -> identifier and subject
  std::map<std::string, std::string> jobs_;
  int nextJob_ = 1;
};

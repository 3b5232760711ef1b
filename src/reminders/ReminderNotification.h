#pragma once
// The notification service's messages: the SMS gateway call with its hashed
// query, and the e-mail job requests and responses with their writers and
// readers. No windows here; transfers take a cancel hook so that a worker can
// run them while the window waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "internet/InternetResult.h"
#include "internet/ProxySettings.h"

// Asked while a transfer runs; true ends it.
using TCancelHook = std::function<bool()>;

enum TSMSResult : uint8_t {
  smsJobCreated = 0,
  smsDailyLimit = 1,
  smsNoNumber = 2,
  smsNotCreated = 3,
  smsNotRegistered = 4,
  smsUnreachable = 5,
};

class TSMSHttpCall {
 public:
  static constexpr const char* kClientNumber = "16";
  static constexpr const char* kSender = "erinnerung@quovix.invalid";

  // An empty key is allowed.
  TSMSHttpCall(std::string hashKey, std::string baseUrl);
  // `dueUtc` is sent as local time. The proxy and cancel hook are used as set.
  TSMSResult Send(const std::string& body, const std::string& mobileNumber, TDateTime dueUtc);

  // The query after the base URL, values percent-encoded (blank as "+") in
  // Windows-1252; `dueLocal` as written.
  static std::string Query(std::string_view body, std::string_view number, TDateTime dueLocal);
  // The whole address: base URL, query, "&hash=" and the MD5 (lower-case hex)
  // of the query's bytes followed by the key.
  static std::string Url(const std::string& baseUrl, const std::string& query, const std::string& hashKey);
  // The gateway's answer read as the result; anything unreadable is 3.
  static TSMSResult ReadResponse(std::string_view body);

  TProxySettings Proxy;
  TCancelHook Cancelled;
  std::string LastUrl;  // the address of the last Send (tests, log without the key)

 private:
  std::string hashKey_, baseUrl_;
};

// The error codes of the e-mail service, in order.
inline constexpr int kEMailNotificationCodes[] = {0, 100, 200, 210, 220, 250, 300, 310, 320, 400, 410, 500, 510, 520};

struct TRequestEMailNotificationBase {
  virtual ~TRequestEMailNotificationBase() = default;
  std::string URL;
  TProxySettings Proxy;
  std::string UserName;
  std::string Password;  // plain in memory only; its digest is sent
};

struct TRequestEMailNotificationAdd : TRequestEMailNotificationBase {
  std::string Subject, Identifier, Sender, MessageText;
  TDateTime GeneratedDate = 0;  // 0: the moment of writing
  TDateTime RemindDate = 0;
};

struct TRequestEMailNotificationDelete : TRequestEMailNotificationBase {
  std::string TriggerId;
};

struct TResponseEMailNotificationBase {
  virtual ~TResponseEMailNotificationBase() = default;
  bool Successful = false;
  std::string Message;
  std::vector<std::string> Errors;  // "code=text"
  // A line of the error list names the code (its part before "=", any case).
  bool HasCode(int code) const;
  std::string ErrorText() const;  // the lines joined by CR LF, trimmed
};

struct TResponseEMailNotificationAdd : TResponseEMailNotificationBase {
  std::string TriggerId;
};

struct TResponseEMailNotificationDelete : TResponseEMailNotificationBase {};

// The service's namespace URIs (their paths are fixed).
inline constexpr const char* kAddJobNamespace = "http://service.quovix.invalid/reminder/addJob";
inline constexpr const char* kRemoveJobNamespace = "http://service.quovix.invalid/reminder/removeJob";

class TWriterRequestEMailNotificationBase {
 public:
  explicit TWriterRequestEMailNotificationBase(const TRequestEMailNotificationBase& request) : request_(request) {}
  virtual ~TWriterRequestEMailNotificationBase() = default;
  virtual std::string RootNamespace() const { return {}; }
  // Lines at the writer's current depth.
  virtual void WriteAuthentication(std::vector<std::string>& lines) const;
  virtual void WriteContent(std::vector<std::string>&) const {}
  virtual std::vector<std::string> WriteDocument() const;
  // The lines joined by CR LF, trimmed.
  virtual std::string Text() const;
  virtual void WriteToStream(std::string& stream) const { stream = Text(); }
  // "yyyy-mm-ddThh:nn:ss.zzzZ" of a local date-time (0: now) in UTC.
  static std::string DateText(TDateTime local);
  // MD5 of the password's Windows-1252 bytes, upper-case hex.
  static std::string PasswordDigest(const std::string& password);

 protected:
  const TRequestEMailNotificationBase& request_;
};

class TWriterRequestEMailNotificationAdd : public TWriterRequestEMailNotificationBase {
 public:
  explicit TWriterRequestEMailNotificationAdd(const TRequestEMailNotificationAdd& r)
      : TWriterRequestEMailNotificationBase(r) {}
  std::string RootNamespace() const override { return kAddJobNamespace; }
  void WriteContent(std::vector<std::string>& lines) const override;
};

class TWriterRequestEMailNotificationDelete : public TWriterRequestEMailNotificationBase {
 public:
  explicit TWriterRequestEMailNotificationDelete(const TRequestEMailNotificationDelete& r)
      : TWriterRequestEMailNotificationBase(r) {}
  std::string RootNamespace() const override { return kRemoveJobNamespace; }
  void WriteContent(std::vector<std::string>& lines) const override;
};

class TXmlDomNode;

class TReaderResponseEMailNotificationBase {
 public:
  explicit TReaderResponseEMailNotificationBase(TResponseEMailNotificationBase& response) : response_(response) {}
  virtual ~TReaderResponseEMailNotificationBase() = default;
  virtual void ReadContent(const TXmlDomNode& root);
  virtual bool CheckDocumentElement(const TXmlDomNode& root) const;
  // Unreadable documents leave the response unsuccessful.
  virtual void Parse(std::string_view stream);
  static void Read(std::string_view stream, TResponseEMailNotificationBase& response);

 protected:
  TResponseEMailNotificationBase& response_;
};

class TReaderResponseEMailNotificationBaseAdd : public TReaderResponseEMailNotificationBase {
 public:
  explicit TReaderResponseEMailNotificationBaseAdd(TResponseEMailNotificationAdd& r)
      : TReaderResponseEMailNotificationBase(r), add_(r) {}
  void ReadContent(const TXmlDomNode& root) override;
  static void Read(std::string_view stream, TResponseEMailNotificationAdd& response);

 private:
  TResponseEMailNotificationAdd& add_;
};

class TReaderResponseEMailNotificationBaseDelete : public TReaderResponseEMailNotificationBase {
 public:
  using TReaderResponseEMailNotificationBase::TReaderResponseEMailNotificationBase;
  static void Read(std::string_view stream, TResponseEMailNotificationDelete& response);
};

class TEMailNotification {
 public:
  // Raise EInternetIndyException when the transfer fails.
  static bool AddJob(const TRequestEMailNotificationAdd& request, TResponseEMailNotificationAdd& response,
                     const TCancelHook& cancelled = {});
  static bool RemoveJob(const TRequestEMailNotificationDelete& request, TResponseEMailNotificationDelete& response,
                        const TCancelHook& cancelled = {});
};

// The message text of an e-mail job: wrapped at 76, runs of three or more
// line breaks down to two, trimmed.
std::string EMailJobMessageText(const std::string& text);

#pragma once
// Serves a data folder over HTTP on a loopback address: GET and HEAD of
// regular files below the root, nothing else. The path is decoded once. A
// path that would leave the root (a ".." segment, a symbolic link pointing
// out) is refused with 403, hidden names too; a missing file is 404.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dataserver/Faults.h"
#include "dataserver/NotifyServices.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

struct TDataServerOptions {
  std::string root;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::vector<TFaultRule> faults;
  std::ostream* accessLog = nullptr;  // one line per request; none when null
  int threads = 16;
  // The SMS gateway and e-mail job end points; none when null.
  TNotifyServices* services = nullptr;
};

class TDataServer {
 public:
  // EDataServerError when the root is no readable folder.
  explicit TDataServer(TDataServerOptions options);
  ~TDataServer();
  TDataServer(const TDataServer&) = delete;
  TDataServer& operator=(const TDataServer&) = delete;

  // Binds and returns the port; EDataServerError "<host>:<port>: ..." when the
  // port is taken or cannot be had. Connections queue from here on.
  int Bind();
  // Serves until Stop (call Bind first).
  void Run();
  // Bind, then Run on a thread of its own.
  int Start();
  // Ends Run, cuts short injected delays; safe from any thread and twice.
  void Stop();
  int Port() const { return FPort; }
  std::string Url() const;
  // Requests answered so far.
  uint64_t RequestCount() const { return FRequests.load(); }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  // The canonical file for a request path, or the status to answer.
  int Resolve(const std::string& path, std::string& file) const;
  const TFaultRule* TakeFault(const std::string& path);
  void Log(const httplib::Request& req, int status, size_t bytes, const TFaultRule* fault,
           const std::string& note = {});
  // A service call: its fault rule first (delay, status), then `answer`.
  void HandleService(const httplib::Request& req, httplib::Response& res,
                     const std::function<TServiceAnswer()>& answer);

  TDataServerOptions FOptions;
  std::string FRoot;  // canonical, no trailing "/"
  std::unique_ptr<httplib::Server> FServer;
  std::vector<int> FFaultUses;
  std::mutex FFaultLock;
  std::mutex FLogLock;
  std::mutex FStopLock;
  std::condition_variable FStopped;
  bool FStopping = false;
  std::atomic<uint64_t> FRequests{0};
  int FPort = 0;
  std::thread FThread;
};

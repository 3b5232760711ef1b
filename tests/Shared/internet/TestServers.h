#pragma once
// Loopback peers for the transfer tests: an HTTP server, a raw socket server
// for broken responses, a gate a handler can stall on, and a scratch folder.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TLoopbackServer {
 public:
  TLoopbackServer() = default;
  ~TLoopbackServer() { Stop(); }
  void Start() {
    Server.set_tcp_nodelay(true);
    FPort = Server.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running()) std::this_thread::yield();
  }
  void Stop() {
    Server.stop();
    if (FThread.joinable()) FThread.join();
  }
  int Port() const { return FPort; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }

  httplib::Server Server;

 private:
  int FPort = 0;
  std::thread FThread;
};

// A handler waits here until the test releases it (or a generous safety limit).
class TGate {
 public:
  // True when released, false when the limit ran out.
  bool Wait() {
    std::unique_lock lock(FLock);
    FWaiting = true;
    FCv.notify_all();
    return FCv.wait_for(lock, std::chrono::seconds(30), [&] { return FReleased; });
  }
  void Release() {
    std::lock_guard lock(FLock);
    FReleased = true;
    FCv.notify_all();
  }
  bool Released() {
    std::lock_guard lock(FLock);
    return FReleased;
  }

 private:
  std::mutex FLock;
  std::condition_variable FCv;
  bool FWaiting = false;
  bool FReleased = false;
};

// Answers every connection with the same bytes after reading the request head, then closes.
class TRawServer {
 public:
  explicit TRawServer(std::string response) : FResponse(std::move(response)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FSocket, 8);
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TRawServer() {
    ::shutdown(FSocket, SHUT_RDWR);
    FThread.join();
    ::close(FSocket);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }

 private:
  void Run() {
    while (true) {
      const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      size_t done = 0;
      while (done < FResponse.size()) {
        const ssize_t n = ::send(c, FResponse.data() + done, FResponse.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  std::string FResponse;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
};

// A port nobody listens on.
inline int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

class TTempDir {
 public:
  TTempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "quovix-inet-XXXXXX").string();
    FPath = ::mkdtemp(t.data()) ? t + "/" : std::string();
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(FPath)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  std::string FPath;
};

/*
 * Implements TDataServer, a static file server for a data folder built on cpp-httplib, with
 * optional notification end points and rule-driven fault injection. The constructor canonicalises
 * the root and registers the handlers. Bind and then Run, or Start, which runs on its own thread,
 * serve until Stop. A file request passes through Handle: count it, take a fault rule, possibly
 * wait, Resolve the path to a canonical file under the root, read it, then apply status, damage or
 * truncation faults before answering and logging. Service requests take the same delay and status
 * steps in HandleService before the supplied answer is called.
 */
#include "dataserver/DataServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "dataserver/Listing.h"

namespace {

// The read limit for served files. A failed read in Handle becomes 403.
constexpr size_t kMaxServedFile = size_t(256) << 20;

// Resolves symbolic links, "." and "..". It returns an empty string when the path cannot be
// resolved, and callers treat empty as failure.
std::string CanonicalPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return {};
  return buf;
}

std::string ContentType(const std::string& file) {
  // Compares the extension case-insensitively, so BILD.JPG gives image/jpeg. Unknown extensions
  // fall back to a binary type.
  const std::string ext = AsciiLowerCase(ExtractFileExt(file));
  if (ext == ".xml") return "text/xml; charset=utf-8";
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".bmp") return "image/bmp";
  if (ext == ".gif") return "image/gif";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

std::string LogStamp() {
  // Local time with its zone offset, in the usual access-log layout.
  const time_t now = ::time(nullptr);
  struct tm tm {};
  ::localtime_r(&now, &tm);
  char buf[64];
  ::strftime(buf, sizeof buf, "%d/%b/%Y:%H:%M:%S %z", &tm);
  return buf;
}

// Only SO_REUSEADDR: a port another server listens on must fail to bind.
// TCP_NODELAY (inherited by accepted sockets): header and body go out as
// separate writes, and delayed acknowledgements would stall keep-alive clients.
void SocketOptions(int sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

}  // namespace

TDataServer::TDataServer(TDataServerOptions options) : FOptions(std::move(options)) {
  FRoot = CanonicalPath(FOptions.root);
  struct stat st {};
  // The root must resolve, be a directory, and be readable and searchable by this process.
  if (FRoot.empty() || ::stat(FRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(FRoot.c_str(), R_OK | X_OK) != 0)
    throw EDataServerError(FOptions.root + ": Ordner fehlt oder kann nicht gelesen werden");
  // Holds one use counter per fault rule, at the same index as FOptions.faults.
  FFaultUses.assign(FOptions.faults.size(), 0);
  FServer = std::make_unique<httplib::Server>();
  // A threads option below 2 is raised to 2.
  const int threads = std::max(2, FOptions.threads);
  FServer->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  FServer->set_socket_options(SocketOptions);
  FServer->set_keep_alive_timeout(2);
  if (TNotifyServices* services = FOptions.services) {
    // The service routes are registered before the catch-all GET, so these paths reach their own
    // handlers.
    FServer->Get("/api/index.asp", [this, services](const httplib::Request& req, httplib::Response& res) {
      HandleService(req, res, [&] { return services->Sms(req.target, req.params); });
    });
    FServer->Post("/reminder/addJob", [this, services](const httplib::Request& req, httplib::Response& res) {
      HandleService(req, res, [&] { return services->AddJob(req.body); });
    });
    FServer->Post("/reminder/removeJob", [this, services](const httplib::Request& req, httplib::Response& res) {
      HandleService(req, res, [&] { return services->RemoveJob(req.body); });
    });
  }
  // Every other GET path goes to Handle.
  FServer->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
}

TDataServer::~TDataServer() {
  // Stop must come before the join, or the serving thread would never return from listening.
  Stop();
  if (FThread.joinable()) FThread.join();
}

int TDataServer::Bind() {
  if (FOptions.port < 0 || FOptions.port > 65535)
    throw EDataServerError("--port: " + std::to_string(FOptions.port) + " ist keine Portnummer");
  // Port 0 asks for any free port. The port actually bound is stored, so Port and Url report it.
  if (FOptions.port == 0) {
    FPort = FServer->bind_to_any_port(FOptions.host);
    if (FPort <= 0) throw EDataServerError(FOptions.host + ":0: kein freier Port zu bekommen");
  } else {
    if (!FServer->bind_to_port(FOptions.host, FOptions.port))
      throw EDataServerError(FOptions.host + ":" + std::to_string(FOptions.port) +
                             ": Port ist belegt oder nicht verfügbar");
    FPort = FOptions.port;
  }
  return FPort;
}

void TDataServer::Run() {
  {
    std::lock_guard g(FStopLock);
    // Checking the flag under the lock means a Stop before Run makes Run return without listening.
    if (FStopping) return;
  }
  FServer->listen_after_bind();
}

int TDataServer::Start() {
  const int port = Bind();
  // The destructor joins this thread.
  FThread = std::thread([this] { Run(); });
  return port;
}

void TDataServer::Stop() {
  {
    std::lock_guard g(FStopLock);
    // The flag is set before waking waiters, so a delayed request sees it and ends its wait early.
    FStopping = true;
  }
  FStopped.notify_all();
  if (FServer) FServer->stop();
}

std::string TDataServer::Url() const { return "http://" + FOptions.host + ":" + std::to_string(FPort) + "/"; }

// Returns 400 for a path that is not absolute, 403 for control characters, backslashes, dot
// segments or an escape from the root, and 404 for anything missing or not a regular file. For
// example, /bilder/../x is refused at ".." before the filesystem is consulted.
int TDataServer::Resolve(const std::string& path, std::string& file) const {
  if (path.empty() || path.front() != '/') return 400;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    // The path arrives decoded once; a "%" left in it is part of the name.
    if (c == '\\' || b < 0x20 || b == 0x7F) return 403;
  }
  std::string candidate = FRoot;
  for (const std::string& segment : SplitString(path, '/')) {
    // Repeated slashes produce empty segments that are skipped, so //programme//a.dat maps like
    // /programme/a.dat.
    if (segment.empty()) continue;
    if (segment.front() == '.') return 403;  // "..", "." and hidden names
    candidate += '/';
    candidate += segment;
  }
  const std::string real = CanonicalPath(candidate);
  if (real.empty()) return 404;
  // Adding "/" makes a sibling such as /srv/data2 fail for root /srv/data. A symbolic link that
  // points out of the root is caught here by its canonical path.
  if (real != FRoot && !real.starts_with(FRoot + "/")) return 403;
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 404;
  file = real;
  return 200;
}

const TFaultRule* TDataServer::TakeFault(const std::string& path) {
  // The first matching rule with uses left wins, in option order. The lock makes check and count
  // one step across worker threads.
  std::lock_guard g(FFaultLock);
  for (size_t i = 0; i < FOptions.faults.size(); ++i) {
    const TFaultRule& rule = FOptions.faults[i];
    if (!FaultPatternMatches(rule.pattern, path)) continue;
    // A negative times means unlimited. With times 2, the first two matching requests get the rule
    // and the third falls through to later rules.
    if (rule.times >= 0 && FFaultUses[i] >= rule.times) continue;
    ++FFaultUses[i];
    return &rule;
  }
  return nullptr;
}

void TDataServer::Handle(const httplib::Request& req, httplib::Response& res) {
  // Counts every request, including those that are refused.
  ++FRequests;
  const TFaultRule* fault = TakeFault(req.path);
  if (fault && fault->delayMs > 0) {
    // Waiting on the stop condition instead of sleeping lets Stop cut the delay short.
    std::unique_lock lock(FStopLock);
    FStopped.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [this] { return FStopping; });
  }
  std::string file;
  int status = Resolve(req.path, file);
  // A fault status replaces the resolved status even when the file exists.
  if (fault && fault->status != 0) status = fault->status;
  std::string body;
  if (status == 200 && !TryReadWholeFile(file, body, kMaxServedFile)) status = 403;
  if (status != 200) {
    res.status = status;
    res.set_content(std::to_string(status) + "\n", "text/plain; charset=utf-8");
    Log(req, status, 0, fault);
    return;
  }
  if (fault && fault->damage && !body.empty()) {
    // Damage inverts all bits of one byte, at the given offset or at the middle. A 10-byte body is
    // changed at index 5, and an offset past the end changes nothing.
    const size_t at = fault->damageOffset ? static_cast<size_t>(*fault->damageOffset) : body.size() / 2;
    if (at < body.size()) body[at] = static_cast<char>(~static_cast<unsigned char>(body[at]));
  }
  res.status = 200;
  const size_t size = body.size();
  // Truncation announces the full length but sends only keep bytes. For example, a 1000-byte body
  // with cutAfter 300 stops after 300 bytes.
  if (fault && fault->cutAfter) {
    const size_t keep = std::min(size, static_cast<size_t>(*fault->cutAfter));
    // The body moves into a shared_ptr because the provider is called after Handle has returned.
    auto data = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(size, ContentType(file), [data, keep](size_t offset, size_t length, httplib::DataSink& sink) {
      if (offset >= keep) return false;  // the connection closes short of the announced length
      sink.write(data->data() + offset, std::min(length, keep - offset));
      return true;
    });
    // The log records the bytes actually sent, not the announced length.
    Log(req, 200, keep, fault);
    return;
  }
  res.set_content(std::move(body), ContentType(file));
  Log(req, 200, size, fault);
}

void TDataServer::HandleService(const httplib::Request& req, httplib::Response& res,
                                const std::function<TServiceAnswer()>& answer) {
  ++FRequests;
  const TFaultRule* fault = TakeFault(req.path);
  if (fault && fault->delayMs > 0) {
    std::unique_lock lock(FStopLock);
    FStopped.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [this] { return FStopping; });
  }
  // A fault status answers without calling answer at all. Damage and truncation do not apply to
  // service answers.
  if (fault && fault->status != 0) {
    res.status = fault->status;
    res.set_content(std::to_string(fault->status) + "\n", "text/plain; charset=utf-8");
    Log(req, fault->status, 0, fault);
    return;
  }
  TServiceAnswer a = answer();
  res.status = 200;
  const size_t size = a.body.size();
  res.set_content(std::move(a.body), "text/xml; charset=utf-8");
  Log(req, 200, size, fault, a.note);
}

void TDataServer::Log(const httplib::Request& req, int status, size_t bytes, const TFaultRule* fault,
                      const std::string& note) {
  if (!FOptions.accessLog) return;
  // The decoded path may hold line breaks; a log line stays one line.
  std::string path = req.path;
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"') c = '?';
  std::string line = req.remote_addr + " - - [" + LogStamp() + "] \"" + req.method + " " + path + " " +
                     req.version + "\" " + std::to_string(status) + " " + std::to_string(bytes);
  if (fault) line += " fault=\"" + fault->text + "\"";
  if (!note.empty()) line += " " + note;
  line += '\n';
  // Building the line first and writing it under the lock keeps lines from concurrent requests
  // from mixing.
  std::lock_guard g(FLogLock);
  *FOptions.accessLog << line << std::flush;
}

/*
 * Routes each log line that passes the mode filter to a file, stderr and an in-memory message
 * list, under the logger's own recursive mutex. Lines the file could not take are kept in the list
 * as owed, with their byte total, and are written ahead of the next line that reaches the file.
 * The oldest owed lines beyond the file's maximum size stop being owed. A process-wide registry
 * names the current logger, falling back to a permanent inactive one. TLoggingRichEdit adds
 * colours per level, and TLstLogger is a bounded queue that drops its oldest line when full.
 */
#include "logging/Logging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

// Never destroyed, so a logger freed during static destruction still finds it.
struct TRegistry {
  std::recursive_mutex lock;
  TLogging* current = nullptr;
  TLogging* inactive = nullptr;
};

TRegistry& Registry() {
  static TRegistry* r = new TRegistry;
  return *r;
}

void Register(TLogging* logger) {
  auto& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  r.current = logger;
}

void WriteAll(int fd, std::string_view data) {
  if (const int err = WriteAllToFd(fd, data)) throw EFileError(std::string("write: ") + std::strerror(err));
}

// Example: an error line becomes "Fehler : <stamp> - text" followed by CR LF.
std::string FileLine(TLogLevel level, std::string_view datedLine) {
  std::string line(LogLevelName(level));
  line += ": ";
  line += datedLine;
  line += "\r\n";
  return line;
}

}  // namespace

std::string_view LogLevelName(TLogLevel level) {
  switch (level) {
    case llInfo: return "Info   ";
    case llWarning: return "Warnung";
    case llError: return "Fehler ";
    case llAssert: return "Assert ";
    default: return {};
  }
}

bool LogModeAccepts(TLogMode mode, TLogLevel level) {
  switch (mode) {
    case lmAll: return true;
    // Only levels 1 to 3 pass; under any mode other than lmAll and lmWarnings nothing is logged.
    case lmWarnings: return level >= 1 && level <= 3;
    default: return false;
  }
}

TLogOutputs LogOutputFromNumber(int number) {
  // Example: 0 gives 1, 1 gives 2 and 2 gives 4; any other number gives no output.
  return number >= 0 && number <= 2 ? static_cast<TLogOutputs>(1u << number) : 0;
}

std::string DefaultLogFileName() { return ChangeFileExt(ProgramFilePath(), ".log"); }

std::string ExceptionClassName(const std::exception& e) {
  const char* raw = typeid(e).name();
  int status = 0;
  // Falls back to the raw mangled name when demangling fails; free also accepts the null result in
  // that case.
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : raw;
  std::free(demangled);
  return name;
}

// ---- TLogMessageList ----

const TLogMessageList::TEntry& TLogMessageList::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size())
    throw std::out_of_range(Format("TLogMessageList: Index out of range (%d)", {index}));
  return entries_[static_cast<size_t>(index)];
}

void TLogMessageList::Add(std::string_view text, TLogLevel level) { AddEntry(text, level, false); }

void TLogMessageList::AddEntry(std::string_view text, TLogLevel level, bool fileOwed) {
  entries_.push_back({std::string(text), level, fileOwed});
  // owedBytes_ always equals the summed text sizes of the entries still flagged fileOwed; EraseAt
  // and Clear keep it so.
  if (fileOwed) owedBytes_ += text.size();
}

const std::string& TLogMessageList::Text(int index) const { return At(index).text; }

TLogLevel TLogMessageList::Level(int index) const { return At(index).level; }

void TLogMessageList::Delete(int index) {
  // Only the range check is wanted here.
  At(index);
  EraseAt(static_cast<size_t>(index));
}

void TLogMessageList::EraseAt(size_t index) {
  if (entries_[index].fileOwed) owedBytes_ -= entries_[index].text.size();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TLogMessageList::Clear() {
  entries_.clear();
  owedBytes_ = 0;
}

// ---- TLogging ----

TLogging::TLogging(TLogMode mode, const std::string& fileName, TLogOutputs outputs, bool makeCurrent)
    : TLogging(mode, fileName, outputs, makeCurrent, std::make_unique<TLogMessageList>()) {}

TLogging::TLogging(TLogMode mode, const std::string& fileName, TLogOutputs outputs, bool makeCurrent,
                   std::unique_ptr<TLogMessageList> list)
    : outputs_(outputs),
      fileName_(fileName.empty() ? DefaultLogFileName() : fileName),
      mode_(mode),
      list_(std::move(list)),
      clock_([] { return Now(); }) {
  // Registering replaces any current logger without notifying it.
  if (makeCurrent) Register(this);
}

TLogging::~TLogging() {
  auto& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  // Only this logger's own registration is cleared; another current logger stays.
  if (r.current == this) r.current = nullptr;
}

TLogging& TLogging::CurrentLogger() {
  auto& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  if (!r.current) {
    // Made once and kept for the life of the process.
    if (!r.inactive) r.inactive = new TLogging(lmNone, "", loFile, false);
    r.current = r.inactive;
  }
  return *r.current;
}

void TLogging::LogCurrent(std::string_view text, TLogLevel level) {
  auto& r = Registry();
  // The registry lock is held through the call, so a logger's destructor, which takes the same
  // lock, cannot unregister it midway.
  std::lock_guard<std::recursive_mutex> g(r.lock);
  CurrentLogger().Log(text, level);
}

void TLogging::SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  clock_ = std::move(clock);
}

void TLogging::Log(std::string_view text, TLogLevel level) {
  // The mode is checked before locking, so filtered lines cost nothing.
  if (!LogModeAccepts(mode_, level)) return;
  try {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string dated = FormatLogStamp(clock_());
    dated += " - ";
    dated += text;
    bool written = false;
    bool fileFailed = false;
    if (outputs_ & loFile) {
      try {
        AppendToFile(dated, level);
        written = true;
      } catch (...) {
        fileFailed = true;
      }
    }
    // The stderr line carries no time stamp, unlike the file and list lines.
    if (outputs_ & loDebugOutput) {
      std::string line(LogLevelName(level));
      line += ": ";
      line += text;
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stderr);
      written = true;
    }
    // The list also takes a line no output received, as when no outputs are set, and a line the
    // file refused, which is flagged as owed.
    if ((outputs_ & loList) || !written || fileFailed) {
      list_->AddEntry(dated, level, fileFailed);
      if (fileFailed) DropOwedOverflow();
    }
  } catch (...) {
    // Logging never raises; a line that cannot even be queued is lost.
  }
}

void TLogging::AppendToFile(const std::string& datedLine, TLogLevel level) {
  // Opened first, so an unwritable file costs no work on the owed lines.
  const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // Throws out of AppendToFile; Log catches it and keeps the line owed.
  if (fd < 0) throw EFileError(std::string("open: ") + std::strerror(errno));
  std::deque<TLogMessageList::TEntry>& entries = list_->entries_;
  struct stat st {};
  try {
    std::string data;
    // Owed lines go first, in list order, so the file stays chronological. Everything is converted
    // to Windows-1252 and written in one call.
    if (list_->owedBytes_ > 0)
      for (const auto& e : entries)
        if (e.fileOwed) data += FileLine(e.level, e.text);
    data += FileLine(level, datedLine);
    WriteAll(fd, Utf8ToWin1252(data));
    // A failed fstat counts as size 0 and so never triggers a trim.
    if (::fstat(fd, &st) != 0) st.st_size = 0;
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);

  // Owed lines leave the list only now that they are in the file; lines that
  // are also shown in the list stay there for the window.
  const bool keepForList = (outputs_ & loList) != 0;
  // Walks backwards so EraseAt does not shift the entries still to be visited.
  for (size_t i = entries.size(); i-- > 0;) {
    if (!entries[i].fileOwed) continue;
    if (keepForList) {
      list_->owedBytes_ -= entries[i].text.size();
      entries[i].fileOwed = false;
    } else {
      list_->EraseAt(i);
    }
  }
  // Example: with maxSizeKB_ 1000, a file of 1,024,001 bytes or more is trimmed.
  if (st.st_size > static_cast<off_t>(maxSizeKB_) * 1024) TrimFile();
}

void TLogging::TrimFile() {
  // Only the tail survives, so only the tail is read.
  try {
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    std::string tail;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(maxSizeKB_) * 1024;
    if (ok) {
      tail.resize(static_cast<size_t>(keptSizeKB_) * 1024);
      // Example: a 1,100 KB file with keptSizeKB_ 500 is read from 600 KB onward, keeping its last
      // 512,000 bytes.
      const off_t from = st.st_size - static_cast<off_t>(tail.size());
      size_t done = 0;
      while (ok && done < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + done, tail.size() - done, from + static_cast<off_t>(done));
        // An interrupted read is retried. An end of file before the tail is full leaves ok false,
        // and the file is left untouched.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
      }
    }
    ::close(fd);
    if (ok) WriteFileAtomic(fileName_, tail);
  } catch (...) {
    // The line is written; the next one tries the trim again.
  }
}

void TLogging::DropOwedOverflow() {
  // The file keeps only its last part anyway, so older owed lines beyond its
  // maximum size could never survive a trim.
  const size_t limit = static_cast<size_t>(maxSizeKB_) * 1024;
  auto& entries = list_->entries_;
  // Walks from the front, so the oldest owed lines go first, until the owed bytes fit within the
  // file's maximum size.
  for (size_t i = 0; i < entries.size() && list_->owedBytes_ > limit;) {
    if (!entries[i].fileOwed) {
      ++i;
      continue;
    }
    ++dropped_;
    // With list output the line stays visible and only loses its owed flag; otherwise it is
    // erased. Either way it counts in dropped_.
    if (outputs_ & loList) {
      list_->owedBytes_ -= entries[i].text.size();
      entries[i].fileOwed = false;
      ++i;
    } else {
      list_->EraseAt(i);
    }
  }
}

void TLogging::LogException(const std::exception& e, std::string_view extra) {
  try {
    // Example: a std::runtime_error "x" with extra "y" is logged as the error "std::runtime_error:
    // x (y)".
    const std::string text = extra.empty()
                                 ? Format("%s: %s", {ExceptionClassName(e), e.what()})
                                 : Format("%s: %s (%s)", {ExceptionClassName(e), e.what(), extra});
    Log(text, llError);
  } catch (...) {
  }
}

void TLogging::ClearList() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  list_->Clear();
}

TLogMessageList TLogging::CopyOfList() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Returns a copy, so callers can read it without holding the logger's lock.
  return *list_;
}

int TLogging::ListCount() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return list_->Count();
}

uint64_t TLogging::DroppedLines() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return dropped_;
}

// ---- TLoggingRichEdit ----

TLoggingRichEdit::TLoggingRichEdit(TLogMode mode, const std::string& fileName, TLogOutputs outputs,
                                   bool makeCurrent)
    : TLogging(mode, fileName, outputs, makeCurrent, std::make_unique<TLogMessageListRichEdit>()) {}

TLogColor TLoggingRichEdit::Color(TLogLevel level) const {
  std::lock_guard<std::recursive_mutex> g(Lock());
  // Levels from 4 up have no slot and get a default colour; setting a colour for them is ignored.
  return level < 4 ? colors_[level] : TLogColor{};
}

void TLoggingRichEdit::SetColor(TLogLevel level, TLogColor color) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (level < 4) colors_[level] = color;
}

void TLoggingRichEdit::ShowInRichEdit(IRichEditLog& control, const TLogLevelSet& levels) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  const TLogMessageList& list = List();
  for (int i = 0; i < list.Count(); ++i) {
    const TLogLevel level = list.Level(i);
    // Color takes the same recursive mutex again, which nesting allows.
    if (levels.test(level)) control.AppendLine(list.Text(i), Color(level));
  }
  // Scrolls once after all lines are added, not once per line.
  control.ScrollToCaret();
}

// ---- TLstLogger ----

TLstLogger::TLstLogger(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

bool TLstLogger::Add(std::string_view text, TLogLevel level, bool* wasEmpty) {
  std::lock_guard<std::mutex> g(lock_);
  // Reported before the closed test, so callers learn whether the queue was empty even when the
  // line is refused.
  if (wasEmpty) *wasEmpty = list_.Count() == 0;
  if (closed_) {
    ++dropped_;
    return false;
  }
  // Nothing drains while the user-interface thread hangs; the newest lines are
  // the ones worth keeping, as in the trimmed file.
  if (static_cast<size_t>(list_.Count()) >= capacity_) {
    // Example: with capacity 3 and three lines queued, a fourth line removes the oldest and counts
    // one drop.
    list_.Delete(0);
    ++dropped_;
  }
  list_.Add(text, level);
  return true;
}

bool TLstLogger::Pop(std::string& text, TLogLevel& level) {
  std::lock_guard<std::mutex> g(lock_);
  if (list_.Count() == 0) return false;
  // Lines leave in insertion order, and the text is moved out rather than copied.
  auto& front = list_.entries_.front();
  text = std::move(front.text);
  level = front.level;
  list_.entries_.pop_front();
  return true;
}

int TLstLogger::Count() const {
  std::lock_guard<std::mutex> g(lock_);
  return list_.Count();
}

uint64_t TLstLogger::Dropped() const {
  std::lock_guard<std::mutex> g(lock_);
  return dropped_;
}

void TLstLogger::Close() {
  std::lock_guard<std::mutex> g(lock_);
  // After Close, Add refuses every line and counts it as dropped, while Pop still drains what is
  // queued.
  closed_ = true;
}

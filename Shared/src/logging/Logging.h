#pragma once
// The leveled logger: lines go to a trimmed log file beside the program, to the
// debugger output (stderr) and/or to an in-memory list that a log window shows.
// Logging never raises to its caller.
#include <bitset>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/DateTime.h"

using TLogLevel = uint8_t;
constexpr TLogLevel llInfo = 0;
constexpr TLogLevel llWarning = 1;
constexpr TLogLevel llError = 2;
constexpr TLogLevel llAssert = 3;

// Which levels are accepted; any other value logs nothing.
using TLogMode = uint8_t;
constexpr TLogMode lmNone = 0;
constexpr TLogMode lmAll = 1;
constexpr TLogMode lmWarnings = 2;  // levels 1 to 3

using TLogOutputs = uint8_t;
constexpr TLogOutputs loDebugOutput = 1;
constexpr TLogOutputs loFile = 2;
constexpr TLogOutputs loList = 4;

// Seven characters each ("Info   ", "Warnung", "Fehler ", "Assert "); empty for
// any other level.
std::string_view LogLevelName(TLogLevel level);
bool LogModeAccepts(TLogMode mode, TLogLevel level);
// Output number 0..2 as its flag (1, 2, 4); 0 for any other number.
TLogOutputs LogOutputFromNumber(int number);
// The program's path with the extension ".log".
std::string DefaultLogFileName();
// Demangled dynamic type of an exception, e.g. "std::runtime_error".
std::string ExceptionClassName(const std::exception& e);

// Queued lines with their levels, oldest first.
class TLogMessageList {
 public:
  TLogMessageList() = default;
  TLogMessageList(const TLogMessageList&) = default;
  TLogMessageList& operator=(const TLogMessageList&) = default;
  virtual ~TLogMessageList() = default;
  void Add(std::string_view text, TLogLevel level);
  int Count() const { return static_cast<int>(entries_.size()); }
  // Both throw std::out_of_range for a bad index.
  const std::string& Text(int index) const;
  TLogLevel Level(int index) const;
  void Delete(int index);
  void Clear();

 private:
  friend class TLogging;
  friend class TLstLogger;
  struct TEntry {
    std::string text;
    TLogLevel level;
    // Still to be written to the log file (its write failed).
    bool fileOwed;
  };
  const TEntry& At(int index) const;
  void AddEntry(std::string_view text, TLogLevel level, bool fileOwed);
  void EraseAt(size_t index);

  std::deque<TEntry> entries_;
  size_t owedBytes_ = 0;
};

class TLogMessageListRichEdit : public TLogMessageList {};

class TLogging {
 public:
  static constexpr int32_t kMaxSizeKB = 400;
  static constexpr int32_t kKeptSizeKB = 200;

  // An empty file name means DefaultLogFileName(). With makeCurrent the logger
  // becomes the process's current logger until it is destroyed.
  TLogging(TLogMode mode, const std::string& fileName, TLogOutputs outputs, bool makeCurrent = true);
  virtual ~TLogging();
  TLogging(const TLogging&) = delete;
  TLogging& operator=(const TLogging&) = delete;

  // Safe from any thread; the update worker and the user-interface thread share
  // the current logger.
  virtual void Log(std::string_view text, TLogLevel level);
  // Level 2, "Class: message (extra)" or "Class: message".
  virtual void LogException(const std::exception& e, std::string_view extra = {});
  void ClearList();

  TLogMode Mode() const { return mode_; }
  TLogOutputs Outputs() const { return outputs_; }
  const std::string& FileName() const { return fileName_; }
  int32_t MaxSizeKB() const { return maxSizeKB_; }
  int32_t KeptSizeKB() const { return keptSizeKB_; }
  // A copy, since other threads may be logging.
  TLogMessageList CopyOfList() const;
  int ListCount() const;
  // Owed file lines given up because the file stayed unwritable.
  uint64_t DroppedLines() const;
  // Tests fix the time stamps.
  void SetClock(std::function<TDateTime()> clock);

  // The current logger; when there is none an inactive one (mode 0, default file
  // name) becomes current. The reference is valid while that logger lives; code
  // on other threads should use LogCurrent.
  static TLogging& CurrentLogger();
  // Logs through the current logger, which cannot be destroyed meanwhile.
  static void LogCurrent(std::string_view text, TLogLevel level);

 protected:
  TLogging(TLogMode mode, const std::string& fileName, TLogOutputs outputs, bool makeCurrent,
           std::unique_ptr<TLogMessageList> list);
  std::recursive_mutex& Lock() const { return lock_; }
  // Only while holding Lock().
  TLogMessageList& List() { return *list_; }

 private:
  void AppendToFile(const std::string& datedLine, TLogLevel level);
  void TrimFile();
  void DropOwedOverflow();

  TLogOutputs outputs_;
  std::string fileName_;
  TLogMode mode_;
  std::unique_ptr<TLogMessageList> list_;
  int32_t maxSizeKB_ = kMaxSizeKB;
  int32_t keptSizeKB_ = kKeptSizeKB;
  std::function<TDateTime()> clock_;
  uint64_t dropped_ = 0;
  mutable std::recursive_mutex lock_;
};

struct TLogColor {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const TLogColor&) const = default;
};

// What the log window's rich-text control offers the logger.
class IRichEditLog {
 public:
  virtual ~IRichEditLog() = default;
  virtual void AppendLine(std::string_view text, TLogColor color) = 0;
  virtual void ScrollToCaret() = 0;
};

using TLogLevelSet = std::bitset<256>;
inline TLogLevelSet AllLogLevels() { return TLogLevelSet().set(); }

class TLoggingRichEdit : public TLogging {
 public:
  static constexpr TLogColor kInfoColor{128, 128, 128};
  static constexpr TLogColor kWarningColor{128, 0, 0};
  static constexpr TLogColor kErrorColor{255, 0, 0};

  TLoggingRichEdit(TLogMode mode, const std::string& fileName, TLogOutputs outputs, bool makeCurrent = true);

  // Black for levels without a colour of their own.
  TLogColor Color(TLogLevel level) const;
  void SetColor(TLogLevel level, TLogColor color);
  // Appends every queued line whose level is in `levels`, leaving the list as it is.
  void ShowInRichEdit(IRichEditLog& control, const TLogLevelSet& levels);

 private:
  TLogColor colors_[4] = {kInfoColor, kWarningColor, kErrorColor, kErrorColor};
};

// The thread logger's queue: any thread adds, the user-interface side pops.
// Bounded: when full, the oldest line is dropped and counted.
class TLstLogger {
 public:
  static constexpr size_t kDefaultCapacity = 10000;
  explicit TLstLogger(size_t capacity = kDefaultCapacity);

  // False when the queue was closed (the line is counted as dropped).
  // `wasEmpty` tells whether the line is the only one queued now.
  bool Add(std::string_view text, TLogLevel level, bool* wasEmpty = nullptr);
  bool Pop(std::string& text, TLogLevel& level);
  int Count() const;
  uint64_t Dropped() const;
  // Later Adds are refused.
  void Close();

 private:
  mutable std::mutex lock_;
  TLogMessageList list_;
  size_t capacity_;
  uint64_t dropped_ = 0;
  bool closed_ = false;
};

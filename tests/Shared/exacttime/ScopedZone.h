/*
 * The previous values are kept as optionals, so a variable that was unset is unset again rather
 * than set to an empty string. tzset after each change makes the C library's local-time functions
 * follow the new zone.
 */
#pragma once
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

// Sets $TZ (and optionally $TZDIR) for one test and restores both.
class TScopedZone {
 public:
  explicit TScopedZone(const std::string& tz, const std::string& tzdir = {}) {
    Save("TZ", oldTz_);
    Save("TZDIR", oldDir_);
    ::setenv("TZ", tz.c_str(), 1);
    if (!tzdir.empty()) ::setenv("TZDIR", tzdir.c_str(), 1);
    ::tzset();
  }
  ~TScopedZone() {
    Restore("TZ", oldTz_);
    Restore("TZDIR", oldDir_);
    ::tzset();
  }

 private:
  static void Save(const char* name, std::optional<std::string>& out) {
    if (const char* v = std::getenv(name)) out = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> oldTz_, oldDir_;
};

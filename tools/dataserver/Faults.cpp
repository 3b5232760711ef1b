/*
 * Parses fault-injection rules, given as command-line text or as a rule file, into TFaultRule
 * values, and matches rule patterns against request paths. ReadFaultFile passes each non-blank,
 * non-comment line to ParseFaultRule with a "file:line" place, so every error names its source.
 * Number does the range check shared by all numeric actions.
 */
#include "dataserver/Faults.h"

#include <fnmatch.h>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "dataserver/Listing.h"

namespace {

int64_t Number(std::string_view value, std::string_view what, std::string_view place, int64_t min, int64_t max) {
  const auto v = TryStrToInt64(value);
  // Checks both that the value parses and that it lies in [min, max]; a value starting with '$' is
  // refused too. An action without "=" yields an empty value, which fails here.
  if (!v || *v < min || *v > max || value.empty() || value[0] == '$')
    throw EDataServerError(std::string(place) + ": " + std::string(what) + " erwartet eine Zahl von " +
                           std::to_string(min) + " bis " + std::to_string(max) + ": \"" + std::string(value) + "\"");
  return *v;
}

}  // namespace

TFaultRule ParseFaultRule(std::string_view text, std::string_view place) {
  const std::string_view trimmed = TrimView(text);
  // The pattern ends at the first space or tab, and everything after it is the action list.
  const size_t gap = trimmed.find_first_of(" \t");
  if (trimmed.empty() || gap == std::string_view::npos)
    throw EDataServerError(std::string(place) + ": Fehlerregel braucht Muster und Aktion: \"" + std::string(trimmed) + "\"");
  TFaultRule rule;
  rule.text = std::string(trimmed);
  rule.pattern = std::string(trimmed.substr(0, gap));
  if (rule.pattern.front() != '/' && rule.pattern.front() != '*')
    throw EDataServerError(std::string(place) + ": Muster muss mit \"/\" oder \"*\" beginnen: " + rule.pattern);
  bool any = false;
  // A repeated action overwrites the earlier one, so "/a status=500,status=404" keeps 404. An
  // empty item, such as the one after a trailing comma, is an unknown action.
  for (const std::string& raw : SplitString(TrimView(trimmed.substr(gap)), ',')) {
    const std::string action = Trim(raw);
    const size_t eq = action.find('=');
    const std::string key = action.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : action.substr(eq + 1);
    if (key == "status") {
      rule.status = static_cast<int>(Number(value, "status", place, 100, 599));
    } else if (key == "delay") {
      rule.delayMs = static_cast<int>(Number(value, "delay", place, 0, 600000));
    } else if (key == "cut") {
      rule.cutAfter = Number(value, "cut", place, 0, INT64_MAX);
    } else if (key == "damage") {
      rule.damage = true;
      // Without "=OFFSET", damageOffset stays empty.
      if (eq != std::string::npos) rule.damageOffset = Number(value, "damage", place, 0, INT64_MAX);
    } else if (key == "times") {
      rule.times = static_cast<int>(Number(value, "times", place, 1, 1000000000));
    } else {
      throw EDataServerError(std::string(place) + ": unbekannte Aktion \"" + action +
                             "\" (status, delay, cut, damage, times)");
    }
    // times only limits the other actions, so a rule such as "/x times=3" is rejected as having no
    // effect.
    any = any || key != "times";
  }
  if (!any) throw EDataServerError(std::string(place) + ": Fehlerregel ohne Wirkung: " + rule.text);
  return rule;
}

std::vector<TFaultRule> ReadFaultFile(const std::string& fileName) {
  std::string text;
  // The read is given a limit of 1 << 20 bytes.
  if (!TryReadWholeFile(fileName, text, size_t(1) << 20))
    throw EDataServerError(fileName + ": Datei kann nicht gelesen werden");
  std::vector<TFaultRule> rules;
  int line = 0;
  for (const std::string& raw : SplitLines(text)) {
    // The line counter advances before blank and comment lines are skipped, so each place is the
    // physical line number.
    ++line;
    const std::string_view s = TrimView(raw);
    if (s.empty() || s.front() == '#') continue;
    rules.push_back(ParseFaultRule(s, fileName + ":" + std::to_string(line)));
  }
  return rules;
}

bool FaultPatternMatches(const std::string& pattern, const std::string& path) {
  return ::fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
}

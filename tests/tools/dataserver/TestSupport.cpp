/*
 * Shared helpers for the data server tests. They provide a mkdtemp folder removed recursively on
 * destruction, a Berlin time zone setting, a pipe-joined flattening of a telecast, and fixture
 * paths under the source directory.
 */
#include "dataserver/TestSupport.h"

#include <stdlib.h>

#include <ctime>
#include <filesystem>

#include "guidedata/TeleCastFiles.h"

TTempFolder::TTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dsrv-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, ec);
}

std::set<std::string> TTempFolder::Names() const {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(FPath)) out.insert(e.path().filename().string());
  return out;
}

// tzset makes the process pick up the new TZ value for later local-time conversions.
void UseBerlinTime() {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
}

std::string Projection(const TTeleCasting& t) {
  std::string s = TeleCastDateTimeToText(t.Zeit()) + "|" + TeleCastDateTimeToText(t.EndZeit()) + "|" +
                  std::to_string(t.DauerMin()) + "|" + t.Titel() + "|" + t.Ot() + "|" + t.Ut() + "|" + t.ArchivText() +
                  "|" + t.Reg() + "|" + t.Buch() + "|" + t.Kategorie() + "|" + t.Char() + "|" + t.Charakter() + "|" +
                  t.Folge() + "|" + t.Jahr() + "|" + t.Land() + "|" + t.Wertung() + "|" + t.Bild() + "|" +
                  std::to_string(t.FeatureFlags()) + "|" + (t.Wh() ? "wh" : "") + "|" + t.Vps();
  // Actors are appended in list order as Name/Role, so their order matters in comparisons.
  for (int i = 0; i < t.Actors().Count(); ++i) s += "|" + t.Actors().Items(i)->Name() + "/" + t.Actors().Items(i)->Role();
  return s;
}

std::string FixturePath(const std::string& name) {
  return std::string(QUOVIX_SOURCE_DIR) + "/tests/tools/dataserver/fixtures/" + name;
}

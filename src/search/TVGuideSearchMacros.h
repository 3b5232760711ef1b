#pragma once
// The user's saved searches ("Suchmakros") and their file: an XML document,
// zlib-compressed when the "packed" setting is on.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/TVGuideSearchParams.h"

class TTVGuideLstSearchParams {
 public:
  TTVGuideLstSearchParams() = default;
  TTVGuideLstSearchParams(const TTVGuideLstSearchParams&) = delete;
  TTVGuideLstSearchParams& operator=(const TTVGuideLstSearchParams&) = delete;

  // Adds `params` (a new default set when none), numbered with the next Id.
  TTVGuideSearchParams* Add(std::unique_ptr<TTVGuideSearchParams> params = nullptr);
  int Count() const { return static_cast<int>(FItems.size()); }
  TTVGuideSearchParams* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  int IndexOfId(int32_t id) const;
  // Ignoring ASCII case.
  int IndexOfName(std::string_view name) const;
  void Delete(int index);
  void Clear();
  // `wish` when free, else "wish 02", "wish 03", ...
  std::string UniqueName(std::string_view wish) const;

 private:
  std::vector<std::unique_ptr<TTVGuideSearchParams>> FItems;
  int32_t FCounter = 0;
};

class TTVGuideSearchParamsSaver {
 public:
  // The document text (before packing).
  static std::string SaveToString(const TTVGuideLstSearchParams& list);
  // Atomic; the previous file stays as ".old". Throws EFileError.
  static void SaveToFile(const std::string& fileName, bool packed, const TTVGuideLstSearchParams& list);
};

class TTVGuideSearchParamsLoader {
 public:
  // Empties the list and fills it from the text. Returns false when the text
  // holds more macros than could be read (a damaged file).
  static bool LoadFromString(std::string_view text, TTVGuideLstSearchParams& list);
  // Throws on a file that cannot be read or inflated; returns false when it
  // was damaged (what could be read is in the list).
  static bool LoadFromFile(const std::string& fileName, bool packed, TTVGuideLstSearchParams& list);
};

// Reads the macro file into `list`. A missing file is an empty list. A file
// that cannot be read is renamed to ".bad" (never overwritten later) and the
// German text for the user is returned; empty when all went well.
std::string LoadMacroFile(const std::string& fileName, bool packed, TTVGuideLstSearchParams& list);

// The macro-file date-time form: "dd.mm.yyyy" and " hh:nn:ss" unless midnight.
std::string MacroDateTimeText(TDateTime value);
bool MacroDateTimeFromText(std::string_view text, TDateTime& value);

/*
 * Holds the rules of a keyword list and of a whole search set: emptying, copying, comparing and
 * moving keywords to and from text. TTVGuideSearchParams::Reset fixes the defaults of a new set,
 * and Assign and Clone copy everything, with the name only on request.
 */
#include "search/TVGuideSearchParams.h"

#include "core/StrUtils.h"

void TTVGuideSearchParamsKeywords::Clear() {
  FItems.Clear();
  Combination = 0;
  FActive = false;
}

void TTVGuideSearchParamsKeywords::Assign(const TTVGuideSearchParamsKeywords& other) {
  if (&other == this) return;
  FItems.Assign(other.FItems);
  Combination = other.Combination;
  FActive = other.FActive;
}

// Compares the items in order and as exact text, case included, even though the list looks items
// up without regard to case.
bool TTVGuideSearchParamsKeywords::Equals(const TTVGuideSearchParamsKeywords& other) const {
  return JoinStrings(FItems.Strings(), "\n") == JoinStrings(other.FItems.Strings(), "\n") &&
         Combination == other.Combination && FActive == other.FActive;
}

// For example, " a; b ;" is trimmed to "a; b ;", turned into "a\n b \n", and trimmed again to "a\n
// b". That gives the items "a" and " b".
void TTVGuideSearchParamsKeywords::SetFromText(std::string_view text) {
  FItems.Clear();
  const std::string lines = Trim(ReplaceAll(Trim(text), ";", "\n"));
  if (!lines.empty())
    for (const std::string& line : SplitLines(lines)) FItems.Add(line);
  FActive = FItems.Count() > 0;
}

std::string TTVGuideSearchParamsKeywords::GetAsText(std::string_view separator) const {
  return ReplaceAll(Trim(JoinStrings(FItems.Strings(), "\n")), "\n", separator);
}

void TTVGuideSearchParams::Reset(bool clearName) {
  if (clearName) Name.clear();
  Keywords.Clear();
  // Keywords stay active even while empty. They still do not restrict a search, because Restricts
  // also needs at least one item.
  Keywords.SetActive(true);
  SearchTypes = TSmallSet{stTitle};
  Channels.Clear();
  Categories.Clear();
  Dates.Clear();
  Times.Clear();
}

void TTVGuideSearchParams::Assign(const TTVGuideSearchParams& other, bool withName) {
  if (&other == this) return;
  // The Id is copied, so a clone has the same Id as its source until a list's Add renumbers it.
  Id = other.Id;
  SearchTypes = other.SearchTypes;
  Keywords.Assign(other.Keywords);
  Channels.Assign(other.Channels);
  Categories.Assign(other.Categories);
  Dates.Assign(other.Dates);
  Times.Assign(other.Times);
  if (withName) Name = other.Name;
}

std::unique_ptr<TTVGuideSearchParams> TTVGuideSearchParams::Clone(bool withName) const {
  auto copy = std::make_unique<TTVGuideSearchParams>();
  copy->Assign(*this, withName);
  return copy;
}

#pragma once
// The tests that decide whether a telecast, or a whole channel-day file, fits
// a search. Letters are compared without regard to case for a to z only: the
// umlauts in upper and lower case stay different characters.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "search/KeywordRegex.h"
#include "search/MaskSearch.h"
#include "search/TVGuideSearchParams.h"

class TTeleCasting;

class EDateRangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The search words as expressions "[^</]" followed by the trimmed, upper-cased
// item, compiled once (the favourites check many texts with one list).
class TKeywordExpressions {
 public:
  // Throws ERegexError for a malformed item.
  explicit TKeywordExpressions(const TTVGuideSearchParamsKeywords& keywords);
  // The text form of the keyword test on `text` (UTF-8). Throws ERegexError
  // when an expression hits its limits.
  bool Check(std::string_view text) const;

 private:
  const TTVGuideSearchParamsKeywords& FKeywords;
  std::vector<std::unique_ptr<TKeywordRegex>> FExpressions;
};

class TTVGuideCheckKeyWords {
 public:
  // The mask form: true for an inactive or empty list, false for a blank text.
  static bool CheckMasks(const TTVGuideSearchParamsKeywords& keywords, const TLstMaskSearch& masks,
                         std::string_view text);
  // The text form. With `regex` each item is an expression (see
  // TKeywordExpressions), otherwise it must equal the text ignoring case.
  // A malformed expression raises ERegexError.
  static bool CheckText(const TTVGuideSearchParamsKeywords& keywords, std::string_view text, bool regex);
};

class TTVGuideCheckTimes {
 public:
  static bool CheckTime(const TTVGuideSearchParamsTimes& times, TDateTime start);
};

// The persons text a search looks at.
std::string SearchPersonsText(const TTeleCasting& telecast);

// The search pattern of one run (the whole keyword text as one mask); none
// when the text is empty. Throws EMaskError for an unclosed "[".
std::unique_ptr<TMaskSearch> BuildSearchPattern(const TTVGuideSearchParams& params);

// The telecast test: keywords in the chosen fields, category, time of day.
bool MatchesTelecast(const TTVGuideSearchParams& params, const TMaskSearch* pattern, const TTeleCasting& telecast);

// Whether a channel identifier passes the channel restriction.
bool ChannelPasses(const TTVGuideSearchParams& params, std::string_view channelID);

// The days to search, ascending and without duplicates. A date range writes
// the years it chose back into `dates`. `progress` gets "%d gefunden" for each
// added day; `cancelled` ends the collection early. Throws EDateRangeError for
// a stored day and month that do not exist in the year they are given.
std::vector<TDateTime> CollectDays(TTVGuideSearchParamsDates& dates, TDateTime today,
                                   const std::function<bool()>& cancelled = {},
                                   const std::function<void(const std::string&)>& progress = {});

// A cheap test on the decoded text of a channel-day file: false only when no
// telecast in it can fit the search text. Built from the literal pieces of the
// mask as the file stores them, so it never skips a file that holds a hit.
class TSearchPreFilter {
 public:
  TSearchPreFilter() = default;
  TSearchPreFilter(std::string_view keywordText, TSmallSet searchTypes);
  bool MayMatch(std::string_view fileText) const;
  // The telecasts of the file that may hold a hit, as a channel text of their
  // own (the same elements in file order) in `out`; false when none may.
  // Without pieces the whole file is a candidate: `out` is left empty and
  // true returned.
  bool Candidates(std::string_view fileText, std::string& out) const;
  // The pieces every file with a hit holds (ASCII case aside); empty: every file passes.
  const std::vector<std::string>& Pieces() const { return FPieces; }

 private:
  std::vector<std::string> FPieces;  // longest first
  // The opening tags of the elements the chosen fields are stored in; all
  // pieces of a hit stand in the text of one of them.
  std::vector<std::string> FTags;
};

bool FileMayMatch(const TSearchPreFilter& filter, std::string_view fileText);

// ASCII case-insensitive search of `needle` in `haystack`.
bool ContainsTextFolded(std::string_view haystack, std::string_view needle);
// Its position from `from`, or npos.
size_t FindTextFolded(std::string_view haystack, std::string_view needle, size_t from = 0);

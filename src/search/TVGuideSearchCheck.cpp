/*
 * Provides the per-telecast tests of a TV guide search and a byte-level prefilter for whole
 * channel-day files. Keyword tests come in a mask form and a text form; the text form uses either
 * whole-text equality or "[^</]"-prefixed expressions. Keyword results are combined as "any"
 * (combination 0) or "all" (combination 1). MatchesTelecast applies one keyword mask to the chosen
 * fields, then checks the category and the time of day, while CollectDays turns the date settings
 * into sorted days. TSearchPreFilter takes literal pieces from the keyword text once; Candidates
 * then uses FindTextFolded to cut a file down to the telecast blocks whose chosen elements hold
 * every piece.
 */
#include "search/TVGuideSearchCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/CodePage.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "guidedata/TeleCasting.h"

namespace {

// "[^</]" and the item: on a file's XML text it keeps a keyword from matching
// element names.
std::string ExpressionOf(std::string_view item) { return "[^</]" + Utf8ToWin1252(AsciiUpperCase(Trim(item))); }

// Combination 0 needs any item to match and 1 needs every item; any other value yields false. With
// count 0, combination 0 gives false and combination 1 gives true.
bool CombinationHolds(uint8_t combination, int count, const std::function<bool(int)>& matches) {
  if (combination == 0) {
    for (int i = 0; i < count; ++i)
      if (matches(i)) return true;
    return false;
  }
  if (combination == 1) {
    for (int i = 0; i < count; ++i)
      if (!matches(i)) return false;
    return true;
  }
  return false;
}

int64_t MSecsOfDay(TDateTime t) {
  // fabs keeps the fraction positive for negative values. The modulo turns a round-up to 86400000
  // (just before midnight) back into 0. Example: 0.5 becomes 43200000.
  const double frac = std::fabs(t - std::trunc(t));
  return std::llround(frac * 86400000.0) % 86400000;
}

// -1, 0, 1 on whole milliseconds of the day.
int CompareTimeOfDay(TDateTime a, TDateTime b) {
  const int64_t d = MSecsOfDay(a) - MSecsOfDay(b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Maps DayOfWeek onto 1..7: 2 becomes (2+5)%7+1 = 1, and 1 becomes 7.
int IsoWeekDay(TDateTime day) { return (DayOfWeek(day) + 5) % 7 + 1; }

// Upper-cases chars for FindTextFolded; it differs from the char32_t Fold of the mask code.
char Fold(char c) { return AsciiUpper(c); }

}  // namespace

// Every item is compiled here, once. FKeywords is a reference, so the keywords object must outlive
// this one.
TKeywordExpressions::TKeywordExpressions(const TTVGuideSearchParamsKeywords& keywords) : FKeywords(keywords) {
  for (const std::string& item : keywords.Items().Strings())
    FExpressions.push_back(std::make_unique<TKeywordRegex>(ExpressionOf(item)));
}

bool TKeywordExpressions::Check(std::string_view text) const {
  if (!FKeywords.Restricts()) return true;
  if (TrimView(text).empty()) return false;
  // The subject gets the same upper-casing and Win-1252 conversion as the expressions, so both
  // sides agree in case and code page.
  const std::string subject = Utf8ToWin1252(AsciiUpperCase(text));
  return CombinationHolds(FKeywords.Combination, static_cast<int>(FExpressions.size()),
                          [&](int i) { return FExpressions[static_cast<size_t>(i)]->Search(subject); });
}

bool TTVGuideCheckKeyWords::CheckMasks(const TTVGuideSearchParamsKeywords& keywords, const TLstMaskSearch& masks,
                                       std::string_view text) {
  // The gate here is Active() plus a non-empty mask list, not Restricts() as in the text form.
  if (!keywords.Active() || masks.Count() == 0) return true;
  if (TrimView(text).empty()) return false;
  // "Any" stops at the first matching mask.
  if (keywords.Combination == 0) return masks.FirstMatch(text) != -1;
  if (keywords.Combination == 1) {
    for (int i = 0; i < masks.Count(); ++i)
      if (!masks.Items(i)->Matches(text)) return false;
    return true;
  }
  return false;
}

bool TTVGuideCheckKeyWords::CheckText(const TTVGuideSearchParamsKeywords& keywords, std::string_view text,
                                      bool regex) {
  if (!keywords.Restricts()) return true;
  if (TrimView(text).empty()) return false;
  // The expressions are built and compiled anew on every call on this path.
  if (regex) return TKeywordExpressions(keywords).Check(text);
  const std::string upper = AsciiUpperCase(text);
  const auto& items = keywords.Items().Strings();
  return CombinationHolds(keywords.Combination, static_cast<int>(items.size()), [&](int i) {
    // Each trimmed item must equal the whole text, ignoring case; containment is not enough.
    return SameText(AsciiUpperCase(Trim(items[static_cast<size_t>(i)])), upper);
  });
}

bool TTVGuideCheckTimes::CheckTime(const TTVGuideSearchParamsTimes& times, TDateTime start) {
  if (times.Mode == 1) {
    const int hour = DecodeTime(start).hour;
    // Example: hour 12 is not below 12 but is below 18, so it falls in tbAfternoon; hours 0 to 5
    // fall in tbNight.
    const int block = hour < 6 ? tbNight : hour < 12 ? tbMorning : hour < 18 ? tbAfternoon : tbEvening;
    return times.Blocks.Contains(block);
  }
  if (times.Mode == 2) {
    // Only the time of day counts; the date part of start is ignored. With both bounds the range
    // is inclusive. With only "from", the start must equal TimeFrom to the millisecond.
    const bool from = times.Bounds.Contains(bdFrom), to = times.Bounds.Contains(bdTo);
    if (from && to) return CompareTimeOfDay(start, times.TimeFrom) >= 0 && CompareTimeOfDay(start, times.TimeTo) <= 0;
    if (to) return CompareTimeOfDay(start, times.TimeTo) <= 0;
    if (from) return CompareTimeOfDay(start, times.TimeFrom) == 0;
    return true;
  }
  // Any mode other than 1 or 2 puts no limit on the time.
  return true;
}

std::string SearchPersonsText(const TTeleCasting& telecast) { return telecast.CastText(); }

std::unique_ptr<TMaskSearch> BuildSearchPattern(const TTVGuideSearchParams& params) {
  // The whole keyword text becomes one mask, with stars added by MaskTextOf.
  const std::string text = params.KeywordText();
  if (text.empty()) return nullptr;
  return std::make_unique<TMaskSearch>(text);
}

bool MatchesTelecast(const TTVGuideSearchParams& params, const TMaskSearch* pattern, const TTeleCasting& telecast) {
  // The keyword test runs only with a pattern and a non-empty keyword text; otherwise every
  // telecast passes it.
  if (pattern != nullptr && !params.KeywordText().empty()) {
    const TSmallSet types = params.SearchTypes;
    bool hit = false;
    // An empty type set means title only. The fields are tried title, description, persons, genre,
    // stopping at the first hit.
    if (types.Empty() || types.Contains(stTitle)) hit = pattern->Matches(telecast.Titel());
    if (!hit && types.Contains(stDescription))
      hit = pattern->Matches(telecast.Ut()) || pattern->Matches(telecast.Ut2()) ||
            pattern->Matches(telecast.ArchivText()) || pattern->Matches(telecast.Hinweis());
    if (!hit && types.Contains(stPersons)) hit = pattern->Matches(SearchPersonsText(telecast));
    if (!hit && types.Contains(stGenre)) hit = pattern->Matches(telecast.Char());
    if (!hit) return false;
  }
  if (params.Categories.Restricts()) {
    bool found = false;
    // The category must equal one item, ignoring case.
    for (const std::string& c : params.Categories.Items().Strings())
      if (SameText(c, telecast.Kategorie())) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return TTVGuideCheckTimes::CheckTime(params.Times, telecast.Zeit());
}

bool ChannelPasses(const TTVGuideSearchParams& params, std::string_view channelID) {
  return !params.Channels.Restricts() || params.Channels.IndexOf(channelID) >= 0;
}

std::vector<TDateTime> CollectDays(TTVGuideSearchParamsDates& dates, TDateTime today,
                                   const std::function<bool()>& cancelled,
                                   const std::function<void(const std::string&)>& progress) {
  // The time is stripped, so equal days compare equal in the duplicate check below.
  today = DateOf(today);
  std::vector<TDateTime> days;
  auto add = [&](TDateTime day) {
    day = DateOf(day);
    // Overlapping choices add a day only once. Progress reports the count only when a new day is
    // added.
    if (std::find(days.begin(), days.end(), day) != days.end()) return;
    days.push_back(day);
    if (progress) progress(std::to_string(days.size()) + " gefunden");
  };
  auto isCancelled = [&] { return cancelled && cancelled(); };
  const TDateTime monday = MondayOf(today);

  if (dates.Mode == 0) {
    if (dates.Days.Empty() || dates.Days.Contains(sdToday)) add(today);
    if (dates.Days.Contains(sdTomorrow)) add(today + 1);
    if (dates.Days.Contains(sdDayAfterTomorrow)) add(today + 2);
    // On days 6 and 7 the weekday and weekend choices refer to the following week. Example:
    // IsoWeekDay 6 gives ref = today + 7 and its Monday.
    const TDateTime ref = IsoWeekDay(today) <= 5 ? today : today + 7;
    const TDateTime refMonday = MondayOf(ref);
    if (dates.Days.Contains(sdWeekdays))
      for (int i = 0; i < 5; ++i) add(refMonday + i);
    if (dates.Days.Contains(sdWeekend)) {
      add(refMonday + 5);
      add(refMonday + 6);
    }
  } else if (dates.Mode == 1) {
    if (dates.Weeks.Contains(swThisWeek))
      for (int i = 0; i < 7; ++i) add(monday + i);
    if (dates.Weeks.Contains(swNextWeek))
      for (int i = 0; i < 7; ++i) add(MondayOf(today + 7) + i);
    const TDateParts t = DecodeDate(today);
    if (dates.Weeks.Contains(swThisMonth))
      for (int d = 1; d <= DaysInMonth(t.year, t.month); ++d) add(EncodeDate(t.year, t.month, d));
    if (dates.Weeks.Contains(swNextMonth)) {
      const int y = t.month == 12 ? t.year + 1 : t.year, m = t.month == 12 ? 1 : t.month + 1;
      for (int d = 1; d <= DaysInMonth(y, m); ++d) add(EncodeDate(y, m, d));
    }
  } else if (dates.Mode == 2) {
    // A zero day counts as unset and becomes today.
    if (dates.DayFrom == 0) dates.DayFrom = today;
    if (dates.DayTo == 0) dates.DayTo = today;
    const bool from = dates.Bounds.Contains(bdFrom), to = dates.Bounds.Contains(bdTo);
    if (from && !to) dates.DayTo = dates.DayFrom;
    // Without "from", the range is today alone, whatever "to" holds.
    if (!from) dates.DayFrom = dates.DayTo = today;
    const TDateParts t = DecodeDate(today);
    const TDateParts f = DecodeDate(dates.DayFrom), e = DecodeDate(dates.DayTo);
    // Day and month count. A range that crosses the turn of the year lies
    // behind us unless today is already inside its first part: then it is the
    // coming one (a week from 28.12 to 03.01 asked for on 28.12).
    int fromYear = t.year, toYear = t.year;
    // The range crosses the year when its end day-month comes before its start day-month. Example:
    // 28.12 to 03.01 asked on 28.12 puts the end in the next year. Asked on 02.01, it moves the
    // start into the previous year.
    const bool crosses = std::make_pair(e.month, e.day) < std::make_pair(f.month, f.day);
    if (crosses) {
      if (std::make_pair(t.month, t.day) >= std::make_pair(f.month, f.day))
        toYear = t.year + 1;
      else
        fromYear = t.year - 1;
    }
    TDateTime first = 0, last = 0;
    // ExactYears keeps the stored dates; otherwise the years come from the rule above. A 29.02 in
    // a year without it fails TryEncodeDate and throws.
    if (dates.ExactYears) {
      first = DateOf(dates.DayFrom);
      last = DateOf(dates.DayTo);
    } else if (!TryEncodeDate(fromYear, f.month, f.day, first) || !TryEncodeDate(toYear, e.month, e.day, last))
      throw EDateRangeError("Der gespeicherte Zeitraum enthält ein Datum, das es im Jahr " +
                            std::to_string(fromYear) + " nicht gibt.");
    // The chosen dates are written back, so the caller sees the range actually searched.
    dates.DayFrom = first;
    dates.DayTo = last;
    for (TDateTime d = first; d <= last; d += 1) {
      add(d);
      // Cancelling leaves the days added so far.
      if (isCancelled()) break;
    }
  }
  if (dates.IncludeWeekDays && !dates.WeekDays.Empty()) {
    // Walking backwards keeps the indices not yet visited valid after an erase.
    for (size_t i = days.size(); i-- > 0;) {
      if (!dates.WeekDays.Contains(IsoWeekDay(days[i]))) days.erase(days.begin() + static_cast<ptrdiff_t>(i));
      if (isCancelled()) break;
    }
  }
  // Weeks, months and "today" can be added out of order, hence the final sort.
  std::sort(days.begin(), days.end());
  return days;
}

namespace {

bool IsWordByte(unsigned char c) {
  // Bytes from 0x80 up count as word bytes, so Win-1252 letters such as umlauts stay in a piece.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Pieces that the persons text adds itself ("Mit ", ", ", " u.a.", "  Regie: ").
bool InSynthesizedWord(std::string_view piece) {
  // A piece is dropped when it lies inside one of these words, ignoring case; "it" and "reg" are
  // examples.
  for (std::string_view word : {"MIT", "U", "A", "REGIE"})
    if (ContainsTextFolded(word, piece)) return true;
  return false;
}

}  // namespace

TSearchPreFilter::TSearchPreFilter(std::string_view keywordText, TSmallSet searchTypes) {
  const std::string text = Trim(keywordText);
  const bool persons = searchTypes.Contains(stPersons);
  std::string piece;
  auto flush = [&] {
    if (!piece.empty() && !(persons && InSynthesizedWord(piece))) FPieces.push_back(piece);
    piece.clear();
  };
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = NextCodePoint(text, pos);
    if (c == '[') {
      // A set stands for one unknown character; an unclosed one for the rest.
      flush();
      while (pos < text.size() && text[pos] != ']') ++pos;
      if (pos < text.size()) ++pos;
      continue;
    }
    // Pieces are built from Win-1252 bytes, because they are matched against the file text in that
    // form.
    const int byte = CodePointToWin1252(c);
    // Wildcards, characters the file may store as entities, control
    // characters and anything outside the code page end a piece.
    const bool literal = byte >= 0x20 && byte != 0x7F && c != '*' && c != '?' && c != '&' && c != '<' &&
                         c != '>' && c != '"' && c != '\'';
    // For persons, non-word bytes also split pieces, because the persons text is assembled with
    // its own separators.
    if (!literal || (persons && !IsWordByte(static_cast<unsigned char>(byte)))) {
      flush();
      continue;
    }
    piece += static_cast<char>(byte);
  }
  flush();
  // Longest first, because Candidates searches only the first piece throughout the file.
  // std::unique removes only adjacent equal pieces.
  std::sort(FPieces.begin(), FPieces.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  FPieces.erase(std::unique(FPieces.begin(), FPieces.end()), FPieces.end());
  // The fields MatchesTelecast looks at, as stored.
  if (searchTypes.Empty() || searchTypes.Contains(stTitle)) FTags.push_back("<titel>");
  if (searchTypes.Contains(stDescription))
    for (const char* t : {"<ut>", "<ut2>", "<archivtext>", "<hinweis>"}) FTags.push_back(t);
  if (persons)
    for (const char* t : {"<darname>", "<reg>"}) FTags.push_back(t);
  if (searchTypes.Contains(stGenre)) FTags.push_back("<char>");
}

bool TSearchPreFilter::MayMatch(std::string_view fileText) const {
  std::string ignored;
  // With no pieces, every file passes without a scan.
  return FPieces.empty() || Candidates(fileText, ignored);
}

bool TSearchPreFilter::Candidates(std::string_view fileText, std::string& out) const {
  out.clear();
  // true with an empty out tells the caller to parse the whole file.
  if (FPieces.empty()) return true;
  size_t lastBlock = std::string_view::npos;
  // Every occurrence of the longest piece inside a chosen element's text; the
  // other pieces must stand in the same text. Element texts hold no "<"
  // (it is stored escaped), so the last "<" before an occurrence opens the
  // element it stands in.
  const std::string& first = FPieces.front();
  for (size_t at = FindTextFolded(fileText, first); at != std::string_view::npos;
       at = FindTextFolded(fileText, first, at + 1)) {
    const size_t open = fileText.rfind('<', at);
    // An occurrence with no '<' before it lies in no element and is skipped.
    if (open == std::string_view::npos) continue;
    for (const std::string& tag : FTags) {
      // The element must open with this tag, and the occurrence must lie past the tag itself.
      // Example: "<titel>" takes 7 bytes from open.
      if (fileText.compare(open, tag.size(), tag) != 0 || at < open + tag.size()) continue;
      // The element text runs to the next '<', or to the end of the file.
      const size_t end = std::min(fileText.find('<', at), fileText.size());
      const std::string_view content = fileText.substr(open + tag.size(), end - open - tag.size());
      bool all = true;
      // The other pieces are looked for only in this one element's text.
      for (size_t i = 1; i < FPieces.size() && all; ++i) all = ContainsTextFolded(content, FPieces[i]);
      if (!all) continue;
      // The telecast around it, once.
      const size_t begin = fileText.rfind("<sendung>", open);
      const size_t close = fileText.find("</sendung>", end);
      if (begin == std::string_view::npos || close == std::string_view::npos) {
        out.clear();  // not the layout we know: the whole file
        return true;
      }
      if (begin != lastBlock) {
        if (out.empty()) out = "<root><prgspalte>";
        // The +10 is the length of "</sendung>", so the closing tag is copied too.
        out.append(fileText.substr(begin, close + 10 - begin));
        lastBlock = begin;
      }
      // The loop then searches from close + 1, so a block that has already hit is not tested
      // again.
      at = close;  // on to the next telecast
      break;
    }
  }
  if (out.empty()) return false;
  // The kept blocks are wrapped in "<root><prgspalte>" and "</prgspalte></root>", making a
  // document of their own.
  out += "</prgspalte></root>";
  return true;
}

bool FileMayMatch(const TSearchPreFilter& filter, std::string_view fileText) { return filter.MayMatch(fileText); }

bool ContainsTextFolded(std::string_view haystack, std::string_view needle) {
  return FindTextFolded(haystack, needle) != std::string_view::npos;
}

namespace {

// How common a byte is in German programme texts (ASCII letters folded):
// the search looks for the rarest byte of a needle first.
int Commonness(char c) {
  static const char order[] = "enirstahdulcgmobwfkzpvjyxq";  // most common first
  const char f = AsciiLower(c);
  // A space scores 40 and the listed letters 30 down to 5. Any other byte, such as a digit,
  // punctuation or an umlaut byte, scores 0 and is taken as the rarest.
  if (f == ' ') return 40;
  for (int i = 0; order[i] != 0; ++i)
    if (order[i] == f) return 30 - i;
  return 0;
}

}  // namespace

size_t FindTextFolded(std::string_view haystack, std::string_view needle, size_t from) {
  // An empty needle is found at from when from lies within the haystack.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  size_t k = 0;
  for (size_t i = 1; i < needle.size(); ++i)
    if (Commonness(needle[i]) < Commonness(needle[k])) k = i;
  const char lo = AsciiLower(needle[k]), up = AsciiUpper(needle[k]);
  // last is the largest position at which the needle still fits.
  const size_t last = haystack.size() - needle.size();
  auto whole = [&](size_t at) {
    for (size_t i = 0; i < needle.size(); ++i)
      if (Fold(haystack[at + i]) != Fold(needle[i])) return false;
    return true;
  };
  // Positions of the rare byte, as needle starts from `from` to `last`.
  auto find = [&](char c, size_t start) -> size_t {
    if (start > last) return std::string_view::npos;
    // The scan covers positions start+k to last+k. Subtracting k turns a hit back into a needle
    // start.
    const void* p = std::memchr(haystack.data() + start + k, c, last - start + 1);
    return p == nullptr ? std::string_view::npos
                        : static_cast<size_t>(static_cast<const char*>(p) - haystack.data()) - k;
  };
  // For a letter, both cases are scanned separately and the nearer one is tried first. Other bytes
  // are scanned once.
  size_t a = find(lo, from), b = lo == up ? std::string_view::npos : find(up, from);
  while (a != std::string_view::npos || b != std::string_view::npos) {
    const size_t at = std::min(a, b);
    if (whole(at)) return at;
    if (at == a) a = find(lo, at + 1);
    if (at == b) b = find(up, at + 1);
  }
  return std::string_view::npos;
}

#pragma once
// What a search looks for: the search words, the channel and category
// restrictions, the time of day and the days. The favourites reuse the keyword
// list and the time filter, so nothing here knows about windows or threads.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "lists/HashedStringList.h"

// A small set of enum members (ordinals below 8) as a bit mask.
class TSmallSet {
 public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<int> members) {
    for (int m : members) Include(m);
  }
  static constexpr TSmallSet FromBits(uint8_t bits) {
    TSmallSet s;
    s.FBits = bits;
    return s;
  }
  constexpr bool Contains(int member) const { return member >= 0 && member < 8 && (FBits >> member) & 1u; }
  constexpr void Include(int member) {
    if (member >= 0 && member < 8) FBits = static_cast<uint8_t>(FBits | (1u << member));
  }
  constexpr void Exclude(int member) {
    if (member >= 0 && member < 8) FBits = static_cast<uint8_t>(FBits & ~(1u << member));
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TSmallSet&) const = default;

 private:
  uint8_t FBits = 0;
};

enum TSearchType { stTitle = 0, stDescription = 1, stPersons = 2, stGenre = 3 };
enum TTimeBlock { tbMorning = 0, tbAfternoon = 1, tbEvening = 2, tbNight = 3 };
enum TBound { bdFrom = 0, bdTo = 1 };
enum TSearchDay { sdToday = 0, sdTomorrow = 1, sdDayAfterTomorrow = 2, sdWeekdays = 3, sdWeekend = 4 };
enum TSearchWeek { swThisWeek = 0, swNextWeek = 1, swThisMonth = 2, swNextMonth = 3 };

// Search words, channel identifiers or categories.
class TTVGuideSearchParamsKeywords {
 public:
  TTVGuideSearchParamsKeywords() : FItems(TDuplicates::dupAccept, TStringCase::Insensitive) {}
  TTVGuideSearchParamsKeywords(const TTVGuideSearchParamsKeywords& other) : TTVGuideSearchParamsKeywords() {
    Assign(other);
  }
  TTVGuideSearchParamsKeywords& operator=(const TTVGuideSearchParamsKeywords& other) {
    Assign(other);
    return *this;
  }

  void Clear();
  void Assign(const TTVGuideSearchParamsKeywords& other);
  bool Equals(const TTVGuideSearchParamsKeywords& other) const;
  // Trimmed, ";" read as a line break, trimmed again, one item per line (the
  // items themselves are not trimmed); Active when there is an item.
  void SetFromText(std::string_view text);
  // The items joined by line breaks, trimmed, each line break then `separator`.
  std::string GetAsText(std::string_view separator = "\n") const;

  THashedStringListWithOutSorting& Items() { return FItems; }
  const THashedStringListWithOutSorting& Items() const { return FItems; }
  int IndexOf(std::string_view s) const { return FItems.IndexOf(s); }
  void Add(std::string_view s) { FItems.Add(s); }
  int Count() const { return FItems.Count(); }
  // Takes part in a test only when active and not empty.
  bool Restricts() const { return FActive && FItems.Count() > 0; }

  uint8_t Combination = 0;  // 0 any item, 1 every item
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

 private:
  THashedStringListWithOutSorting FItems;
  bool FActive = false;
};

class TTVGuideSearchParamsTimes {
 public:
  void Clear() { *this = TTVGuideSearchParamsTimes(); }
  void Assign(const TTVGuideSearchParamsTimes& other) { *this = other; }
  bool Equals(const TTVGuideSearchParamsTimes& other) const {
    return Mode == other.Mode && Blocks == other.Blocks && Bounds == other.Bounds && TimeFrom == other.TimeFrom &&
           TimeTo == other.TimeTo;
  }

  uint8_t Mode = 0;  // 0 all times, 1 blocks, 2 from/to
  TSmallSet Blocks{tbMorning, tbAfternoon, tbEvening, tbNight};
  TSmallSet Bounds{bdFrom};
  TDateTime TimeFrom = 0;
  TDateTime TimeTo = 0;
};

class TTVGuideSearchParamsDates {
 public:
  void Clear() { *this = TTVGuideSearchParamsDates(); }
  void Assign(const TTVGuideSearchParamsDates& other) { *this = other; }

  bool IncludeWeekDays = false;
  TSmallSet Bounds{bdFrom};
  TDateTime DayFrom = 0;  // 0: none given; the year is replaced when days are collected
  TDateTime DayTo = 0;
  TSmallSet Days{sdToday};
  uint8_t Mode = 0;    // 0 days, 1 weeks, 2 date range
  TSmallSet WeekDays;  // 1 Monday ... 7 Sunday
  TSmallSet Weeks;
  // Run time only, never stored: DayFrom and DayTo are whole dates whose years
  // count (a range from the guide's menus or the command line, which may
  // cross the turn of the year).
  bool ExactYears = false;
};

class TTVGuideSearchParams {
 public:
  TTVGuideSearchParams() { Reset(true); }
  TTVGuideSearchParams(const TTVGuideSearchParams&) = delete;
  TTVGuideSearchParams& operator=(const TTVGuideSearchParams&) = delete;

  void Reset(bool clearName);
  void Assign(const TTVGuideSearchParams& other, bool withName);
  std::unique_ptr<TTVGuideSearchParams> Clone(bool withName) const;

  // The items of Keywords joined by line breaks and trimmed.
  std::string KeywordText() const { return Keywords.GetAsText("\n"); }
  // SearchTypes neither empty nor {title}: hits are marked in more than the title.
  bool HighlightsBeyondTitle() const { return !SearchTypes.Empty() && SearchTypes != TSmallSet{stTitle}; }

  int32_t Id = -1;
  std::string Name;
  TSmallSet SearchTypes{stTitle};
  TTVGuideSearchParamsKeywords Keywords;
  TTVGuideSearchParamsKeywords Channels;
  TTVGuideSearchParamsKeywords Categories;
  TTVGuideSearchParamsTimes Times;
  TTVGuideSearchParamsDates Dates;
};

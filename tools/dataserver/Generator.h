#pragma once
// Deterministic demo programme data: the same seed and dates give the same
// listing, whatever machine or run.
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "dataserver/Listing.h"

struct TGeneratorOptions {
  int channels = 40;  // 1 .. 400
  int daysBefore = 1;
  int daysAfter = 13;
  uint64_t seed = 1;
  TDateTime today = 0;  // 0: the current day
};

// Every channel day runs from 06:00 to about 05:30 next morning, back to back.
// Always present, so clients meet them: a telecast starting at exactly 00:00
// (every channel day), "&" and "<" in titles (first channel, every day), news
// without actors, the last channel without data on the day after `today`, and
// the second channel in two categories. Films carry the category "Spielfilme",
// series "Serien", and news and some sport, music and shows are live, so every
// category icon of the views turns up on a day.
TListing GenerateListing(const TGeneratorOptions& options);

// The day the last channel has no data (today + 1).
TDateTime GeneratorGapDay(const TGeneratorOptions& options);

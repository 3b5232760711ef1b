// The zone conversions beside the C library calls they stand in for, on the
// same instants: UtcToLocal against localtime_r, LocalToUtc against mktime.
// Berlin runs on its rules; Santiago in 2022, when Chile moved the change by a
// week against its rules, goes through the C library.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

#include "exacttime/TimeZoneUtils.h"

namespace {

// Times the zone conversions and the C library calls on identical sets of instants, one benchmark
// per conversion and zone. Each benchmark first points the process zone at TZone::tz. It then
// builds its inputs with UtcInstants from fromYear through toYear inclusive and cycles through
// them, wrapping the index so that every instant comes round in turn. LocalToUtc and the mktime
// reference start from local times made by UtcToLocal, so both sides convert the same wall-clock
// values.
struct TZone {
  const char* tz;
  int fromYear, toYear;
};
const TZone kBerlin{"Europe/Berlin", 2024, 2027};
const TZone kSantiago2022{"America/Santiago", 2022, 2022};

// A spread of instants over the zone's years, every 7 hours 13 minutes.
std::vector<TDateTime> UtcInstants(const TZone& zone) {
  std::vector<TDateTime> out;
  // The step is 433 minutes, which shares no factor with the 1,440 minutes of a day, so the
  // instants walk through every clock minute. The end bound excludes 1 January after toYear, which
  // gives about 4,859 instants for Berlin's four years and about 1,214 for Santiago's one.
  for (TDateTime t = EncodeDate(zone.fromYear, 1, 1); t < EncodeDate(zone.toYear + 1, 1, 1);
       t += (7 * 60 + 13) * kOneMinute)
    out.push_back(t);
  return out;
}

// setenv only changes the environment. tzset makes the C library reread TZ, which localtime_r is
// not required to do itself, so both calls are needed before any conversion.
void UseZone(const TZone& zone) {
  ::setenv("TZ", zone.tz, 1);
  ::tzset();
}

const char* Label(TTimeZoneUtils& utils, TDateTime sample) {
  // Only the first instant decides the label, so a zone that used both paths would still show a
  // single word.
  return utils.RulesCover(sample) ? "rules" : "C library";
}

void BM_UtcToLocal(benchmark::State& state, const TZone& zone) {
  UseZone(zone);
  TTimeZoneUtils utils;
  const std::vector<TDateTime> in = UtcInstants(zone);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(utils.UtcToLocal(in[i]));
    if (++i == in.size()) i = 0;
  }
  state.SetLabel(Label(utils, in[0]));
}

void BM_ReferenceLocaltimeR(benchmark::State& state, const TZone& zone) {
  UseZone(zone);
  const std::vector<TDateTime> in = UtcInstants(zone);
  size_t i = 0;
  for (auto _ : state) {
    // This gives whole seconds since the Unix epoch. The instants are whole minutes, so dividing
    // by 1000 loses nothing.
    const time_t t = static_cast<time_t>(DateTimeToUnixMSecs(in[i]) / 1000);
    tm lt{};
    localtime_r(&t, &lt);
    // struct tm counts years from 1900 and months from 0, hence the offsets. The fields are
    // encoded back into a TDateTime so that this side yields the same kind of value as UtcToLocal.
    benchmark::DoNotOptimize(EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                                            lt.tm_sec));
    if (++i == in.size()) i = 0;
  }
}

void BM_LocalToUtc(benchmark::State& state, const TZone& zone) {
  UseZone(zone);
  TTimeZoneUtils utils;
  std::vector<TDateTime> local;
  for (const TDateTime t : UtcInstants(zone)) local.push_back(utils.UtcToLocal(t));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(utils.LocalToUtc(local[i]));
    if (++i == local.size()) i = 0;
  }
  state.SetLabel(Label(utils, UtcInstants(zone)[0]));
}

void BM_ReferenceMktime(benchmark::State& state, const TZone& zone) {
  UseZone(zone);
  TTimeZoneUtils utils;
  std::vector<TDateTime> local;
  for (const TDateTime t : UtcInstants(zone)) local.push_back(utils.UtcToLocal(t));
  size_t i = 0;
  for (auto _ : state) {
    TDateParts d;
    TTimeParts t;
    DecodeDateTime(local[i], d, t);
    tm want{};
    want.tm_year = d.year - 1900;
    want.tm_mon = d.month - 1;
    want.tm_mday = d.day;
    want.tm_hour = t.hour;
    want.tm_min = t.minute;
    want.tm_sec = t.second;
    // -1 lets mktime itself decide whether daylight saving applies to the given wall-clock time.
    // The decode into parts above is also inside the timed loop.
    want.tm_isdst = -1;
    benchmark::DoNotOptimize(mktime(&want));
    if (++i == local.size()) i = 0;
  }
}

BENCHMARK_CAPTURE(BM_UtcToLocal, Berlin, kBerlin);
BENCHMARK_CAPTURE(BM_ReferenceLocaltimeR, Berlin, kBerlin);
BENCHMARK_CAPTURE(BM_LocalToUtc, Berlin, kBerlin);
BENCHMARK_CAPTURE(BM_ReferenceMktime, Berlin, kBerlin);
BENCHMARK_CAPTURE(BM_UtcToLocal, Santiago2022, kSantiago2022);
BENCHMARK_CAPTURE(BM_ReferenceLocaltimeR, Santiago2022, kSantiago2022);
BENCHMARK_CAPTURE(BM_LocalToUtc, Santiago2022, kSantiago2022);
BENCHMARK_CAPTURE(BM_ReferenceMktime, Santiago2022, kSantiago2022);

}  // namespace

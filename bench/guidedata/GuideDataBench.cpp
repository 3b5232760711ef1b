// Loading one TV day of 50 protected channel files (40 telecasts each, with
// long descriptions, actors and umlauts) from disk, beside the raw
// decrypt + digest + inflate of the same files. The files are written in the
// setup with the guide's own writer. A counting allocator gives the peak heap.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"

// ---- counting allocator

namespace {
// Counting only while a memory figure is taken, so the timings stay undisturbed.
std::atomic<bool> gCounting{false};
// Measures how long loading one generated TV day takes and how much heap it uses. Day writes the
// channel files once and keeps them for the process; every benchmark below reads those same paths
// with the same passphrase. The global new and delete go through Counted and Uncounted, which
// track live bytes and their high mark only while gCounting is set, so only BM_HeapOfADay pays for
// the bookkeeping.
std::atomic<int64_t> gLive{0};
// gLive is the usable size of blocks allocated minus those freed while counting is on; gPeak is
// the highest value gLive has reached. Both are reset by hand before each figure is taken.
std::atomic<int64_t> gPeak{0};

void* Counted(size_t n) {
  // Asking for at least one byte gives a zero-size new its own non-null pointer, and failure
  // throws bad_alloc, as operator new must, instead of returning null.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (!gCounting.load(std::memory_order_relaxed)) return p;
  // fetch_add returns the value before the add, so the size is added once more to get the new
  // total. The usable size is counted because the block may be larger than n.
  const int64_t live = gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                       static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = gPeak.load();
  // The peak is raised only while live is higher. A failed compare_exchange_weak reloads peak, so
  // a larger value stored by another thread ends the loop.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Uncounted(void* p) {
  if (!p) return;
  // Every block freed while counting is on is subtracted, including blocks allocated before
  // counting began, because no per-block record is kept.
  if (gCounting.load(std::memory_order_relaxed)) gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
// The sized forms ignore the size argument and use the block's own usable size, so each free
// subtracts exactly what Counted added.
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace {

constexpr int kChannels = 50;
constexpr int kTelecasts = 40;
constexpr const char* kPassPhrase = "{Bench-Passphrase}";
const TDateTime kDay = EncodeDate(2026, 12, 3);

const char* kWords[] = {"Kommissarin", "Lüders", "ermittelt", "in", "Köln", "und", "München", "über", "Brücken",
                        "während", "ein", "Mörder", "die", "Straßen", "unsicher", "macht.", "Später", "erfährt",
                        "sie", "von", "ihrem", "Großvater", "Geheimnisse", "aus", "der", "Nachkriegszeit,", "die",
                        "alles", "verändern.", "Dokumentation", "Natur", "Wälder", "Seen", "Äcker", "Ödland"};
const char* kNames[] = {"Jörg Müller", "Anna Weiß", "Björn Öz", "Ulrike Fröhlich", "Peter Groß", "Käthe Bär",
                        "Sönke Jürgens", "Özlem Çelik", "Max Mustermann", "Liesl Härtl"};

// Appends random words, separated by spaces, until the text has at least minChars bytes, so the
// last word may run past the limit.
std::string Words(std::mt19937& rng, size_t minChars) {
  std::string s;
  while (s.size() < minChars) {
    if (!s.empty()) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

struct TDayFiles {
  std::string folder;
  std::vector<std::string> paths;
  size_t fileBytes = 0;
  size_t plainBytes = 0;
  ~TDayFiles() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

const TDayFiles& Day() {
  // The lambda runs once, on first use, and its result is shared by every benchmark; the
  // destructor of this static removes the folder at exit. The process id in the folder name keeps
  // concurrent runs apart.
  static const TDayFiles files = [] {
    TDayFiles f;
    f.folder = (std::filesystem::temp_directory_path() / ("quovix-bench-day-" + std::to_string(getpid()))).string();
    // The seed is fixed, so every run writes the same content. Adding or reordering a single draw
    // changes all the text that follows it.
    std::mt19937 rng(4711);
    for (int c = 0; c < kChannels; ++c) {
      const std::string id = "Sender" + std::to_string(c);
      TTeleCastingList list;
      TDateTime start = kDay + kTVDayStart;
      for (int i = 0; i < kTelecasts; ++i) {
        auto t = std::make_unique<TTeleCasting>();
        // Durations run from 15 to 114 minutes, and each telecast starts where the previous one
        // ended, so a channel's 40 telecasts span between 600 and 4,560 minutes.
        const int minutes = 15 + static_cast<int>(rng() % 100);
        t->SetAid(std::to_string(1000000 + c * 100 + i));
        t->SetSid(std::to_string(rng() % 100000));
        t->SetSender(id);
        t->SetDatum(kDay);
        t->SetZeit(start);
        t->SetZeitOffset(60);
        t->SetEndZeit(start + minutes * kOneMinute);
        t->SetEndZeitOffset(60);
        t->SetDauerMin(minutes);
        t->SetTitel(Words(rng, 12 + rng() % 30));
        t->SetUt(Words(rng, 20));
        t->SetFolge(std::to_string(rng() % 300));
        t->SetCharakter("Kriminalfilm");
        t->SetChar("Krimi");
        t->SetLand("D");
        t->SetJahr(std::to_string(1970 + rng() % 56));
        t->SetReg(kNames[rng() % std::size(kNames)]);
        t->SetBuch(kNames[rng() % std::size(kNames)]);
        t->SetArchivText(Words(rng, 300 + rng() % 500));
        t->SetHinweis(Words(rng, 30));
        t->SetBild("bild" + std::to_string(i) + ".jpg");
        t->SetStereo(true);
        t->SetBreit(rng() % 2 == 0);
        t->SetTipp(rng() % 5 == 0 ? "1" : "");
        t->SetWertung(std::string(1 + rng() % 3, '*'));
        const int actors = static_cast<int>(rng() % 7);
        for (int a = 0; a < actors; ++a)
          t->Actors().Add(std::make_unique<TTeleCastingActor>(Words(rng, 8), kNames[rng() % std::size(kNames)]));
        list.Add(std::move(t));
        start += minutes * kOneMinute;
      }
      const std::string path = ChannelDayFilePath(f.folder, kDay, id, ".dat");
      WriteChannelFile(path, list, kDay, id, kPassPhrase);
      f.paths.push_back(path);
      // fileBytes is the protected size on disk. plainBytes is the length of the same list written
      // as text, and it is what the throughput counter reports.
      f.fileBytes += static_cast<size_t>(FileSize(path));
      TTeleCastsSaver saver;
      f.plainBytes += saver.SaveToString(list, kDay, id).size();
    }
    return f;
  }();
  return files;
}

// Read + decrypt + digest check + inflate, the text then dropped.
void RawDecodeDay(const TDayFiles& f) {
  for (const std::string& path : f.paths) {
    std::string bytes = ReadWholeFile(path);
    TKryptCompressionUtils::DecryptAndDecompress(bytes, kPassPhrase);
    benchmark::DoNotOptimize(bytes.data());
  }
}

// The guide's load: one reader per worker, every channel kept for the day.
void LoadDay(const TDayFiles& f, std::vector<std::unique_ptr<TChannel>>& day) {
  // One reader is reused for all 50 files.
  TTypeManagerChannel reader("", kPassPhrase);
  for (const std::string& path : f.paths) {
    auto channel = reader.LoadFile(path);
    // The process aborts rather than carrying on, so a load that fails or loses telecasts can
    // never show up as a fast time.
    if (!channel || channel->Telecasts().Count() != kTelecasts) std::abort();
    day.push_back(std::move(channel));
  }
}

void SetFileCounters(benchmark::State& state, const TDayFiles& f) {
  state.counters["files"] = static_cast<double>(f.paths.size());
  // kIsIterationInvariantRate multiplies plainBytes by the iteration count and divides by the
  // elapsed time, and kIs1024 scales by 1024. For example, 2 MiB of text over 10 iterations in 1 s
  // shows 20 MiB/s.
  state.counters["plain_MB/s"] = benchmark::Counter(static_cast<double>(f.plainBytes),
                                                    benchmark::Counter::kIsIterationInvariantRate,
                                                    benchmark::Counter::kIs1024);
}

void BM_RawDecodeDay(benchmark::State& state) {
  const TDayFiles& f = Day();
  for (auto _ : state) RawDecodeDay(f);
  SetFileCounters(state, f);
}
BENCHMARK(BM_RawDecodeDay)->Unit(benchmark::kMillisecond);

void BM_LoadDay(benchmark::State& state) {
  const TDayFiles& f = Day();
  for (auto _ : state) {
    // The vector is declared inside the loop, so freeing the day is part of each timed iteration.
    std::vector<std::unique_ptr<TChannel>> day;
    LoadDay(f, day);
  }
  SetFileCounters(state, f);
}
BENCHMARK(BM_LoadDay)->Unit(benchmark::kMillisecond);

// Peak heap while a day loads, and what the loaded day keeps; the raw decode
// of the same files (one text at a time) beside it.
void BM_HeapOfADay(benchmark::State& state) {
  const TDayFiles& f = Day();
  int64_t peak = 0, kept = 0, rawPeak = 0;
  for (auto _ : state) {
    // Zeroing gLive drops the blocks allocated earlier, so each figure covers only allocations
    // made from here on.
    gLive = 0;
    gPeak = 0;
    gCounting = true;
    RawDecodeDay(f);
    rawPeak = gPeak.load();
    gLive = 0;
    gPeak = 0;
    {
      std::vector<std::unique_ptr<TChannel>> day;
      LoadDay(f, day);
      peak = gPeak.load();
      // This is read while day still holds its channels and after LoadDay's reader is gone, so it
      // is the heap the loaded day keeps.
      kept = gLive.load();
    }
    // Counting stays on while day is freed at the end of the block above, then stops so later
    // benchmarks are not slowed. The counters show the last iteration's figures.
    gCounting = false;
  }
  // Bytes become MiB by dividing by 1 << 20, which is 1,048,576.
  state.counters["raw_peak_heap_MB"] = static_cast<double>(rawPeak) / (1 << 20);
  state.counters["load_peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["day_heap_MB"] = static_cast<double>(kept) / (1 << 20);
}
BENCHMARK(BM_HeapOfADay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The steps of a load on the decoded texts: the document alone, and the whole
// build of the channels.
std::vector<std::string> PlainTexts(const TDayFiles& f) {
  std::vector<std::string> out;
  for (const std::string& path : f.paths) {
    std::string bytes = ReadWholeFile(path);
    TKryptCompressionUtils::DecryptAndDecompress(bytes, kPassPhrase);
    out.push_back(std::move(bytes));
  }
  return out;
}

void BM_ParseDocumentDay(benchmark::State& state) {
  // The texts are decrypted and inflated once, before timing starts.
  const std::vector<std::string> texts = PlainTexts(Day());
  TSimpleXMLDocument doc;
  for (auto _ : state)
    for (const std::string& t : texts) doc.LoadFromStream(t, state.range(0) != 0);
}
BENCHMARK(BM_ParseDocumentDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildDayFromText(benchmark::State& state) {
  const std::vector<std::string> texts = PlainTexts(Day());
  TTypeManagerChannel reader("", kPassPhrase);
  for (auto _ : state) {
    std::vector<std::unique_ptr<TChannel>> day;
    // LoadStream starts from plain text, so this times parsing and building the channels without
    // reading or decrypting.
    for (const std::string& t : texts) day.push_back(reader.LoadStream(t));
  }
}
BENCHMARK(BM_BuildDayFromText)->Unit(benchmark::kMillisecond);

// CPU time of this thread: the machine is shared, wall time is not ours.
double ThreadMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // Seconds and nanoseconds become milliseconds: 2 s and 500,000,000 ns give 2,500 ms.
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Both in one loop over the same files, so the ratio is of one run:
// parse_build = load - raw decode; goal: parse_build / raw_decode <= 1.
void BM_LoadVersusRawDecode(benchmark::State& state) {
  const TDayFiles& f = Day();
  double raw = 0, load = 0;
  for (auto _ : state) {
    const double t0 = ThreadMs();
    RawDecodeDay(f);
    const double t1 = ThreadMs();
    std::vector<std::unique_ptr<TChannel>> day;
    LoadDay(f, day);
    const double t2 = ThreadMs();
    raw += t1 - t0;
    // day is freed after t2 is read, so that cost falls into neither sum.
    load += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw / n;
  state.counters["load_ms"] = load / n;
  // A load includes the same read, decrypt and inflate as the raw decode, so the difference is
  // what parsing and building add. For example, raw 40 ms and load 100 ms per iteration give 60 ms
  // and a ratio of 1.5.
  state.counters["parse_build_ms"] = (load - raw) / n;
  state.counters["parse_build_per_raw"] = (load - raw) / raw;
  state.counters["file_KB"] = static_cast<double>(f.fileBytes) / 1024;
  state.counters["plain_KB"] = static_cast<double>(f.plainBytes) / 1024;
}
BENCHMARK(BM_LoadVersusRawDecode)->Unit(benchmark::kMillisecond);

}  // namespace

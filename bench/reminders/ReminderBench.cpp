// Saving the reminder list after one change (1,000 reminders) beside writing
// the same bytes atomically; HasReminder for the telecasts of a 50-channel day
// against 500 reminders beside a plain hash-set lookup of the same keys.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/FileUtils.h"
#include "reminders/ReminderListFile.h"
#include "reminders/ReminderManager.h"

namespace fs = std::filesystem;

namespace {
// Times the reminder manager's save and lookup against the bare work beneath them. Note builds
// reminder i deterministically, so the manager, the plain list and the key list all hold the same
// reminders. The manager benchmarks give it a TQueuedDispatcher and TBenchClock through
// TReminderManagerDeps, and call Drain to run whatever has been handed to the dispatcher.
const TDateTime kStart = EncodeDateTime(2030, 1, 7, 6, 0, 0);

class TBenchClock : public IReminderClock {
 public:
  // The clock stands one day before the first start, so every reminder lies in the future.
  TDateTime Now() override { return kStart - 1.0; }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TDateTime) override {
    // The deadline is ignored and the wait lasts until a notify, so no waiting thread wakes on
    // time during a run.
    cv.wait(lock);
  }
};

std::unique_ptr<TOrvanoReminderNote> Note(int i, int channels) {
  auto n = std::make_unique<TOrvanoReminderNote>();
  n->Aid = "aid" + std::to_string(i);
  // Reminder i goes to channel i mod channels, starting i / channels half-hours after kStart. With
  // 50 channels, i = 123 is Sender23 at 07:00.
  n->ChannelId = "Sender" + std::to_string(i % channels);
  n->ChannelName = "Sender Nummer " + std::to_string(i % channels);
  n->Caption = "Ein Film über Käse & Wein, Teil " + std::to_string(i);
  n->StartTime = kStart + (i / channels) * 30 * kOneMinute;
  n->RemindTime = n->StartTime - 5 * kOneMinute;
  n->Duration = 30;
  n->AtDay = DateOf(kStart);
  n->RemindKind = 2;
  n->Text = "Sie wollten an folgende Sendung erinnert werden:<br>07.01.2030 20:15:00 auf " + n->ChannelName +
            "<br><br><a href=\"title\"><b>" + n->Caption + "</b></a>";
  return n;
}

std::string Folder() {
  const fs::path p = fs::temp_directory_path() / ("quovix-rem-bench-" + std::to_string(::getpid()));
  // The process id in the name keeps concurrent runs apart, and each caller removes the folder
  // itself.
  fs::create_directories(p);
  return p.string();
}

void BM_SaveAfterOneChange(benchmark::State& state) {
  const std::string folder = Folder();
  TQueuedDispatcher dispatcher;
  TBenchClock clock;
  TReminderManagerDeps deps;
  deps.dispatcher = &dispatcher;
  deps.clock = &clock;
  {
    // The manager is scoped so that it is destroyed before its folder is removed.
    TReminderManager manager(folder + "/Remindlist.xml", deps);
    for (int i = 0; i < 1000; ++i) manager.Add(Note(i, 50), true);
    // One drain finishes the work from the 1,000 initial adds before timing starts.
    dispatcher.Drain();
    for (auto _ : state) {
      // Two changes, one write: the save is coalesced to the end of the turn.
      const int32_t id = manager.Add(Note(5000, 50), true)->Id;
      // Note 5000 lands on Sender0 at kStart plus 100 half-hours. Deleting it by its Id leaves the
      // list as it was, so every iteration saves the same 1,000 reminders.
      manager.DeleteByIds({id});
      dispatcher.Drain();
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_Reference_WriteSameBytesAtomically(benchmark::State& state) {
  const std::string folder = Folder();
  TOrvanoReminderList list;
  for (int i = 0; i < 1000; ++i) list.Add(Note(i, 50));
  // The text is built once, so only the atomic write is timed.
  const std::string bytes = ReminderListFileText(list);
  TWriteOptions o;
  o.keepOld = true;
  for (auto _ : state) WriteFileAtomic(folder + "/Reference.xml", bytes, o);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  fs::remove_all(folder);
}
BENCHMARK(BM_Reference_WriteSameBytesAtomically)->Unit(benchmark::kMillisecond);

// Only the bytes of the same list, without writing them.
void BM_FileTextOnly(benchmark::State& state) {
  TOrvanoReminderList list;
  for (int i = 0; i < 1000; ++i) list.Add(Note(i, 50));
  for (auto _ : state) benchmark::DoNotOptimize(ReminderListFileText(list));
}
BENCHMARK(BM_FileTextOnly)->Unit(benchmark::kMillisecond);

// A TV day of 50 channels with 30 telecasts each; every third has a reminder
// (500 in all).
struct TTelecastKey {
  std::string aid, channel;
  TDateTime start;
};
std::vector<TTelecastKey> DayTelecasts() {
  std::vector<TTelecastKey> keys;
  // Notes 0 to 1,499 give 50 channels times 30 half-hour slots, the day's 1,500 telecasts.
  for (int i = 0; i < 1500; ++i) {
    auto n = Note(i, 50);
    keys.push_back({n->Aid, n->ChannelId, n->StartTime});
  }
  return keys;
}

void BM_HasReminderForADay(benchmark::State& state) {
  TQueuedDispatcher dispatcher;
  TBenchClock clock;
  TReminderManagerDeps deps;
  deps.dispatcher = &dispatcher;
  deps.clock = &clock;
  TReminderManager manager("/nonexistent-folder/Remindlist.xml", deps);
  // Indices 0, 3, ..., 1,497 give 500 reminders.
  for (int i = 0; i < 1500; i += 3) manager.Add(Note(i, 50), true);
  const auto keys = DayTelecasts();
  for (auto _ : state) {
    int found = 0;
    for (const auto& k : keys) found += manager.HasReminder(k.aid, k.channel, k.start);
    benchmark::DoNotOptimize(found);
  }
  // Items count lookups, 1,500 per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_HasReminderForADay)->Unit(benchmark::kMicrosecond);

void BM_Reference_HashSetLookup(benchmark::State& state) {
  const auto keys = DayTelecasts();
  std::unordered_set<std::string> set;
  const auto key = [](const TTelecastKey& k) {
    // The 0x1f separator between fields keeps two different keys from joining into the same
    // string. The start time goes in as milliseconds.
    return k.aid + '\x1f' + k.channel + '\x1f' + std::to_string(DateTimeToMSecs(k.start));
  };
  for (size_t i = 0; i < keys.size(); i += 3) set.insert(key(keys[i]));
  for (auto _ : state) {
    int found = 0;
    // The key string is built for every lookup, so that cost is part of the reference, just as the
    // arguments are for HasReminder.
    for (const auto& k : keys) found += set.count(key(k)) != 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_Reference_HashSetLookup)->Unit(benchmark::kMicrosecond);
}  // namespace

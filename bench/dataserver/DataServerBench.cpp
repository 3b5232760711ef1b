// Generating 40 channels x 15 days, serving 600 files to 3 parallel clients,
// and importing an XMLTV listing of 100 channels x 14 days; each beside a
// reference measured in the same run.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <libxml/parser.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/DataServer.h"
#include "dataserver/Generator.h"
#include "dataserver/Xmltv.h"
#include "guidedata/TeleCastFiles.h"

namespace {

const TDateTime kToday = EncodeDate(2025, 3, 10);

std::string TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dsrv-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

TGeneratorOptions FullOptions() {
  TGeneratorOptions g;
  g.channels = 40;
  g.daysBefore = 1;
  g.daysAfter = 13;
  g.seed = 1;
  g.today = kToday;
  return g;
}

// generate: model, channel texts, compression, encryption, files, rename.
void BM_Generate40x15(benchmark::State& state) {
  const std::string base = TempFolder();
  size_t files = 0;
  for (auto _ : state) {
    const TListing listing = GenerateListing(FullOptions());
    WriteDataFolder(listing, base + "/data", {});
    files += listing.ChannelDays().size();
  }
  state.counters["channel_files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(base);
}

// Reference: only protecting and writing the same channel texts (no model,
// no channel list, no pictures).
void BM_ProtectAndWriteSameTexts(benchmark::State& state) {
  const TListing listing = GenerateListing(FullOptions());
  std::vector<std::string> texts;
  TTeleCastsSaver saver;
  for (const auto& [id, day] : listing.ChannelDays()) texts.push_back(saver.SaveToString(*listing.FindDay(id, day), day, id));
  const std::string base = TempFolder();
  size_t files = 0;
  for (auto _ : state) {
    int n = 0;
    for (std::string text : texts) {
      ProtectChannelText(text, kDefaultChannelPassPhrase);
      std::ofstream(base + "/" + std::to_string(n++), std::ios::binary) << text;
    }
    files += texts.size();
  }
  state.counters["channel_files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(base);
}

struct TServedFolder {
  std::string base = TempFolder();
  std::vector<std::string> paths;
  TServedFolder() {
    TGeneratorOptions g = FullOptions();
    WriteDataFolder(GenerateListing(g), base + "/data", {});
    for (const auto& e : std::filesystem::directory_iterator(base + "/data/programme"))
      paths.push_back("/programme/" + e.path().filename().string());
    std::sort(paths.begin(), paths.end());
    paths.resize(std::min<size_t>(paths.size(), 600));
  }
  ~TServedFolder() { std::filesystem::remove_all(base); }
};

// Made once: the served figure and its reference read the very same files.
const TServedFolder& ServedFolder() {
  static const TServedFolder folder;
  return folder;
}

// 600 files over loopback HTTP to 3 clients with keep-alive.
void BM_Serve600FilesTo3Clients(benchmark::State& state) {
  const TServedFolder& folder = ServedFolder();
  TDataServerOptions options;
  options.root = folder.base + "/data";
  TDataServer server(options);
  server.Start();
  size_t files = 0;
  for (auto _ : state) {
    std::atomic<size_t> ok{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 3; ++c)
      clients.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_keep_alive(true);
        for (size_t i = static_cast<size_t>(c); i < folder.paths.size(); i += 3)
          if (auto res = client.Get(folder.paths[i].c_str()); res && res->status == 200) ++ok;
      });
    for (auto& t : clients) t.join();
    if (ok != folder.paths.size()) state.SkipWithError("a download failed");
    files += ok;
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// Reference: the same 600 files read from disk by 3 threads, no HTTP.
void BM_Read600FilesWith3Threads(benchmark::State& state) {
  const TServedFolder& folder = ServedFolder();
  size_t files = 0;
  for (auto _ : state) {
    std::atomic<size_t> bytes{0};
    std::vector<std::thread> readers;
    for (int c = 0; c < 3; ++c)
      readers.emplace_back([&, c] {
        for (size_t i = static_cast<size_t>(c); i < folder.paths.size(); i += 3)
          bytes += ReadWholeFile(folder.base + "/data" + folder.paths[i]).size();
      });
    for (auto& t : readers) t.join();
    benchmark::DoNotOptimize(bytes.load());
    files += folder.paths.size();
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// A large listing as a user would bring one: export-xmltv of a generated
// 100-channel, 14-day folder; made once for both figures.
struct TLargeListing {
  std::string base = TempFolder();
  std::string file = base + "/gross.xml";
  TListing imported;  // what the import makes, for the reference to write
  TLargeListing() {
    TGeneratorOptions g = FullOptions();
    g.channels = 100;
    g.daysBefore = 0;
    WriteDataFolder(GenerateListing(g), base + "/data", {});
    const TListing read = ReadDataFolder(base + "/data", kDefaultChannelPassPhrase);
    WriteFileAtomic(file, ExportXmltv(read, base + "/data/bilder"));
    imported = ImportXmltvFile(file);
  }
  ~TLargeListing() { std::filesystem::remove_all(base); }
};

const TLargeListing& LargeListing() {
  static const TLargeListing listing;
  return listing;
}

// import-xmltv: parse, telecasts, channel days, protected files, folder swap.
void BM_ImportXmltv100x14(benchmark::State& state) {
  const TLargeListing& large = LargeListing();
  size_t programmes = 0;
  for (auto _ : state) {
    const TListing listing = ImportXmltvFile(large.file);
    WriteDataFolder(listing, large.base + "/import", {});
    programmes += listing.TelecastCount();
  }
  state.counters["programmes/s"] = benchmark::Counter(static_cast<double>(programmes), benchmark::Counter::kIsRate);
}

// Reference: libxml2 reading the same file, plus the project's writer making,
// protecting and writing the same channel days.
void BM_LibxmlReadPlusProtectAndWrite(benchmark::State& state) {
  const TLargeListing& large = LargeListing();
  const std::string out = large.base + "/reference";
  std::filesystem::create_directories(out);
  size_t programmes = 0;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(large.file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) state.SkipWithError("libxml2 could not read the listing");
    xmlFreeDoc(doc);
    TTeleCastsSaver saver;
    std::string text;
    for (const auto& [id, day] : large.imported.ChannelDays()) {
      text.clear();
      saver.SaveToStream(text, *large.imported.FindDay(id, day), day, large.imported.FindChannel(id)->name);
      ProtectChannelText(text, kDefaultChannelPassPhrase);
      std::ofstream(out + "/" + id + std::to_string(DayNumber(day)), std::ios::binary) << text;
    }
    programmes += large.imported.TelecastCount();
  }
  state.counters["programmes/s"] = benchmark::Counter(static_cast<double>(programmes), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ImportXmltv100x14)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LibxmlReadPlusProtectAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Generate40x15)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProtectAndWriteSameTexts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Serve600FilesTo3Clients)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Read600FilesWith3Threads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

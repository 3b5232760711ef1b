// PrintRun of a 100-channel TV day at 4 channels per printed page (templates,
// layout, cells, post-processing, page, the Windows-1252 file), beside the
// reference: escaping and concatenating the same titles, subtitles and channel
// names and writing that text once. The goal is at most twice the reference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "printing/HTMLText.h"
#include "printing/PrintRun.h"

namespace {

constexpr int kChannels = 100;
constexpr int kTelecastsPerChannel = 36;  // every 40 minutes from 06:00

TDateTime Day() { return EncodeDate(2026, 12, 14); }

struct TNoProgress : IPrintProgress {
  void ShowStatus(const std::string&) override {}
  void ShowPageProgress(const std::string&) override {}
  void ShowChannelProgress(const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool CancelRequested() override { return false; }
};

struct TFixture {
  std::shared_ptr<TDaysChannels> days = std::make_shared<TDaysChannels>();
  std::shared_ptr<TTVGuideChannelData> tree = std::make_shared<TTVGuideChannelData>();
  std::string folder;
  TFixture() {
    days->AddDay(std::make_unique<TChannelsList>());
    auto cat = std::make_unique<TRecTVGuideChannelCategory>();
    cat->ID = 1;
    for (int i = 0; i < kChannels; ++i) {
      auto c = std::make_unique<TChannel>();
      c->SetName("ch" + std::to_string(i));
      for (int k = 0; k < kTelecastsPerChannel; ++k) {
        auto t = std::make_unique<TTeleCasting>();
        t->SetSender(c->Name());
        t->SetZeit(Day() + EncodeTime(6, 0, 0) + k * 40 / 1440.0);
        t->SetEndZeit(t->Zeit() + 40 / 1440.0);
        t->SetTitel("Spätnachrichten & Wetter <" + std::to_string(k) + ">");
        t->SetUt("Folge " + std::to_string(k) + ": Größe zählt");
        if (k == 20) t->SetTipp("1");
        c->Telecasts().Add(std::move(t));
      }
      auto rec = std::make_unique<TRecTVGuideChannel>();
      rec->ID = c->Name();
      cat->channels.Add(std::move(rec));
      c->SetDisplayName("Sender Nr. " + std::to_string(i) + " Ä");
      days->Day(0)->Add(std::move(c));
    }
    tree->Root().Add(std::move(cat));
    folder = (std::filesystem::temp_directory_path() / ("quovix-printbench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
  }
  ~TFixture() { std::filesystem::remove_all(folder); }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_PrintRun100Channels4PerPage(benchmark::State& state) {
  auto& f = Fixture();
  TNoProgress progress;
  const TPrintJob job{f.days, f.tree, Day(), 4, kAllRows};
  const TPrinterEnvironment env{f.folder, "http://www.quovix.example/", Day()};
  size_t bytes = 0;
  for (auto _ : state) {
    const auto result = PrintRun(progress, job, env, nullptr);
    bytes = static_cast<size_t>(FileSize(result.PagePath));
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

// The same page content built by hand: the channel captions and every
// telecast's time, title and subtitle escaped and set between the fixed
// markup of the default templates, converted and written once.
void BM_Reference_EscapeAndConcatenate(benchmark::State& state) {
  auto& f = Fixture();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (const TChannel* c : *f.days->Day(0)) {
      out += "<th>";
      TCharsANSItoHTML::AppendEscaped(out, c->DisplayName());
      out += "</th>";
      for (const TTeleCasting* t : c->Telecasts()) {
        out += "<td class=\"normalborder\" valign=\"top\"><table><tr><td><table cellpadding=2 cellspacing=2 "
               "width=\"100%\"><tr><td valign=top width=35><strong>";
        out += FormatTime(t->Zeit());
        out += "</strong></td><td valign=top><strong>";
        TCharsANSItoHTML::AppendEscaped(out, t->Titel());
        out += "</strong><br><span class=small>";
        TCharsANSItoHTML::AppendEscaped(out, t->Ut());
        out += "</span></td></tr></table> </td></tr></table></td>\r\n";
      }
    }
    WriteFileAtomic(f.folder + "reference.html", ToPageBytes(out));
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_PrintRun100Channels4PerPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_EscapeAndConcatenate)->Unit(benchmark::kMillisecond);

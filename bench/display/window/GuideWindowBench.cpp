// The guide window's costs beside their references:
// - 50 channels arriving one by one during a turn of the event loop, with the
//   window's coalesced refresh, beside one Display of the whole day (goal <= 2x);
// - a picture cache hit of the detail hint beside QImage::load of the same file
//   (goal <= 1.2x).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <filesystem>

#include "display/hint/FormTVGuideCoolHintTeleCasting.h"
#include "display/hint/TVGuidePictureCache.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "display/window/FormTVGuide.h"
#include "guidedata/TVGuide.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_guidewindow";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: images and fonts held in statics outlive it otherwise.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

const TDateTime kDay = EncodeDate(2026, 12, 14);

std::unique_ptr<TChannel> MakeChannel(int index) {
  auto c = std::make_unique<TChannel>();
  c->SetName("ch" + std::to_string(index));
  for (int i = 0; i < 48; ++i) {
    auto t = std::make_unique<TTeleCasting>();
    t->SetSender(c->Name());
    t->SetZeit(kDay + 0.25 + i / 48.0);
    t->SetEndZeit(t->Zeit() + 1.0 / 48);
    t->SetTitel("Sendung " + std::to_string(i) + " auf Sender " + std::to_string(index));
    t->SetUt("Untertitel der Sendung mit etwas mehr Text");
    c->Telecasts().Add(std::move(t));
  }
  return c;
}

std::vector<std::string> Ids() {
  std::vector<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.push_back("ch" + std::to_string(i));
  return ids;
}

void BM_Reference_DisplayWholeDay(benchmark::State& state) {
  App();
  TTVGuideDisplayStandard view;
  view.resize(1000, 700);
  for (const auto& id : Ids()) view.Filter().ShownChannels().Add(id);
  TTVGuideParameter parameter;
  for (auto _ : state) {
    // A day the view has not seen yet, as the arriving channels are.
    state.PauseTiming();
    auto guide = std::make_unique<TTVGuide>("bench", Ids());
    for (int i = 0; i < 50; ++i) guide->AddLoadedChannel(MakeChannel(i));
    state.ResumeTiming();
    view.ShowDay(&guide->Days(), parameter, false, kDay);
    state.PauseTiming();
    view.ShowDay(nullptr, parameter, false, kDay);
    guide.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Reference_DisplayWholeDay)->Unit(benchmark::kMillisecond);

void BM_FiftyChannelsArrivingCoalesced(benchmark::State& state) {
  App();
  TfrmTVGuide window(TTVGuideWindowHooks{});
  window.resize(1000, 700);
  for (auto _ : state) {
    state.PauseTiming();
    auto guide = std::make_unique<TTVGuide>("bench", Ids());
    window.ShowGuide(*guide, kDay);
    std::vector<std::unique_ptr<TChannel>> arriving;
    for (int i = 0; i < 50; ++i) arriving.push_back(MakeChannel(i));
    state.ResumeTiming();
    for (int i = 0; i < 50; ++i) {
      guide->AddLoadedChannel(std::move(arriving[static_cast<size_t>(i)]));
      window.AddChannel(*guide, 0, "ch" + std::to_string(i));
    }
    window.FlushRefresh();  // the one turn of the event loop
    state.PauseTiming();
    window.ClearDisplay();
    guide.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FiftyChannelsArrivingCoalesced)->Unit(benchmark::kMillisecond);

struct TNoFetch : IPictureFetcher {
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)>) override {
    return nullptr;
  }
};

std::string PictureFolder() {
  static std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / ("quovix-bench-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    image.save(QString::fromStdString((dir / "p.jpg").string()), "JPEG", 85);
    return dir.string() + "/";
  }();
  return folder;
}

void BM_Reference_QImageLoad(benchmark::State& state) {
  App();
  const QString path = QString::fromStdString(PictureFolder() + "p.jpg");
  for (auto _ : state) {
    QImage image;
    benchmark::DoNotOptimize(image.load(path));
  }
}
BENCHMARK(BM_Reference_QImageLoad);

void BM_PictureCacheHit(benchmark::State& state) {
  App();
  TNoFetch fetcher;
  TQtPictureDecoder decoder;
  for (auto _ : state) {
    // A fresh list each time, so every request reads and decodes the cache file.
    TAutoDownloadImageList list(fetcher, decoder, {}, PictureFolder(), true);
    list.RequestImage("http://127.0.0.1/bilder/p.jpg");
    benchmark::DoNotOptimize(list.FindOrCreate("http://127.0.0.1/bilder/p.jpg").State());
  }
}
BENCHMARK(BM_PictureCacheHit);

}  // namespace

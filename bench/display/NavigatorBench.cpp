// The navigator on 100 generated channels (with descriptions), offscreen, each
// figure beside its reference measured in the same run:
//   NavLayout/First       navigator layout of the day, every text measured afresh
//   NavLayout/Reference   QFontMetrics measuring and wrapping the same texts
//   NavLayout/Repeated    Display of unchanged data (measurements remembered)
//   NavPaint/View         a full 1000x800 viewport paint of the evening
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "DisplayFonts.h"
#include "Generator.h"
#include "QtTextMeasurer.h"
#include "TVGuideDisplayNavigator.h"

namespace {

// A fixed day, together with the generator's defaults, keeps the generated data the same from run
// to run.
const TDateTime kDay = EncodeDate(2026, 12, 14);
constexpr int kWidth = 1000;

struct TNavBenchWorld {
  TDaysChannels days;
  TTVGuideFilter filter;
  std::unique_ptr<TTVGuideDisplayNavigator> view;

  TNavBenchWorld() {
    // QApplication keeps referring to argc and argv, so both are static and outlive it; the
    // platform variable must be set before the application is constructed.
    static int argc = 1;
    static char name[] = "bench_display_nav";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    TGeneratorOptions options;
    options.channels = 100;
    options.daysBefore = 0;
    // The next date is generated as well, because the TV day's night hours come from it.
    options.daysAfter = 1;
    options.today = kDay;
    const TListing listing = GenerateListing(options);
    auto* list = days.AddDay(std::make_unique<TChannelsList>());
    for (const auto& c : listing.channels) {
      auto channel = std::make_unique<TChannel>();
      channel->SetName(c.id);
      channel->SetDisplayName(c.name);
      // The TV day runs into the next date's night.
      for (TDateTime d : {kDay, kDay + 1})
        if (const TTeleCastingList* telecasts = listing.FindDay(c.id, d))
          for (const TTeleCasting* t : *telecasts) channel->Telecasts().Add(t->Clone());
      // Unlike the shared view world, every channel is shown here, even one without telecasts.
      filter.ShownChannels().Add(c.id);
      list->Add(std::move(channel));
    }
    view = std::make_unique<TTVGuideDisplayNavigator>();
    view->Filter().Assign(filter);
    view->resize(kWidth, 800);
    // A fixed clock puts "now" at 21:00 on kDay, so the layout does not depend on the wall time.
    view->SetClock([] { return kDay + EncodeTime(21, 0, 0); });
    view->show();
    view->ShowDay(&days, TTVGuideParameter{}, false, kDay);
    view->JumpToTimeBlock(3);
  }
};

// Built once on first use; setting up the world is never timed.
TNavBenchWorld& World() {
  static TNavBenchWorld world;
  return world;
}

void Label(benchmark::State& state) {
  int entries = 0;
  const auto& l = World().view->Layout();
  // The label counts the entries of all rows, and names the font family, because both change the
  // measured work.
  for (int r = 0; r < l.RowCount(); ++r) entries += static_cast<int>(l.Row(r).Entries.size());
  state.SetLabel(DisplayFontFamily().toStdString() + ", " + std::to_string(entries) + " entries");
}

void BM_NavLayout_First(benchmark::State& state) {
  auto& w = World();
  const int width = w.view->viewport()->width();
  for (auto _ : state) {
    // A new layout and a new caching measurer each round mean that nothing is remembered between
    // rounds; the cache only helps within one Build.
    TTVGuideNavigatorLayout layout;
    TQtTextMeasurer measurer;
    TCachingTextMeasurer cached(measurer);
    layout.Build(&w.days, kDay, w.filter, cached, width);
    benchmark::DoNotOptimize(layout.RowCount());
  }
  Label(state);
}
BENCHMARK(BM_NavLayout_First)->Unit(benchmark::kMillisecond);

// The same texts measured as the layout needs them, straight through QFontMetrics.
void BM_NavLayout_Reference(benchmark::State& state) {
  auto& w = World();
  // Descriptions are wrapped to the viewport width less kTitleLeft.
  const int width = w.view->viewport()->width() - TTVGuideNavigatorLayout::kTitleLeft;
  const auto& l = w.view->Layout();
  for (auto _ : state) {
    // The fonts and metrics are made inside the loop, as a fresh measurer would make them.
    const QFontMetrics bold(DisplayFont(TDisplayFont::EntryBold)), normal(DisplayFont(TDisplayFont::EntryNormal));
    int sum = 0;
    for (int r = 0; r < l.RowCount(); ++r)
      for (const TTVGuideNavigatorEntry& e : l.Row(r).Entries) {
        sum += bold.horizontalAdvance(QString::fromStdString(e.Channel));
        sum += bold.horizontalAdvance(QString::fromStdString(e.Time));
        sum += bold.horizontalAdvance(QString::fromStdString(e.Title));
        for (const std::string& d : e.Description)
          sum += normal.boundingRect(QRect(0, 0, width, 100000), TQtTextMeasurer::kWrapFlags, QString::fromStdString(d))
                     .height();
      }
    benchmark::DoNotOptimize(sum);
  }
  Label(state);
}
BENCHMARK(BM_NavLayout_Reference)->Unit(benchmark::kMillisecond);

void BM_NavLayout_Repeated(benchmark::State& state) {
  auto& w = World();
  for (auto _ : state) w.view->Display();
  Label(state);
}
BENCHMARK(BM_NavLayout_Repeated)->Unit(benchmark::kMillisecond);

void BM_NavPaint_View(benchmark::State& state) {
  auto& w = World();
  QImage image(w.view->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) w.view->viewport()->render(&image);
  Label(state);
}
BENCHMARK(BM_NavPaint_View)->Unit(benchmark::kMillisecond);

}  // namespace

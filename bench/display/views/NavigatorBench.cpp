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

#include "dataserver/Generator.h"
#include "display/DisplayBenchSupport.h"
#include "display/views/DisplayFonts.h"
#include "display/views/QtTextMeasurer.h"
#include "display/views/TVGuideDisplayNavigator.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 12, 14);
constexpr int kWidth = 1000;

using TNavBenchWorld = TViewBenchWorld<TTVGuideDisplayNavigator>;

TNavBenchWorld& World() {
  static TNavBenchWorld world(kDay, {kDay, kDay + 1}, kWidth);
  return world;
}

void Label(benchmark::State& state) {
  int entries = 0;
  const auto& l = World().view->Layout();
  for (int r = 0; r < l.RowCount(); ++r) entries += static_cast<int>(l.Row(r).Entries.size());
  state.SetLabel(DisplayFontFamily().toStdString() + ", " + std::to_string(entries) + " entries");
}

void BM_NavLayout_First(benchmark::State& state) {
  auto& w = World();
  const int width = w.view->viewport()->width();
  for (auto _ : state) {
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
  const int width = w.view->viewport()->width() - TTVGuideNavigatorLayout::kTitleLeft;
  const auto& l = w.view->Layout();
  for (auto _ : state) {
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
  BenchRepeatedDisplay(state, World());
  Label(state);
}
BENCHMARK(BM_NavLayout_Repeated)->Unit(benchmark::kMillisecond);

void BM_NavPaint_View(benchmark::State& state) {
  BenchViewportPaint(state, World());
  Label(state);
}
BENCHMARK(BM_NavPaint_View)->Unit(benchmark::kMillisecond);

}  // namespace

// The programme view on 100 generated channels, offscreen, each figure beside
// its reference measured in the same run:
//   Layout/First       layout of a day, every text measured afresh
//   Layout/Reference   QFontMetrics measuring the same texts the same way
//   Layout/Repeated    Display of unchanged data (measurements remembered)
//   Paint/View         a full 1280x800 viewport paint
//   Paint/Reference    drawing the same strings at the same places
//   Paint/HoverRows    the repaint a hover change causes (the hot cells of two rows)
//   HitTest/Layout     10,000 hover hit tests (binary search, arithmetic, scan)
//   HitTest/Reference  the same points against every title rectangle
// The label names the font family the views used.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>
#include <random>

#include "core/StrUtils.h"
#include "dataserver/Generator.h"
#include "display/DisplayBenchSupport.h"
#include "display/views/DisplayFonts.h"
#include "display/views/QtTextMeasurer.h"
#include "display/views/TVGuideDisplayStandard.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 12, 14);

using TBenchWorld = TViewBenchWorld<TTVGuideDisplayStandard>;

TBenchWorld& World() {
  static TBenchWorld world(kDay, {kDay}, 1280);
  return world;
}

void Label(benchmark::State& state) { state.SetLabel(DisplayFontFamily().toStdString()); }

void BM_Layout_First(benchmark::State& state) {
  auto& w = World();
  // The fresh layout gets the shown view's metrics, so its columns match the view's own.
  const auto metrics = w.view->Layout().Metrics();
  for (auto _ : state) {
    TTVGuideDayLayout layout;  // nothing remembered from an earlier display
    TQtTextMeasurer measurer;
    TCachingTextMeasurer cached(measurer);
    layout.Build(&w.days, kDay, w.filter, cached, metrics);
    benchmark::DoNotOptimize(layout.RowCount());
  }
  Label(state);
}
BENCHMARK(BM_Layout_First)->Unit(benchmark::kMillisecond);

void BM_Layout_Reference(benchmark::State& state) {
  auto& w = World();
  for (auto _ : state) {
    const QFontMetrics bold(DisplayFont(TDisplayFont::EntryBold)), normal(DisplayFont(TDisplayFont::EntryNormal));
    int sum = 0;
    // Day(0) is the only day the world adds.
    for (TChannel* c : *w.days.Day(0))
      for (TTeleCasting* t : c->Telecasts()) {
        sum += bold.horizontalAdvance(QString::fromStdString(FormatTimeDot(t->Zeit())));
        // The 135-pixel wrap width and the 100000-pixel height match what the paint reference
        // draws into, without clipping.
        sum += bold.boundingRect(QRect(0, 0, 135, 100000), TQtTextMeasurer::kWrapFlags, QString::fromStdString(t->Titel()))
                   .height();
        // A subtitle is measured only when it is non-blank after trimming.
        if (!TrimView(t->Ut()).empty())
          sum += normal.boundingRect(QRect(0, 0, 135, 100000), TQtTextMeasurer::kWrapFlags,
                                     QString::fromStdString(std::string(TrimView(t->Ut()))))
                     .height();
      }
    benchmark::DoNotOptimize(sum);
  }
  Label(state);
}
BENCHMARK(BM_Layout_Reference)->Unit(benchmark::kMillisecond);

void BM_Layout_Repeated(benchmark::State& state) {
  BenchRepeatedDisplay(state, World());
  Label(state);
}
BENCHMARK(BM_Layout_Repeated)->Unit(benchmark::kMillisecond);

void BM_Paint_View(benchmark::State& state) {
  BenchViewportPaint(state, World());
  Label(state);
}
BENCHMARK(BM_Paint_View)->Unit(benchmark::kMillisecond);

void BM_Paint_Reference(benchmark::State& state) {
  auto& w = World();
  const auto& l = w.view->Layout();
  QImage image(w.view->viewport()->size(), QImage::Format_RGB32);
  const int ox = w.view->horizontalScrollBar()->value();
  // Content y minus oy gives viewport y; for example, with the scroll bar at 500, a row whose top
  // is at 500 is drawn at kHeaderHeight, just below the header.
  const int oy = w.view->verticalScrollBar()->value() - TTVGuideDisplayStandard::kHeaderHeight;
  const QFont bold = DisplayFont(TDisplayFont::EntryBold), normal = DisplayFont(TDisplayFont::EntryNormal);
  // Only the rows crossing the visible band from the header's bottom edge to the image's bottom
  // edge are drawn.
  const auto [first, last] = l.Rows().RowsIn(oy + TTVGuideDisplayStandard::kHeaderHeight, oy + image.height());
  for (auto _ : state) {
    // A painter is made and ended in each round, as a paint event would do.
    QPainter p(&image);
    for (int r = first; r <= last; ++r) {
      const int top = l.Rows().Top(r) - oy;
      // Cells are indexed from c - 1, so column 0 has no entries to draw.
      for (int c = 1; c < l.ColumnCount(); ++c) {
        const int left = l.ColumnLeft(c) - ox;
        // Columns lying wholly left or right of the image are skipped.
        if (left > image.width() || left + kChannelColumnWidth < 0) continue;
        for (const auto& e : l.Row(r).Cells[static_cast<size_t>(c - 1)].Entries) {
          p.setFont(bold);
          p.drawText(QRect(left + e.TimeRect.Left, top + e.TimeRect.Top, 40, 13), Qt::AlignLeft | Qt::TextSingleLine,
                     QString::fromStdString(e.TimeText));
          p.drawText(QRect(left + 45, top + e.TitleRect.Top, 135, e.TitleRect.Height()), TQtTextMeasurer::kWrapFlags,
                     QString::fromStdString(e.Telecast->Titel()));
          if (!e.SubtitleRect.IsEmpty()) {
            p.setFont(normal);
            p.drawText(QRect(left + 45, top + e.SubtitleRect.Top, 135, e.SubtitleRect.Height()),
                       TQtTextMeasurer::kWrapFlags, QString::fromStdString(std::string(TrimView(e.Telecast->Ut()))));
          }
        }
      }
    }
  }
  Label(state);
}
BENCHMARK(BM_Paint_Reference)->Unit(benchmark::kMillisecond);

void BM_Paint_HoverRows(benchmark::State& state) {
  auto& w = World();
  const auto& l = w.view->Layout();
  QImage image(w.view->viewport()->size(), QImage::Format_RGB32);
  const int oy = w.view->verticalScrollBar()->value() - TTVGuideDisplayStandard::kHeaderHeight;
  // The rows crossing the band from 200 to 600 pixels down the viewport, in content coordinates.
  const auto [first, last] = l.Rows().RowsIn(oy + 200, oy + 600);
  // The hot cell of the old and of the new row.
  QRegion rows;
  const int ox = w.view->horizontalScrollBar()->value();
  // The first row and the one after it stand for the hover moving down by one row; when first
  // equals last, both rectangles are the same.
  for (int r : {first, std::min(first + 1, last)})
    rows += QRect(l.ColumnLeft(3) - ox, l.Rows().Top(r) - oy, kChannelColumnWidth, l.Rows().Height(r));
  // Rendering with a region limits painting to those two cells, as a hover update would.
  for (auto _ : state) w.view->viewport()->render(&image, QPoint(), rows);
  Label(state);
}
BENCHMARK(BM_Paint_HoverRows)->Unit(benchmark::kMillisecond);

std::vector<TDisplayPoint> Points(const TTVGuideDayLayout& l) {
  // Seed 7 gives the same 10,000 points on every run, and both hit-test benchmarks use the same
  // set.
  std::mt19937 random(7);
  // Points cover the whole content, not only the visible part, so misses are included.
  std::uniform_int_distribution<int> x(0, l.ContentWidth() - 1), y(0, l.Rows().TotalHeight() - 1);
  std::vector<TDisplayPoint> points(10000);
  for (auto& p : points) p = {x(random), y(random)};
  return points;
}

void BM_HitTest_Layout(benchmark::State& state) {
  const auto& l = World().view->Layout();
  const auto points = Points(l);
  for (auto _ : state) {
    int hits = 0;
    for (const auto& p : points) hits += l.HitTest(p).Telecast != nullptr;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  Label(state);
}
BENCHMARK(BM_HitTest_Layout)->Unit(benchmark::kMillisecond);

void BM_HitTest_Reference(benchmark::State& state) {
  const auto& l = World().view->Layout();
  const auto points = Points(l);
  std::vector<TDisplayRect> titles;
  // Title rectangles are moved into content coordinates once, outside the timed loop.
  for (int r = 0; r < l.RowCount(); ++r)
    for (int c = 1; c < l.ColumnCount(); ++c)
      for (const auto& e : l.Row(r).Cells[static_cast<size_t>(c - 1)].Entries)
        titles.push_back(e.TitleRect.Translated(l.ColumnLeft(c), l.Rows().Top(r)));
  for (auto _ : state) {
    int hits = 0;
    for (const auto& p : points)
      for (const auto& t : titles)
        if (t.ContainsStrictly(p)) {
          ++hits;
          break;
        }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  Label(state);
}
BENCHMARK(BM_HitTest_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

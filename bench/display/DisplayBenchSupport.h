#pragma once
// What the view benchmarks share: an offscreen application and a view showing
// 100 generated channels of one TV day.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dataserver/Generator.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TVGuideParameter.h"
#include "guidedata/Channel.h"

inline void StartOffscreenApplication() {
  static int argc = 1;
  static char name[] = "bench_display";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
}

template <class TView>
struct TViewBenchWorld {
  TDaysChannels days;
  TTVGuideFilter filter;
  std::unique_ptr<TView> view;

  // Each channel gets its telecasts of `dates` (the TV day runs into the next
  // date's night); the view is `width` x 800, showing the evening at 21:00.
  TViewBenchWorld(TDateTime day, const std::vector<TDateTime>& dates, int width) {
    StartOffscreenApplication();
    TGeneratorOptions options;
    options.channels = 100;
    options.daysBefore = 0;
    options.daysAfter = static_cast<int>(dates.size()) - 1;
    options.today = day;
    const TListing listing = GenerateListing(options);
    auto* list = days.AddDay(std::make_unique<TChannelsList>());
    for (const auto& c : listing.channels) {
      auto channel = std::make_unique<TChannel>();
      channel->SetName(c.id);
      channel->SetDisplayName(c.name);
      for (TDateTime d : dates)
        if (const TTeleCastingList* telecasts = listing.FindDay(c.id, d))
          for (const TTeleCasting* t : *telecasts) channel->Telecasts().Add(t->Clone());
      if (channel->Telecasts().Count() == 0) continue;
      filter.ShownChannels().Add(c.id);
      list->Add(std::move(channel));
    }
    view = std::make_unique<TView>();
    view->Filter().Assign(filter);
    view->resize(width, 800);
    view->SetClock([day] { return day + EncodeTime(21, 0, 0); });
    view->show();
    view->ShowDay(&days, TTVGuideParameter{}, false, day);
    view->JumpToTimeBlock(3);
  }
};

// Display of unchanged data: the measurements are remembered.
template <class TWorld>
void BenchRepeatedDisplay(benchmark::State& state, TWorld& w) {
  for (auto _ : state) w.view->Display();
}

// A full viewport paint.
template <class TWorld>
void BenchViewportPaint(benchmark::State& state, TWorld& w) {
  QImage image(w.view->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) w.view->viewport()->render(&image);
}

// Test program (not shipped): one day of a data folder written by
// `quovix-dataserver generate`, read through the guide's channel file reader
// into the real programme view, in a window of its own. Events are written to
// stdout one per line; commands come on stdin ("jump N", "quit").
//   quovix_grid_harness DATA_DIR TT.MM.JJJJ "TT.MM.JJJJ hh:nn" [PASSPHRASE]
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "core/DateTime.h"
#include "display/views/DisplayFonts.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "guidedata/TVGuide.h"

namespace fs = std::filesystem;

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR TT.MM.JJJJ \"TT.MM.JJJJ hh:nn\" [PASSPHRASE]\n", argv[0]);
    return 2;
  }
  const auto day = ParseDate(argv[2]);
  const auto now = ParseDateTime(argv[3]);
  const std::string passPhrase = argc > 4 ? argv[4] : "quovix-demo-programmdaten";
  if (!day || !now) {
    std::fprintf(stderr, "bad date\n");
    return 2;
  }
  QApplication app(argc, argv);
  Say("FONT " + RegisterDisplayFonts().toStdString());

  // Every channel file of the day, through the guide's own reader.
  const std::string prefix = FormatDate(*day) + ".";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(argv[1]) / "programme"))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  TDaysChannels days;
  auto* list = days.AddDay(std::make_unique<TChannelsList>());
  TTVGuideDisplayStandard view;
  for (const auto& file : files) {
    std::string id = file.filename().string().substr(prefix.size());
    id = id.substr(0, id.size() - file.extension().string().size());
    auto channel = TTVGuide::CreateNewChannel(file.string(), id, passPhrase);
    if (!channel) {
      Say("UNREADABLE " + file.string());
      continue;
    }
    view.Filter().ShownChannels().Add(id);
    list->Add(std::move(channel));
  }
  // What the favourites would mark: every telecast of the second channel that
  // starts between 20:00 and 21:00.
  if (list->Count() > 1)
    for (TTeleCasting* t : list->Items(1)->Telecasts()) {
      const double minutes = (t->Zeit() - DateOf(t->Zeit())) * 1440;
      if (DateOf(t->Zeit()) == *day && minutes >= 1200 - 0.5 && minutes < 1260) t->SetFavourite(true);
    }
  Say("CHANNELS " + std::to_string(list->Count()));

  TTVGuideViewSettings settings;
  settings.FinishedTelecastingGrayed = true;
  view.SetSettings(settings);
  view.SetClock([n = *now] { return n; });
  TTVGuideParameter parameter;
  parameter.OnShopSearch = [](TTVGuideSender, const std::string& text, int mode) {
    Say("SHOP " + std::to_string(mode) + " " + text);
  };
  parameter.OnAddFavorite = [](TTVGuideSender, TTeleCasting* t) { Say("FAVOURITE " + t->Titel()); };
  view.OnOpenHint = [](TTVGuideDisplayStandard*, TTeleCasting* t, QRect, QPoint) { Say("HINT " + t->Titel()); };
  view.OnChannelColumnMoved = [](TTVGuideDisplayStandard*, TChannel* moved, TChannel* next) {
    Say("MOVED " + moved->Name() + " " + (next ? next->Name() : std::string("-")));
  };
  view.setWindowTitle("Quovix Programmraster");
  view.resize(1280, 800);
  view.move(0, 0);
  view.show();
  view.ShowDay(&days, parameter, false, *day);
  QObject::connect(view.verticalScrollBar(), &QScrollBar::valueChanged, [&view] {
    Say("SCROLL " + std::to_string(view.horizontalScrollBar()->value()) + " " +
        std::to_string(view.verticalScrollBar()->value()));
  });
  QObject::connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, [&view] {
    Say("SCROLL " + std::to_string(view.horizontalScrollBar()->value()) + " " +
        std::to_string(view.verticalScrollBar()->value()));
  });

  // Where the driver should point: the first title of the third channel in the
  // 20:00 line, and the header sections of columns 1 and 3.
  auto describe = [&view] {
    const auto& l = view.Layout();
    const QPoint o(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    const QPoint vp = view.viewport()->mapTo(&view, QPoint(0, 0));
    for (int r = 0; r < l.RowCount(); ++r) {
      const auto& row = l.Row(r);
      if (row.Kind != TTVGuideRowKind::TimeLine || row.BlockIndex != 2 || row.LineIndex != 1) continue;
      if (row.Cells.size() < 3 || row.Cells[2].Entries.empty()) break;
      const auto& e = row.Cells[2].Entries.front();
      const int x = l.ColumnLeft(3) + (e.TitleRect.Left + e.TitleRect.Right) / 2 - o.x() + vp.x();
      const int y = l.Rows().Top(r) + (e.TitleRect.Top + e.TitleRect.Bottom) / 2 - o.y() +
                    TTVGuideDisplayStandard::kHeaderHeight + vp.y();
      Say("TITLE " + std::to_string(x) + " " + std::to_string(y) + " " + e.Telecast->Titel());
    }
    for (int c : {1, 3})
      Say("HEADER " + std::to_string(c) + " " + std::to_string(l.ColumnLeft(c) + 60 - o.x() + vp.x()) + " " +
          std::to_string(vp.y() + 10));
    Say("READY");
  };

  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line) || line == "quit") {
      app.quit();
      return;
    }
    if (line.rfind("jump ", 0) == 0) {
      view.JumpToTimeBlock(std::stoi(line.substr(5)));
      describe();
    }
  });
  QTimer::singleShot(0, describe);
  // The context menu reports when it shows.
  QTimer menuWatch;
  bool menuShown = false;
  QObject::connect(&menuWatch, &QTimer::timeout, [&] {
    const bool visible = view.ContextPopup() && view.ContextPopup()->isVisible();
    if (visible && !menuShown) Say("MENU");
    menuShown = visible;
  });
  menuWatch.start(50);
  return app.exec();
}

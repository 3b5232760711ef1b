// Test program (not shipped): the guide window's parts on a data folder written
// by `quovix-dataserver generate`: the side bar (category boxes, channel tree
// from the folder's channel list), the programme view or the navigator, and
// the week navigator below. Events go to stdout one per line; commands come on
// stdin ("describe", "navigator", "standard", "quit").
//   quovix_guide_harness DATA_DIR TT.MM.JJJJ "TT.MM.JJJJ hh:nn" [PASSPHRASE]
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "display/sidebar/ChannelTreeView.h"
#include "display/sidebar/InspectorBar.h"
#include "display/sidebar/WeekNavigatorWidget.h"
#include "display/views/DisplayFonts.h"
#include "display/views/TVGuideDisplayNavigator.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "guidedata/TVGuide.h"
#include "guidedata/TVGuideParserChannelList.h"

namespace fs = std::filesystem;

namespace {

// Each event line is flushed at once, so a driver reading the pipe sees it as soon as it is
// written instead of when the stdout buffer fills.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// An empty list gives "-", so an event line keeps the same number of fields: {"a","b"} gives "a,b"
// and {} gives "-".
std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ",") + i;
  return s.empty() ? "-" : s;
}

std::string Point(QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR TT.MM.JJJJ \"TT.MM.JJJJ hh:nn\" [PASSPHRASE]\n", argv[0]);
    return 2;
  }
  const auto firstDay = ParseDate(argv[2]);
  const auto now = ParseDateTime(argv[3]);
  // The pass phrase is the optional fourth argument; without it a built-in default is used.
  const std::string passPhrase = argc > 4 ? argv[4] : "quovix-demo-programmdaten";
  // Both dates are checked only after all arguments are read, and a bad one exits with 2 like a
  // usage error.
  if (!firstDay || !now) {
    std::fprintf(stderr, "bad date\n");
    return 2;
  }
  QApplication app(argc, argv);
  Say("FONT " + RegisterDisplayFonts().toStdString());
  const fs::path folder(argv[1]);

  // The user's channel tree: the folder's channel list and the favourites.
  TTVGuideChannelData channels;
  {
    std::string document;
    // A missing or unreadable channel list is reported as NOCHANNELLIST, but parsing still runs on
    // whatever the document holds.
    if (!TryReadWholeFile((folder / "senderliste.xml").string(), document)) Say("NOCHANNELLIST");
    TTVGuideParserChannelList().ParseChannelList(document, channels);
    auto favourites = std::make_unique<TRecTVGuideChannelCategory>();
    favourites->ID = kFavouritesCategoryID;
    favourites->NAME = std::string(kFavouritesCategoryName);
    // The favourites category goes to position 0 of the root; release() stops the unique_ptr from
    // deleting it when this block ends.
    channels.Root().Insert(0, favourites.release());
  }

  QWidget window;
  window.setWindowTitle("Quovix Programm");
  auto* outer = new QHBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  // The side bar keeps a fixed width and does not scroll to its active part on its own, so the
  // points reported by describe stay put.
  auto* box = new THintScrollBox;
  box->AutoScrollInViewActiveComponent = false;
  box->setFixedWidth(260);
  outer->addWidget(box);
  auto* right = new QVBoxLayout;
  // Stretch 1 lets the programme view and week navigator take all the width the side bar leaves.
  outer->addLayout(right, 1);
  auto* stack = new QStackedWidget;
  right->addWidget(stack, 1);
  auto* week = new TWeekNavigatorWidget(nullptr, [n = *now] { return TVDayOf(n); }, [] { return 2; });
  right->addWidget(week);

  TTVGuideDisplayStandard standard;
  TTVGuideDisplayNavigator navigator;
  stack->addWidget(&standard);
  stack->addWidget(&navigator);
  // Both views get the same settings and the same fixed clock, so which telecasts show grayed as
  // finished depends on the given time, not the wall clock.
  TTVGuideViewSettings settings;
  settings.FinishedTelecastingGrayed = true;
  standard.SetSettings(settings);
  navigator.SetSettings(settings);
  standard.SetClock([n = *now] { return n; });
  navigator.SetClock([n = *now] { return n; });
  TTVGuideParameter parameter;

  TTVGuideInspectorBar bar(box);
  auto* categoriesTitle = new QPushButton("Kategorien");
  auto* categoriesPanel = new QWidget;
  auto* channelsTitle = new QPushButton("Sender");
  auto* tree = new TTVGuideInspectorBarTreeChannels;
  // The category boxes work on the standard view's filter; the navigator gets these categories
  // only when display() copies that filter.
  TTVGuideInspectorBarCheckboxes boxes(categoriesPanel, false, &standard.Filter().ExcludedCategories(),
                                       &standard.Filter().KnownCategories());
  tree->resize(240, 300);
  bar.AddSection(channelsTitle, tree);
  bar.AddSection(categoriesTitle, categoriesPanel);
  bar.SetOpen(tree, true);
  bar.SetOpen(categoriesPanel, true);

  TDaysChannels days;
  TDateTime shown = *firstDay;
  // Reloads one day from scratch: files starting with "TT.MM.JJJJ." are taken in name order, which
  // sets the channel order, and the id is the file name without that prefix and its extension.
  // Unlike the grid harness, unreadable files are skipped without an event. The known categories
  // are then rebuilt from every non-empty telecast category of the loaded channels.
  auto loadDay = [&](TDateTime day) {
    days.Clear();
    auto* list = days.AddDay(std::make_unique<TChannelsList>());
    const std::string prefix = FormatDate(day) + ".";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "programme"))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::string id = file.filename().string().substr(prefix.size());
      id = id.substr(0, id.size() - file.extension().string().size());
      if (auto channel = TTVGuide::CreateNewChannel(file.string(), id, passPhrase)) list->Add(std::move(channel));
    }
    auto& known = standard.Filter().KnownCategories();
    known.Clear();
    for (const TChannel* c : *list)
      for (const TTeleCasting* t : c->Telecasts())
        if (!t->Kategorie().empty()) known.Add(t->Kategorie());
  };
  // Assign would also overwrite the navigator's expanded blocks, so they are saved before the copy
  // and put back after it.
  auto display = [&] {
    // Both views show the same selection; the navigator keeps its blocks.
    const TRowSet blocks = navigator.Filter().ExpandedBlocks;
    navigator.Filter().Assign(standard.Filter());
    navigator.Filter().ExpandedBlocks = blocks;
    standard.Display();
    navigator.Display();
    std::vector<std::string> columns;
    for (int c = 0; c < standard.Layout().ChannelCount(); ++c) columns.push_back(standard.Layout().ChannelAt(c).Channel->Name());
    Say("COLUMNS " + Join(columns));
  };
  // The order matters: loadDay fills the known categories before the boxes rebuild from them, and
  // the box height can only be set after the rebuild. The filter is copied before ShowDay so both
  // views open with the same selection.
  auto showDay = [&](TDateTime day) {
    shown = day;
    loadDay(day);
    boxes.Rebuild();
    bar.SetContentHeight(categoriesPanel, boxes.NeededHeight());
    week->SetDate(day);
    const TRowSet blocks = navigator.Filter().ExpandedBlocks;
    navigator.Filter().Assign(standard.Filter());
    navigator.Filter().ExpandedBlocks = blocks;
    standard.ShowDay(&days, parameter, false, day);
    navigator.ShowDay(&days, parameter, false, day);
    Say("DATE " + FormatDate(day));
    display();
  };

  tree->SetShownChannelsList(&standard.Filter().ShownChannels());
  // A channel counts as having data when its id equals the name of a channel loaded for the shown
  // day; with no day loaded it never does.
  tree->SetChannelHasData([&days](const std::string& id) {
    if (days.DayCount() == 0) return false;
    for (const TChannel* c : *days.Day(0))
      if (c->Name() == id) return true;
    return false;
  });
  tree->OnShownChannelsChanged = [&](TTVGuideInspectorBarTreeChannels*) {
    Say("SHOWN " + Join(standard.Filter().ShownChannels().Strings()));
    display();
  };
  tree->OnTreeHeightChanged = [&](TTVGuideInspectorBarTreeChannels* t) { bar.SetContentHeight(t, t->NeededHeight()); };
  // Lists a category's channel ids in tree order; an unknown or empty category gives "-".
  auto categoryOrder = [&](int32_t id) {
    std::vector<std::string> ids;
    if (const TRecTVGuideChannelCategory* c = channels.FindCategory(id))
      for (const TRecTVGuideChannel* ch : c->channels) ids.push_back(ch->ID);
    return Join(ids);
  };
  // After an edit in the tree, the selected category's order and the favourites' order are
  // reported, and the side bar section is resized to the tree's new height.
  tree->OnChannelDataEdited = [&](TTVGuideInspectorBarTreeChannels* t) {
    Say("EDITED " + std::to_string(t->SelectedCategoryId()) + " " + categoryOrder(t->SelectedCategoryId()) +
        " FAVOURITES " + categoryOrder(kFavouritesCategoryID));
    bar.SetContentHeight(t, t->NeededHeight());
  };
  boxes.OnChanged = [&](TTVGuideInspectorBarCheckboxes*) { display(); };
  // Blocks opened or closed in the navigator are mirrored into the standard view's filter, so
  // later copies from that filter carry the same blocks.
  navigator.OnBlocksToggled = [&](TTVGuideDisplayNavigator*, TRowSet blocks) {
    standard.Filter().ExpandedBlocks = blocks;
    Say("BLOCKS " + FormatRowSet(blocks));
  };
  week->OnDateChosen = [&](TWeekNavigatorWidget*, TDateTime day) { showDay(day); };
  // The driver waits for a drag to be under way before it drops.
  struct TDragWatch : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::DragEnter) Say("DRAG");
      return false;
    }
  } dragWatch;
  tree->viewport()->installEventFilter(&dragWatch);

  window.resize(1280, 800);
  window.move(0, 0);
  window.show();
  // The tree is filled only after the window is shown, and its section height is set from the
  // filled tree.
  tree->Fill(&channels, false);
  bar.SetContentHeight(tree, tree->NeededHeight());
  showDay(*firstDay);

  // Where the driver should point, in screen coordinates.
  auto describe = [&] {
    Say("SHOWN " + Join(standard.Filter().ShownChannels().Strings()));
    Say("SELECTED " + std::to_string(tree->SelectedCategoryId()));
    TChannelTreeModel& m = tree->Model();
    // Walks the model depth first and reports the screen points of the rows.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        const QRect rect = tree->visualRect(i);
        // Rows without a visual rect (for example, inside a closed category) cannot be pointed at,
        // so they are left out.
        if (rect.isEmpty()) continue;
        // The text point lies 40 pixels right of the row's left edge, at its vertical middle, in
        // global coordinates.
        const QPoint text = tree->viewport()->mapToGlobal(QPoint(rect.left() + 40, rect.center().y()));
        if (const TRecTVGuideChannel* ch = m.ChannelAt(i)) {
          // The tree's style is asked where a check indicator sits in a row with this rect, so the
          // driver can click the checkbox itself.
          QStyleOptionViewItem option;
          option.initFrom(tree);
          option.rect = rect;
          option.features |= QStyleOptionViewItem::HasCheckIndicator;
          const QRect check = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
          Say("CHANNEL " + std::to_string(m.OwnerCategoryAt(i)->ID) + " " + ch->ID + " " + Point(text) + " " +
              Point(tree->viewport()->mapToGlobal(check.center())));
        } else if (const TRecTVGuideChannelCategory* c = m.CategoryAt(i)) {
          Say("CATEGORY " + std::to_string(c->ID) + " " + Point(text));
          walk(i);
        }
      }
    };
    walk({});
    // The NEXT point is a fixed offset inside the week navigator, in global coordinates.
    Say("NEXT " + Point(week->mapToGlobal(QPoint(8 * kNavButtonWidth + 16, 14))));
    // Block rows are reported only while the navigator is the current page, each with its block
    // number, whether it is open, and a point 10 pixels into the row.
    if (stack->currentWidget() == &navigator) {
      const auto& l = navigator.Layout();
      for (int r = 0; r < l.RowCount(); ++r) {
        if (l.Row(r).Kind != TTVGuideNavigatorRowKind::Block) continue;
        const QRect rect = navigator.RowRect(r);
        Say("BLOCK " + std::to_string(l.Row(r).Block) + " " + (l.IsExpanded(r) ? "open " : "closed ") +
            Point(navigator.viewport()->mapToGlobal(QPoint(10, rect.center().y()))));
      }
    }
    // READY ends each description, so the driver can read up to it.
    Say("READY");
  };

  // Commands arrive on stdin; end of input ends the program just as "quit" does.
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line) || line == "quit") {
      app.quit();
      return;
    }
    if (line == "navigator") {
      stack->setCurrentWidget(&navigator);
      // After switching to the navigator it jumps to time block 3; describe is posted to the event
      // loop so it runs only after the switch has been handled.
      navigator.JumpToTimeBlock(3);
      QTimer::singleShot(0, describe);
    } else if (line == "standard") {
      stack->setCurrentWidget(&standard);
      QTimer::singleShot(0, describe);
    } else if (line == "describe") {
      // "describe" reports at once, without a switch to wait for.
      describe();
    }
  });
  // The first description is posted so it runs once the event loop has started, after the window
  // is shown and the first day is displayed.
  QTimer::singleShot(0, describe);
  return app.exec();
}

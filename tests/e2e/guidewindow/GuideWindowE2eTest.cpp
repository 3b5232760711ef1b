// The guide window of the real Quovix in its own X server, against the served
// demo data in which every telecast has a picture. Driven with xdotool like a
// user; what is checked is what the user or the server sees: the access log,
// the settings file, the picture cache folder and the pixels of the screen.
// Screenshots land in the build folder (screenshots/guidewindow-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "download/DataServerProcess.h"
#include "guidedata/ChannelDayPath.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenW = 1280, kScreenH = 800;
constexpr std::chrono::milliseconds kWait = 30s;
// A point on a title opens the hint after its delay; one that is not, never.
constexpr std::chrono::milliseconds kHintWait = 2500ms;
// The background of the date label above the grid.
constexpr std::array<int, 3> kLabel = {23, 65, 95};
// The grid's time column and channel column widths.
constexpr int kTimeColumn = 26, kColumn = 184;

struct TWin {
  std::string id, name;
  int x = 0, y = 0, w = 0, h = 0;
};

// The visible windows of a process.
std::vector<TWin> Windows(pid_t pid) {
  const std::string out =
      Sh("for w in $(xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
         " --name '.*' 2>/dev/null); do echo \"ID=$w\"; echo \"NAME=$(xdotool getwindowname $w)\";"
         " xdotool getwindowgeometry --shell $w; done");
  std::vector<TWin> wins;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "ID") {
      wins.emplace_back();
      wins.back().id = value;
    }
    if (wins.empty()) continue;
    TWin& w = wins.back();
    if (key == "NAME") w.name = value;
    if (key == "X") w.x = std::atoi(value.c_str());
    if (key == "Y") w.y = std::atoi(value.c_str());
    if (key == "WIDTH") w.w = std::atoi(value.c_str());
    if (key == "HEIGHT") w.h = std::atoi(value.c_str());
  }
  return wins;
}

// The screen's pixels, RGB.
struct TScreen {
  std::string px;
  bool Ok() const { return px.size() == size_t(kScreenW) * kScreenH * 3; }
  std::array<int, 3> At(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return {-1, -1, -1};
    const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
    return {static_cast<unsigned char>(px[i]), static_cast<unsigned char>(px[i + 1]),
            static_cast<unsigned char>(px[i + 2])};
  }
  // Dark (text) pixels in a rectangle.
  int Ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto p = At(x, y);
        if (p[0] >= 0 && p[0] + p[1] + p[2] < 250) ++n;
      }
    return n;
  }
  std::string Crop(int x0, int y0, int x1, int y1) const {
    std::string out;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto p = At(x, y);
        out.append({char(p[0]), char(p[1]), char(p[2])});
      }
    return out;
  }
};

TScreen Grab() { return TScreen{Sh("import -window root -depth 8 rgb:- 2>/dev/null")}; }

// Where the grid and the inspector bar lie, found by the date label's colour.
struct TLayout {
  int left = 0, right = 0, top = 0, bottom = 0;  // the date label
  int windowLeft = 0, windowBottom = 0;
};

std::optional<TLayout> Locate(const TScreen& s, const TWin& main) {
  for (int y = main.y; y < main.y + main.h; ++y) {
    int run = 0;
    for (int x = main.x; x < main.x + main.w; ++x) {
      run = s.At(x, y) == kLabel ? run + 1 : 0;
      if (run < 300) continue;
      TLayout l;
      l.left = x - run + 1;
      while (s.At(x + 1, y) == kLabel) ++x;
      l.right = x;
      l.top = y;
      l.bottom = y;
      while (s.At(l.right - 2, l.bottom + 1) == kLabel) ++l.bottom;
      l.windowLeft = main.x;
      l.windowBottom = main.y + main.h;
      return l;
    }
  }
  return std::nullopt;
}

// Text lines of the inspector bar in the link colour (the quick navigation
// labels come first), each as its first x and middle y. Anti-aliased glyphs
// leave rows without an exact hit inside a line, so gaps of a few rows join.
std::vector<std::pair<int, int>> LinkRows(const TScreen& s, const TLayout& l) {
  std::vector<std::pair<int, int>> rows;
  int start = -1, last = -1, firstX = 0;
  for (int y = l.top; y < l.windowBottom; ++y) {
    int hit = -1;
    for (int x = l.windowLeft + 2; x < l.left - 2 && hit < 0; ++x) {
      const auto p = s.At(x, y);
      if (std::abs(p[0] - kLabel[0]) < 30 && std::abs(p[1] - kLabel[1]) < 30 && std::abs(p[2] - kLabel[2]) < 30)
        hit = x;
    }
    if (hit < 0) continue;
    if (start >= 0 && y - last > 4) {
      rows.emplace_back(firstX, (start + last) / 2);
      start = -1;
    }
    if (start < 0) {
      start = y;
      firstX = hit;
    }
    firstX = std::min(firstX, hit);
    last = y;
  }
  if (start >= 0) rows.emplace_back(firstX, (start + last) / 2);
  return rows;
}

// The widest white box of the inspector bar: the search edit.
std::optional<std::pair<int, int>> SearchEdit(const TScreen& s, const TLayout& l) {
  for (int y = l.top; y < l.windowBottom; ++y) {
    int run = 0;
    for (int x = l.windowLeft + 2; x < l.left - 2; ++x) {
      run = s.At(x, y) == std::array<int, 3>{255, 255, 255} ? run + 1 : 0;
      if (run >= 100) return std::pair{x - run / 2, y + 6};
    }
  }
  return std::nullopt;
}

std::string Ini(const std::string& app) {
  std::string text;
  TryReadWholeFile(app + "/Quovix.ini", text);
  return text;
}

class GuideWindowE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    StartDisplay("xdotool import", std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    fs::create_directories(QUOVIX_SHOT_DIR);
  }

  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_window_e2e_", QUOVIX_EXE, "app", dir));
    const std::string gen = (dir / "gen").string();
    data = (dir / "daten").string();
    app = (dir / "app").string();
    today = TVDayOf(Now());
    const std::string exe = TDataServerProcess::kExe;
    ASSERT_EQ(RunToEnd({exe, "generate", "--out", gen, "--channels", "4", "--days-before", "0", "--days-after", "1",
                        "--seed", "3", "--today", FormatDate(today)}),
              0);
    // The generated days with a picture for every telecast, so that any title
    // the mouse rests on fetches one; neighbours get different pictures.
    const std::string xml = (dir / "listing.xml").string();
    ASSERT_EQ(RunToEnd({exe, "export-xmltv", gen, "--out", xml}), 0);
    std::string text;
    ASSERT_TRUE(TryReadWholeFile(xml, text));
    std::string out;
    int n = 0;
    for (size_t pos = 0;;) {
      const size_t end = text.find("</programme>", pos);
      if (end == std::string::npos) {
        out += text.substr(pos);
        break;
      }
      const std::string block = text.substr(pos, end - pos);
      out += block;
      if (block.find("<icon") == std::string::npos) {
        char name[32];
        std::snprintf(name, sizeof name, "bild%03d.bmp", 1 + n++ % 24);
        out += "  <icon src=\"file://" + gen + "/bilder/" + name + "\"/>\n  ";
      }
      pos = end;
      out += "</programme>";
      pos += 12;
    }
    WriteFileAtomic(xml, out);
    ASSERT_EQ(RunToEnd({exe, "import-xmltv", xml, "--out", data}), 0);
    for (const auto& e : fs::directory_iterator(data + "/programme")) {
      const std::string name = e.path().filename().string(), prefix = FormatDate(today) + ".";
      if (name.rfind(prefix, 0) == 0) ids.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    }
    ASSERT_FALSE(ids.empty());
    ASSERT_EQ(RunToEnd({exe, "program-channels", "--data", data, "--program", app + "/Quovix", "--all"}), 0);
    // One day per question (so the next day is fetched only when chosen), and
    // no question when closing.
    WriteFileAtomic(app + "/Quovix.ini", "[TVGuide]\nDownloadBlock=1\n[MessageDialogs]\nShowConfirmAppClose=0\n");
  }
  void TearDown() override {
    if (guide > 0) running.push_back(guide);
    TE2eTest::TearDown();
  }

  void StartServer(const std::vector<std::string>& faults) {
    std::vector<std::string> args{TDataServerProcess::kExe, "serve", "--root", data, "--port", "0",
                                  "--access-log", (dir / "access.log").string()};
    for (const auto& f : faults) args.insert(args.end(), {"--fault", f});
    std::string base;
    ASSERT_TRUE(ServeFor(args, app + "/Quovix", server, out, base));
  }

  // Starts the guide, answers the question for today and waits for today's
  // files and the window's grid.
  void StartGuide() {
    guide = SpawnProgram({app + "/Quovix"});
    ASSERT_GT(guide, 0);
    ASSERT_TRUE(ConfirmPeriod());
    ASSERT_TRUE(WaitFor([&] { return HasAll(today); }, kWait));
    ASSERT_TRUE(WaitFor([&] {
      for (const TWin& w : Windows(guide))
        if (w.name == "Quovix" && w.w >= 800) main = w;
      return !main.id.empty();
    }, kWait));
    Park();
    ASSERT_TRUE(WaitFor([&] {
      screen = Grab();
      const auto l = screen.Ok() ? Locate(screen, main) : std::nullopt;
      if (l) layout = *l;
      return l.has_value();
    }, kWait));
  }

  bool ConfirmPeriod() {
    auto dialog = [&] {
      return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) +
                          " --name '^TV Programmdaten Synchronisation$' 2>/dev/null"));
    };
    std::string w;
    if (!WaitFor([&] { return !(w = dialog()).empty(); }, kWait)) return false;
    // Into the dialog's text, then Return for OK; again while it is still up.
    return WaitFor([&] {
      Sh("xdotool mousemove --window " + w + " 30 20 click 1 key Return");
      return dialog().empty();
    }, kWait);
  }

  // GET requests per path; `faulted`: only those a fault rule answered.
  std::map<std::string, int> Gets(const std::string& prefix, bool faulted = false) const {
    return AccessLogGets((dir / "access.log").string(), prefix, faulted);
  }
  int Count(const std::map<std::string, int>& m) const {
    int n = 0;
    for (const auto& [path, k] : m) n += k;
    return n;
  }
  bool HasAll(TDateTime day) const {
    const auto gets = Gets("/programme/");
    for (const auto& id : ids)
      if (!gets.count("/programme/" + ChannelDayServerName(day, id, ".dat"))) return false;
    return true;
  }
  int CountDay(TDateTime day) const {
    int n = 0;
    for (const auto& [path, k] : Gets("/programme/" + FormatDate(day) + ".")) n += k;
    return n;
  }

  std::optional<TWin> Hint() const {
    for (const TWin& w : Windows(guide))
      if (w.name == "Quovix" && w.id != main.id && w.w < 700) return w;
    return std::nullopt;
  }
  // The mouse off the window: the hint closes.
  bool Park() {
    Sh("xdotool mousemove 1 " + std::to_string(kScreenH - 2));
    return WaitFor([&] { return !Hint(); }, kWait);
  }
  std::optional<TWin> HoverAt(int x, int y) {
    if (!Park()) return std::nullopt;
    Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    std::optional<TWin> hint;
    WaitFor([&] { return (hint = Hint()).has_value(); }, kHintWait);
    return hint;
  }
  // Rests the mouse on the titles of the first columns, top to bottom, until
  // `wanted` hints opened; `opened` runs for each. A title line is one whose
  // start time is printed left of it.
  std::vector<std::pair<int, int>> HoverTitles(size_t wanted, const std::function<void(const TWin&)>& opened = {}) {
    std::vector<std::pair<int, int>> points;
    if (!Park()) return points;
    const TScreen s = Grab();
    for (int column = 0; column < 3 && points.size() < wanted; ++column) {
      const int left = layout.left + kTimeColumn + kColumn * column;
      for (const int y : TimeRows(s, left + 4, left + 44)) {
        if (points.size() >= wanted) break;
        const auto hint = HoverAt(left + 60, y);
        if (!hint) continue;
        points.emplace_back(left + 60, y);
        if (opened) opened(*hint);
      }
    }
    return points;
  }
  // The middle of each text line in [x0, x1) of the grid that is as wide as a time.
  std::vector<int> TimeRows(const TScreen& s, int x0, int x1) const {
    std::vector<int> rows;
    int start = -1, from = x1, to = x0;
    for (int y = layout.bottom + 30; y < layout.windowBottom - 20; ++y) {
      int a = x1, b = x0;
      for (int x = x0; x < x1; ++x) {
        const auto p = s.At(x, y);
        if (p[0] + p[1] + p[2] < 250) {
          a = std::min(a, x);
          b = std::max(b, x);
        }
      }
      if (a <= b) {
        if (start < 0) start = y, from = a, to = b;
        from = std::min(from, a);
        to = std::max(to, b);
      } else if (start >= 0) {
        if (to - from >= 25 && y - start >= 7) rows.push_back((start + y) / 2);
        start = -1;
      }
    }
    return rows;
  }
  // Saturated pixels in the left part of the hint, where its picture goes.
  int PictureInk(const TWin& hint) const {
    const TScreen s = Grab();
    int n = 0;
    for (int y = hint.y + 22; y < hint.y + hint.h - 4; ++y)
      for (int x = hint.x + 3; x < hint.x + 93; ++x) {
        const auto p = s.At(x, y);
        if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++n;
      }
    return n;
  }
  std::vector<std::string> CachedPictures() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(app + "/tvdata/ImageCache", ec))
      if (e.is_regular_file() && e.path().filename().string().front() != '.')  // not the cache's mark
        files.push_back(e.path().filename().string());
    return files;
  }
  void Shot(const std::string& name) const {
    Sh(std::string("import -window root ") + QUOVIX_SHOT_DIR + "/guidewindow-" + name + ".png");
  }
  void Keys(const std::string& keys) const {
    Sh("xdotool windowfocus --sync " + main.id + " key --clearmodifiers " + keys);
  }
  int GridInk() const {
    const TScreen s = Grab();
    return s.Ok() ? s.Ink(layout.left + 30, layout.bottom + 30, layout.right - 20, layout.windowBottom - 20) : -1;
  }

  std::string data, app;
  std::vector<std::string> ids;
  TDateTime today = 0;
  pid_t guide = -1;
  TWin main;
  TScreen screen;
  TLayout layout;
};

TEST_F(GuideWindowE2eTest, TodayHintWithCachedPictureNextDaySearchViewSwitchAndClose) {
  // Damaged files in the cache: not shown, deleted and fetched again.
  fs::create_directories(app + "/tvdata/ImageCache");
  WriteFileAtomic(app + "/tvdata/ImageCache/.quovix-bildcache", "");  // a folder the cache made before
  for (int i = 1; i <= 24; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bild%03d.bmp", i);
    WriteFileAtomic(app + "/tvdata/ImageCache/" + name, "BM kein Bild");
  }
  StartServer({});
  StartGuide();
  Shot("today");

  // The hint of a title and its picture, fetched once and kept on disk in
  // place of the damaged file.
  const auto points = HoverTitles(1);
  ASSERT_EQ(points.size(), 1u);
  ASSERT_TRUE(WaitFor([&] { return Count(Gets("/bilder/")) == 1; }, kWait));
  const std::string picture = Gets("/bilder/").begin()->first;
  std::optional<TWin> shown;
  ASSERT_TRUE(WaitFor([&] { return (shown = Hint()) && PictureInk(*shown) > 1000; }, kWait)) << "no picture";
  Shot("hint");
  const std::string name = picture.substr(picture.rfind('/') + 1);
  std::string served;
  ASSERT_TRUE(TryReadWholeFile(data + "/bilder/" + name, served));
  ASSERT_TRUE(WaitFor([&] {
    std::string cached;
    return TryReadWholeFile(app + "/tvdata/ImageCache/" + name, cached) && cached == served;
  }, kWait));

  // The second rest on the same title shows the picture at once, without a request.
  const auto again = HoverAt(points[0].first, points[0].second);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->w, shown->w);
  EXPECT_GT(PictureInk(*again), 1000);
  EXPECT_EQ(Gets("/bilder/")[picture], 1);
  EXPECT_EQ(Count(Gets("/bilder/")), 1);

  // The search text filters the grid; "[" is a character like any other.
  ASSERT_TRUE(Park());
  screen = Grab();
  const int initial = GridInk();
  const auto edit = SearchEdit(screen, layout);
  ASSERT_TRUE(edit);
  Sh("xdotool mousemove " + std::to_string(edit->first) + " " + std::to_string(edit->second) + " click 1");
  Sh("xdotool type --delay 20 zqxj");
  int none = initial;
  ASSERT_TRUE(WaitFor([&] { return (none = GridInk()) < initial * 2 / 3; }, kWait)) << initial << " " << none;
  Shot("search");
  Sh("xdotool key --clearmodifiers ctrl+a BackSpace");
  // Data coming back jumps to now as on opening, which need not be where the
  // grid stood while channels were still arriving: the settled grid is the reference.
  int all = 0;
  ASSERT_TRUE(WaitFor([&] {
    const int a = GridInk();
    return a > none + (initial - none) / 2 && (all = GridInk()) == a;
  }, kWait));
  Sh("xdotool type --delay 20 '['");
  ASSERT_TRUE(WaitFor([&] { return GridInk() == none; }, kWait));
  EXPECT_EQ(::kill(guide, 0), 0);
  for (const TWin& w : Windows(guide)) EXPECT_TRUE(w.id == main.id) << "unexpected window " << w.name;
  Sh("xdotool key --clearmodifiers ctrl+a BackSpace");
  ASSERT_TRUE(WaitFor([&] { return GridInk() == all; }, kWait));

  // "Morgen" asks for the next day, fetches its files and shows its date.
  ASSERT_TRUE(Park());
  screen = Grab();
  const std::string todayLabel = screen.Crop(layout.left, layout.top, layout.left + 300, layout.bottom);
  const auto links = LinkRows(screen, layout);
  ASSERT_GE(links.size(), 2u);
  EXPECT_EQ(CountDay(today + 1), 0);
  Sh("xdotool mousemove " + std::to_string(links[1].first + 8) + " " + std::to_string(links[1].second) + " click 1");
  ASSERT_TRUE(ConfirmPeriod());
  ASSERT_TRUE(WaitFor([&] { return HasAll(today + 1); }, kWait));
  ASSERT_TRUE(WaitFor([&] {
    const TScreen s = Grab();
    return s.Ok() && s.Crop(layout.left, layout.top, layout.left + 300, layout.bottom) != todayLabel;
  }, kWait));
  Shot("nextday");

  // The menus, and the view switch through "Ansicht".
  for (const auto& [key, menu] : {std::pair{"alt+d", "datei"}, {"alt+s", "suchen"}, {"alt+h", "hilfe"}}) {
    Keys(key);
    ASSERT_TRUE(WaitFor([&] { return Windows(guide).size() > 1; }, kWait)) << menu;
    Shot(std::string("menu-") + menu);
    Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return Windows(guide).size() == 1; }, kWait)) << menu;
  }
  Keys("alt+a");
  ASSERT_TRUE(WaitFor([&] { return Windows(guide).size() > 1; }, kWait));
  Shot("menu-ansicht");
  Keys("n");
  ASSERT_TRUE(WaitFor([&] { return Ini(app).find("ShowProgramNavigator=1") != std::string::npos; }, kWait));
  Shot("navigator");

  // Closing stores the view, the open sections and the window rectangle: the
  // keys planted here with other values are written over.
  EXPECT_EQ(Ini(app).find("WindowRect="), std::string::npos);
  WriteFileAtomic(app + "/Quovix.ini",
                  "[TVGuide]\nDownloadBlock=1\nShowProgramNavigator=0\nOpenInspectorBarQuickNav=0\n"
                  "OpenInspectorBarSearch=0\nOpenInspectorBarChannels=0\nOpenInspectorBarCategories=1\n"
                  "OpenInspectorBarTimeBlocks=1\n"
                  "[MessageDialogs]\nShowConfirmAppClose=0\n");
  Keys("ctrl+b");
  EXPECT_EQ(WaitExit(guide, kWait), 0);
  guide = -1;
  const std::string ini = Ini(app);
  EXPECT_NE(ini.find("ShowProgramNavigator=1"), std::string::npos) << ini;
  // Every section is as the user left it, which is its default, so each planted key goes.
  EXPECT_EQ(ini.find("OpenInspectorBar"), std::string::npos) << ini;
  EXPECT_NE(ini.find("WindowRect=" + std::to_string(main.x) + ";" + std::to_string(main.y) + ";"), std::string::npos)
      << ini;
}

TEST_F(GuideWindowE2eTest, FailingPicturesStopAfterFourAndDamagedOnesAreNotCached) {
  // The first picture arrives damaged (it does not decode), every later one fails.
  StartServer({"/bilder/* damage=0,times=1", "/bilder/* status=500"});
  StartGuide();
  int hints = 0;
  const auto points = HoverTitles(8, [&](const TWin&) {
    ++hints;
    // Each of the first four new titles asks for its picture.
    WaitFor([&] { return Count(Gets("/bilder/")) >= std::min(hints, 4); }, 3s);
  });
  ASSERT_GE(points.size(), 7u);
  const auto pictures = Gets("/bilder/");
  EXPECT_EQ(Count(pictures), 4);
  EXPECT_EQ(Count(Gets("/bilder/", true)), 4);
  EXPECT_TRUE(CachedPictures().empty());
  ASSERT_TRUE(HoverAt(points.back().first, points.back().second));
  Shot("hint-without-picture");
}

}  // namespace

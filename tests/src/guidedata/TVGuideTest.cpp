/*
 * Tests one day of the guide: the channels expected for it, which of them have loaded or are
 * marked missing, lookups of telecasts by time, favourite marks, relaying of view callbacks to an
 * events object, showing the day in a window, and reading a channel from a file. A day counts as
 * complete once every expected channel is settled as loaded or missing and at least one loaded.
 * Channels are made by MakeChannel from start hours, so each telecast's time is easy to trace.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "guidedata/GuideTestData.h"
#include "guidedata/TVGuide.h"
#include "guidedata/TeleCastFiles.h"
#include "logging/Assertion.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 3);

// Each start hour becomes a fraction of a day added to kDay, so 20.5 gives half past eight in the
// evening; each telecast lasts 30 minutes and gets the channel name plus a running number,
// starting at 1, as its aid.
std::unique_ptr<TChannel> MakeChannel(const std::string& name, std::initializer_list<double> startHours) {
  auto c = std::make_unique<TChannel>();
  c->SetName(name);
  int n = 0;
  for (double h : startHours) {
    auto t = PlainTeleCasting(name + std::to_string(++n), kDay + h / 24, 30);
    t->SetSender(name);
    c->Telecasts().Add(std::move(t));
  }
  return c;
}

TEST(TVGuide, CompletionAndProgress) {
  TTVGuide empty("03032026");
  // With no expected channels there is nothing to wait for, but progress still reads 0.
  EXPECT_TRUE(empty.IsComplete());  // a day without channels completes
  EXPECT_EQ(empty.ProgressPercent(), 0);
  EXPECT_TRUE(empty.IsEmpty());

  TTVGuide three("03032026");
  three.SetExpectedChannels({"ARD", "ZDF", "3sat"});
  EXPECT_FALSE(three.IsComplete());
  // AddLoadedChannel returns true only when this channel settles the last open one.
  EXPECT_FALSE(three.AddLoadedChannel(MakeChannel("ARD", {20})));
  three.MarkChannelMissing("zdf");
  // Two of three settled: 200 divided by 3 truncates to 66.
  EXPECT_EQ(three.ProgressPercent(), 66);
  EXPECT_TRUE(three.AddLoadedChannel(MakeChannel("3sat", {21})));
  // Marking ignores case and a second mark of the same channel is not counted twice.
  three.MarkChannelMissing("ZDF");  // again: nothing changes
  EXPECT_EQ(three.MissingChannels().size(), 1u);
  EXPECT_TRUE(three.IsComplete());
  EXPECT_EQ(three.ProgressPercent(), 100);

  TTVGuide two("x", {"A", "B"});
  two.MarkChannelMissing("A");
  two.MarkChannelMissing("B");
  // Every channel is settled, but none loaded, so the day is not complete.
  EXPECT_FALSE(two.IsComplete());  // nothing loaded yet
}

TEST(TVGuide, ChannelStates) {
  TTVGuide guide("03032026");
  guide.SetExpectedChannels({"ARD", "ZDF", "RTL"});
  guide.AddLoadedChannel(MakeChannel("ARD", {20}));
  guide.MarkChannelMissing("ZDF");
  EXPECT_EQ(guide.ChannelState("ard"), kChannelLoaded);
  EXPECT_EQ(guide.ChannelState("Zdf"), kChannelMissing);
  EXPECT_EQ(guide.ChannelState("RTL"), kChannelNotSettled);
  guide.AddLoadedChannel(MakeChannel("zdf", {21}));  // a missing mark stays first
  // A later load with any spelling does not replace the missing mark.
  EXPECT_EQ(guide.ChannelState("ZDF"), kChannelMissing);
  std::vector<std::string> ids{"RTL", "ARD", "Sat1", "ZDF"}, settled;
  // Settled IDs move to the second vector; the rest stay in their original order.
  guide.RemoveSettledChannels(ids, &settled);
  EXPECT_EQ(ids, (std::vector<std::string>{"RTL", "Sat1"}));
  EXPECT_EQ(settled, (std::vector<std::string>{"ARD", "ZDF"}));
  EXPECT_TRUE(guide.HasAnyChannel());
}

TEST(TVGuide, TelecastsAt) {
  TTVGuide guide("03032026");
  TTVGuide none("x");
  guide.AddLoadedChannel(MakeChannel("ARD", {20, 20.5}));
  auto zdf = MakeChannel("ZDF", {20.25});
  // An end of 0 means this telecast has no end.
  zdf->Telecasts().Items(0)->SetEndZeit(0);
  guide.AddLoadedChannel(std::move(zdf));

  TTeleCastingList hits(false);
  // The first telecast ends exactly when the second starts, and both are hits, so the end time is
  // included.
  guide.TelecastsAt(hits, false, kDay + 20.5 / 24);  // end of the first equals the time
  EXPECT_EQ(hits.Count(), 2);
  hits.Clear();
  guide.TelecastsAt(hits, false, kDay + 20.3 / 24);  // the one without an end never runs
  EXPECT_EQ(hits.Count(), 1);
  hits.Clear();
  // With true, only the telecast starting half a millisecond before the time is returned, though
  // the first channel's telecast also runs then.
  guide.TelecastsAt(hits, true, kDay + 20.25 / 24 + 0.5 / kMSecsPerDay);
  ASSERT_EQ(hits.Count(), 1);
  EXPECT_EQ(hits.Items(0)->Sender(), "ZDF");
  EXPECT_EQ(guide.FindChannelOfTelecast(hits.Items(0))->Name(), "ZDF");
  hits.Clear();
  none.TelecastsAt(hits, false, kDay);
  EXPECT_EQ(hits.Count(), 0);
  TTeleCastingList owning;
  // Like the channel lists, the result list must not own its items.
  EXPECT_THROW(guide.TelecastsAt(owning, true, kDay), EListError);
}

TEST(TVGuide, FavouriteMarks) {
  TTVGuide guide("03032026");
  auto ard = MakeChannel("ARD", {20, 21});
  // Same aid, channel and start as the first one.
  auto twin = PlainTeleCasting("ARD1", kDay + 20.0 / 24, 30);
  twin->SetSender("ARD");
  ard->Telecasts().Add(std::move(twin));
  guide.AddLoadedChannel(std::move(ard));
  guide.MarkChannelMissing("ZDF");
  const TTeleCastingList& own = guide.Days().Day(0)->Items(0)->Telecasts();

  // Hits come as copies, e.g. from a search.
  TTeleCastingList hits;
  // The hits are copies, so marks must be found in the guide's own telecasts by key, not by
  // pointer.
  own.CopyInto(hits);
  guide.SetFavouriteMarks("ZDF", hits, true);   // missing channel: nothing
  guide.SetFavouriteMarks("RTL", hits, true);   // unsettled channel: nothing
  for (int i = 0; i < own.Count(); ++i) EXPECT_FALSE(own.Items(i)->IsFavourite());
  guide.SetFavouriteMarks("ard", hits, true);
  EXPECT_TRUE(own.Items(0)->IsFavourite());
  EXPECT_TRUE(own.Items(1)->IsFavourite());
  // The twin shares aid, channel and start with the first telecast, and only the first with that
  // key is marked.
  EXPECT_FALSE(own.Items(2)->IsFavourite());  // only the first with a key
  EXPECT_FALSE(hits.Items(0)->IsFavourite());
  // A single mark is found by aid, channel and start; false clears it.
  guide.SetFavouriteMark("ARD1", "ard", false, kDay + 20.0 / 24);
  EXPECT_FALSE(own.Items(0)->IsFavourite());

  // A channel arriving after the first mark is found as well.
  guide.AddLoadedChannel(MakeChannel("RTL", {22}));
  guide.SetFavouriteMark("RTL1", "rtl", true, kDay + 22.0 / 24);
  EXPECT_TRUE(guide.Days().Day(0)->Items(1)->Telecasts().Items(0)->IsFavourite());
}

// Records each callback as a code with channel name and aid, with a dash for a null channel or
// telecast, so one string shows order and arguments of every relayed call.
class TRecordingEvents : public ITVGuideEvents {
 public:
  void OnWatchTeleCasting(TTVGuide&, TChannel* c, TTeleCasting* t) override { Note("1", c, t); }
  void OnRecordTeleCasting(TTVGuide&, TChannel* c, TTeleCasting* t) override { Note("3", c, t); }
  void OnRecommendTeleCasting(TTVGuide&, TTeleCasting* t) override { Note("5", nullptr, t); }
  // Answering the argument plus one shows that the relay returns the events object's answer
  // unchanged.
  int OnUpdateProgrammeData(TTVGuide&, TTVGuideArgument a) override { return static_cast<int>(a) + 1; }
  void OnShopSearch(TTVGuide&, const std::string& text, int mode) override {
    log += "8:" + text + ":" + std::to_string(mode) + ";";
  }
  void OnSaveChannelData(TTVGuide&, TTVGuideArgument a) override { log += "9:" + std::to_string(a) + ";"; }
  void Note(const char* n, TChannel* c, TTeleCasting* t) {
    log += std::string(n) + ":" + (c ? c->Name() : "-") + ":" + (t ? t->Aid() : "-") + ";";
  }
  std::string log;
};

TEST(TVGuide, RelaysTheViewCallbacks) {
  TTVGuide guide("03032026");
  guide.SetExpectedChannels({"ARD"});
  guide.AddLoadedChannel(MakeChannel("ARD", {20}));
  ITVGuideCallbacks& views = guide.Parameter();
  TTeleCasting* own = guide.Days().Day(0)->Items(0)->Telecasts().Items(0);
  TTeleCasting stranger;

  // Nothing assigned: nothing happens and the answers are 0.
  views.WatchTeleCasting(nullptr, own);
  // Without events, calls do nothing and questions answer 0.
  EXPECT_EQ(views.UpdateProgrammeData(nullptr, 5), 0);
  EXPECT_EQ(views.EditChannelSelection(nullptr, 5), 0);

  TRecordingEvents events;
  guide.SetEvents(&events);
  views.WatchTeleCasting(nullptr, own);
  // The telecast not held by the guide is relayed with no channel; its aid was never set, so it
  // shows as empty.
  views.RecordTeleCasting(nullptr, &stranger);
  views.RecommendTeleCasting(nullptr, own);
  views.ShopSearch(nullptr, "Tatort", 2);
  views.SaveChannelData(nullptr, 5);
  views.AddFavorite(nullptr, own);  // not overridden: nothing
  EXPECT_EQ(events.log, "1:ARD:ARD1;3:-:;5:-:ARD1;8:Tatort:2;9:5;");
  EXPECT_EQ(views.UpdateProgrammeData(nullptr, 41), 42);
  // This events class does not override the channel selection callback, so the answer stays 0.
  EXPECT_EQ(views.EditChannelSelection(nullptr, 41), 0);
  // Channel states come from the guide itself, not from the events object.
  EXPECT_EQ(views.ChannelStateOf(nullptr, "ARD"), kChannelLoaded);
  EXPECT_EQ(views.ChannelStateOf(nullptr, "ZDF"), kChannelNotSettled);
  EXPECT_TRUE(views.MayPrintDay(nullptr));
}

// Stores what the guide passes in, so the test can check the arguments of ShowDay and which calls
// happened.
class TFakeWindow : public ITVGuideWindow {
 public:
  void ShowDay(TDaysChannels& d, ITVGuideCallbacks&, bool hideHint, TDateTime date) override {
    days = &d;
    hint = hideHint;
    shownDate = date;
  }
  bool IsVisible() const override { return visible; }
  void RunShowHandler() override { ++handlerRuns; }
  void Show() override { visible = true; }
  void AddKnownCategories(TDaysChannels& d) override { categoriesFrom = &d; }
  TDaysChannels* days = nullptr;
  TDaysChannels* categoriesFrom = nullptr;
  bool hint = false, visible = false;
  TDateTime shownDate = 0;
  int handlerRuns = 0;
};

TEST(TVGuide, ShowIn) {
  TTVGuide guide("03032026");
  guide.SetLoading(true);
  TFakeWindow window;
  // While the guide is loading, ShowDay gets true although false was passed; the first call also
  // makes the window visible.
  guide.ShowIn(window, false, kDay);
  EXPECT_EQ(window.days, &guide.Days());
  EXPECT_TRUE(window.hint);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(guide.Date(), kDay);
  // Here the window is already visible, so the show handler runs once, and ShowDay gets false.
  guide.ShowIn(window, true, kDay + 1);
  EXPECT_FALSE(window.hint);
  EXPECT_EQ(window.handlerRuns, 1);
  // A null window is accepted and nothing is passed.
  guide.PassCategoriesTo(nullptr);
  guide.PassCategoriesTo(&window);
  EXPECT_EQ(window.categoriesFrom, &guide.Days());
}

TEST(TVGuide, CreateNewChannel) {
  const auto dir = std::filesystem::temp_directory_path() / ("quovix-guide-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "ZDF.dat").string(), bad = (dir / "bad.dat").string();
  TTeleCastingList list;
  // Adding 0.8 of a day puts the start at 19:12.
  list.Add(PlainTeleCasting("1", kDay + 0.8, 30));
  WriteChannelFile(good, list, kDay, "Zweites", "geheim");
  WriteFileAtomic(bad, "kaputt");

  // The channel takes the ID passed in, and so do its telecasts' senders, though the file was
  // written with a different name and sender.
  auto channel = TTVGuide::CreateNewChannel(good, "ZDF", "geheim");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->Name(), "ZDF");
  EXPECT_EQ(channel->Telecasts().Items(0)->Sender(), "ZDF");
  // A file that cannot be read as a channel gives a null pointer, while a missing file raises
  // EAssertionFailed.
  EXPECT_FALSE(TTVGuide::CreateNewChannel(bad, "ZDF", "geheim"));
  EXPECT_THROW(TTVGuide::CreateNewChannel((dir / "fehlt.dat").string(), "ZDF", "geheim"), EAssertionFailed);
  std::filesystem::remove_all(dir);
}

}  // namespace

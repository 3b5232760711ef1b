/*
 * Tests the telecast record and its containers: the broadcast day that begins at six in the
 * morning, the display texts built from its fields, the field table that drives copying and
 * comparison, and the ownership rules of lists. A TTeleCastingList either owns its items or only
 * points to them, and the tests show which operations each form accepts. TChannel passes its
 * display name on to its telecasts, and TImageChannelList looks names up without regard to case.
 */
#include <gtest/gtest.h>

#include "guidedata/Channel.h"
#include "guidedata/GuideTestData.h"
#include "guidedata/TeleCasting.h"
#include "logging/Assertion.h"

namespace {

TEST(TeleCasting, BroadcastDayStartsAtSix) {
  struct Case {
    int hour, minute, second, msec;
    int expectedDay;
  } cases[] = {{5, 59, 0, 0, 2}, {6, 0, 0, 0, 3}, {0, 0, 0, 0, 2}, {23, 59, 0, 0, 3}, {5, 59, 59, 999, 3}};
  for (const Case& c : cases) {
    TTeleCasting t;
    t.SetZeit(EncodeDateTime(2026, 3, 3, c.hour, c.minute, c.second, c.msec));
    EXPECT_EQ(t.BroadcastDay(), EncodeDate(2026, 3, c.expectedDay)) << c.hour << ":" << c.minute;
  }
}

TEST(TeleCasting, ActorsText) {
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
  struct Case {
    int actors, maximum;
    const char* expected;
  } cases[] = {{0, 6, ""}, {1, 6, "Mit A"}, {6, 6, "Mit A, B, C, D, E, F"},
               {7, 6, "Mit A, B, C, D, E, F u.a."}, {3, 2, "Mit A, B u.a."}};
  for (const Case& c : cases) {
    TTeleCasting t;
    for (int i = 0; i < c.actors; ++i) t.Actors().Add(std::make_unique<TTeleCastingActor>("Rolle", names[i]));
    EXPECT_EQ(t.ActorsText(c.maximum), c.expected) << c.actors;
  }
}

TEST(TeleCasting, DisplayTexts) {
  TTeleCasting t;
  EXPECT_EQ(t.CastText(), "");
  t.SetReg("Jörg");
  EXPECT_EQ(t.CastText(), "Regie: Jörg");
  t.Actors().Add(std::make_unique<TTeleCastingActor>("R", "Anna"));
  // Actors come first, and two spaces separate them from the director.
  EXPECT_EQ(t.CastText(), "Mit Anna  Regie: Jörg");

  EXPECT_EQ(t.SubtitleWithEpisode(), "");
  t.SetFolge("12");
  // An episode number alone gives nothing; it only extends a present subtitle.
  EXPECT_EQ(t.SubtitleWithEpisode(), "");
  t.SetUt("Die Brücke");
  EXPECT_EQ(t.SubtitleWithEpisode(), "Die Brücke (Folge 12)");
  t.SetFolge("");
  EXPECT_EQ(t.SubtitleWithEpisode(), "Die Brücke");

  t.SetZeit(EncodeDateTime(2026, 3, 3, 20, 15));
  t.SetEndZeit(EncodeDateTime(2026, 3, 3, 21, 45));
  // TimeRangeText needs both an end time and a duration; without either one it is empty.
  EXPECT_EQ(t.TimeRangeText(), "");  // no duration
  t.SetDauerMin(90);
  EXPECT_EQ(t.TimeRangeText(), "20.15 bis 21.45 (90 Min.) ");
  t.SetEndZeit(0);
  EXPECT_EQ(t.TimeRangeText(), "");

  EXPECT_EQ(t.ChannelDisplayName(), "");
  t.SetSender("ARD");
  t.SetSenderName("  ");
  // A sender name of spaces counts as empty, so the sender is shown instead.
  EXPECT_EQ(t.ChannelDisplayName(), "ARD");
  t.SetSenderName("Das Erste");
  EXPECT_EQ(t.ChannelDisplayName(), "Das Erste");
}

TEST(TeleCasting, IsWithoutDetailsLooksAtFiveTexts) {
  TTeleCasting t;
  t.SetTitel("nur Titel");
  EXPECT_TRUE(t.IsWithoutDetails());
  // The unary plus turns each captureless lambda into a function pointer, so the initializer list
  // has a single element type.
  for (auto set : {+[](TTeleCasting& x) { x.SetChar("c"); }, +[](TTeleCasting& x) { x.SetUt2("u"); },
                   +[](TTeleCasting& x) { x.SetReg("r"); }, +[](TTeleCasting& x) { x.SetArchivText("a"); },
                   +[](TTeleCasting& x) { x.SetHinweis("h"); }}) {
    TTeleCasting u;
    set(u);
    EXPECT_FALSE(u.IsWithoutDetails());
  }
}

TEST(TeleCasting, FeatureFlags) {
  TTeleCasting t;
  EXPECT_EQ(t.FeatureFlags(), 0);
  t.SetSw(true);
  t.SetHdtv(true);
  EXPECT_EQ(t.FeatureFlags(), 0x11);
  t.SetBreit(true);
  t.SetDolby(true);
  t.SetDolbyDig(true);
  t.SetStereo(true);
  EXPECT_EQ(t.FeatureFlags(), 0x3F);
}

TEST(TeleCasting, FieldTableCoversEveryStoredField) {
  const auto fields = TTeleCasting::Fields();
  // Each of the 50 entries points to exactly one member of text, time, number or flag kind, and
  // FieldOf finds that same entry by its tag; the actors (dar) are not in the table.
  ASSERT_EQ(fields.size(), 50u);
  EXPECT_EQ(fields.front().tag, "aid");
  EXPECT_EQ(fields.back().tag, "selektion2");
  for (const TTeleCastingField& f : fields) {
    EXPECT_EQ(TTeleCasting::FieldOf(f.tag), &f);
    EXPECT_EQ((f.text != nullptr) + (f.time != nullptr) + (f.number != nullptr) + (f.flag != nullptr), 1) << f.tag;
  }
  EXPECT_EQ(TTeleCasting::FieldOf("dar"), nullptr);

  // A copy equals its source, and changing any single field is noticed.
  auto full = FullTeleCasting();
  auto copy = full->Clone();
  EXPECT_TRUE(copy->SameContentAs(*full));
  for (const TTeleCastingField& f : fields) {
    auto other = full->Clone();
    // Member pointers let the loop change any field through ->*; each change must make
    // SameContentAs fail, which proves the comparison covers the whole table.
    if (f.text) other.get()->*f.text += "x";
    if (f.time) other.get()->*f.time += 1;
    if (f.number) other.get()->*f.number += 1;
    if (f.flag) other.get()->*f.flag = !(other.get()->*f.flag);
    EXPECT_FALSE(other->SameContentAs(*full)) << f.tag;
  }
}

TEST(TeleCasting, AssignCopiesDeepAndKeepsTheFavouriteMark) {
  auto source = FullTeleCasting();
  source->SetSenderName("");
  source->SetFavourite(true);
  TTeleCasting copy;
  copy.Assign(*source);
  // Assign fills an empty sender name from the source's display name and does not copy the
  // favourite mark.
  EXPECT_EQ(copy.SenderName(), "ARD");  // the source's display name
  EXPECT_FALSE(copy.IsFavourite());
  ASSERT_EQ(copy.Actors().Count(), 2);
  // The actors are new objects, not shared pointers to the source's actors.
  EXPECT_NE(copy.Actors().Items(0), source->Actors().Items(0));
  EXPECT_EQ(copy.Actors().Items(1)->Name(), "Björn Öz");
  EXPECT_EQ(copy.Actors().Items(1)->Role(), "Täter");
  copy.Assign(copy);  // self-assignment keeps everything
  EXPECT_EQ(copy.Actors().Count(), 2);
}

TEST(TeleCastingList, AddMissingSharesAndCopyIntoClones) {
  TTeleCastingList owner;
  TTeleCasting* a = owner.Add(PlainTeleCasting("1", EncodeDateTime(2026, 3, 3, 20, 0), 15));
  owner.Add(PlainTeleCasting("2", EncodeDateTime(2026, 3, 3, 20, 15), 15));
  // A list made with false only points to items owned elsewhere; AddMissing adds only the items
  // not yet present, so calling it twice still gives 2.
  TTeleCastingList shared(false);
  shared.Add(a);
  shared.AddMissing(owner);
  shared.AddMissing(owner);
  EXPECT_EQ(shared.Count(), 2);
  EXPECT_EQ(shared.Items(0), a);
  TTeleCastingList owning;
  // An owning list refuses AddMissing, which would leave the items with two owners.
  EXPECT_THROW(owning.AddMissing(owner), EListError);

  TTeleCastingList copies;
  copies.Add(PlainTeleCasting("old", 0, 0));
  // CopyInto replaces the target's contents with deep copies, so the old entry is gone; a
  // non-owning target is refused.
  owner.CopyInto(copies);
  ASSERT_EQ(copies.Count(), 2);
  EXPECT_NE(copies.Items(0), a);
  EXPECT_EQ(copies.Items(1)->Aid(), "2");
  EXPECT_THROW(owner.CopyInto(shared), EListError);
}

TEST(Channel, DisplayNameReachesTheTelecasts) {
  TChannel c;
  c.SetName("ARD");
  c.Telecasts().Add(PlainTeleCasting("1", EncodeDateTime(2026, 3, 3, 20, 0), 15));
  EXPECT_EQ(c.DisplayName(), "ARD");
  c.SetDisplayName("Das Erste");
  EXPECT_EQ(c.DisplayName(), "Das Erste");
  EXPECT_EQ(c.Telecasts().Items(0)->SenderName(), "Das Erste");

  TDaysChannels days;
  // A null day trips an assertion instead of being stored.
  EXPECT_THROW(days.AddDay(nullptr), EAssertionFailed);
  days.AddDay(std::make_unique<TChannelsList>());
  EXPECT_EQ(days.DayCount(), 1);

  TImageChannelList images;
  images.Add()->SetName("ARD");
  images.Add()->SetName("Zdf");
  // The lookup ignores case, so zDF finds Zdf at index 1.
  EXPECT_EQ(images.IndexOfName("zDF"), 1);
  EXPECT_EQ(images.IndexOfName("RTL"), -1);
}

}  // namespace

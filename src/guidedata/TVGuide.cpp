/*
 * Keeps one day's guide state: loaded channels go into a single day list, channels without data
 * into the missing list, and a state map keyed by the lower-cased ID tells which are settled.
 * Completeness compares the expected count less the missing ones with the loaded count and is
 * recomputed on each change. Favourite marks go through an index grown on demand. The private
 * callback overrides forward the displays' calls to the events object when one is set.
 */
#include "guidedata/TVGuide.h"

#include <algorithm>
#include <cmath>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "guidedata/TeleCastFiles.h"
#include "logging/Assertion.h"
#include "xml/FormatSettings.h"

namespace {

// One millisecond in day units, the tolerance for comparing telecast times.
constexpr double kOneMSec = 1.0 / kMSecsPerDay;

bool ContainsText(const std::vector<std::string>& list, std::string_view s) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameText(e, s); });
}

}  // namespace

std::string FavouriteKey(std::string_view aid, std::string_view sender, TDateTime start) {
  // The format settings are read on the first call and kept afterwards.
  static const TFormatSettings fs = UserFormatSettings();
  std::string key(aid);
  key += sender;
  key += FloatToStrFS(start, fs);
  return key;
}

TTVGuide::TTVGuide(std::string name) : TTVGuide(std::move(name), {}) {}

TTVGuide::TTVGuide(std::string name, std::vector<std::string> channelNames)
    : FName(std::move(name)), FExpected(std::move(channelNames)) {
  ConnectParameter();
  // A guide with no expected channels counts as complete from the start.
  FComplete = FExpected.empty();
}

TTVGuide::~TTVGuide() = default;

void TTVGuide::SetExpectedChannels(std::vector<std::string> ids) {
  FExpected = std::move(ids);
  // With no day list yet, completeness depends only on whether any channel is expected.
  if (FDays.Count() == 0)
    FComplete = FExpected.empty();
  else
    UpdateComplete();
}

void TTVGuide::UpdateComplete() {
  const auto expected = static_cast<int>(FExpected.size());
  const auto missing = static_cast<int>(FMissing.size());
  const int loaded = FDays.Count() > 0 ? FDays.Day(0)->Count() : 0;
  // Example: 10 expected, 2 missing and 8 loaded gives 10 - 2 == 8, complete; 7 loaded leaves it
  // incomplete, and so would 9 loaded.
  FComplete = expected - missing == loaded;
}

bool TTVGuide::AddLoadedChannel(std::unique_ptr<TChannel> channel) {
  // The first channel creates the single day list that every later channel joins.
  if (FDays.Count() == 0) FDays.AddDay(std::make_unique<TChannelsList>());
  TChannel* c = FDays.Day(0)->Add(std::move(channel));
  // A missing mark stays: it decides the state first.
  FStates.try_emplace(AsciiLowerCase(c->Name()), kChannelLoaded);
  UpdateComplete();
  return FComplete;
}

void TTVGuide::IndexFavourites() {
  // Built on the first mark rather than for every arriving channel: most days
  // are never asked.
  if (FDays.Count() == 0) return;
  const TChannelsList* day = FDays.Day(0);
  // FFavouriteIndexed counts the channels already indexed, so each call only adds channels that
  // arrived since the previous one.
  for (; FFavouriteIndexed < day->Count(); ++FFavouriteIndexed) {
    const TChannel* c = day->Items(FFavouriteIndexed);
    for (int i = 0; i < c->Telecasts().Count(); ++i) {
      TTeleCasting* t = c->Telecasts().Items(i);
      std::string key = FavouriteKey(t->Aid(), t->Sender(), t->Zeit());
      for (char& ch : key) ch = AsciiLower(ch);
      // try_emplace keeps the first telecast for a key; a later telecast with the same key is not
      // indexed and never gets a mark.
      FFavouriteIndex.try_emplace(std::move(key), t);
    }
  }
}

bool TTVGuide::IsMissing(std::string_view channelID) const { return ContainsText(FMissing, channelID); }

bool TTVGuide::DownloadFailed(std::string_view channelID) const { return ContainsText(FDownloadFailed, channelID); }

void TTVGuide::MarkDownloadFailed(std::string_view channelID) {
  // The failed list holds no case-blind duplicates; the channel is marked missing either way.
  if (!ContainsText(FDownloadFailed, channelID)) FDownloadFailed.emplace_back(channelID);
  MarkChannelMissing(channelID);
}

void TTVGuide::MarkChannelMissing(std::string_view channelID) {
  if (IsMissing(channelID)) return;
  FMissing.emplace_back(channelID);
  // The missing mark overwrites a loaded state, whereas AddLoadedChannel never overwrites an
  // existing state.
  FStates[AsciiLowerCase(channelID)] = kChannelMissing;
  if (FDays.Count() == 0)
    FComplete = false;
  else
    UpdateComplete();
}

int TTVGuide::ChannelState(std::string_view channelID) const {
  // Asked for every channel of a category each time one arrives.
  const auto it = FStates.find(AsciiLowerCase(channelID));
  // A channel neither loaded nor marked missing is reported as not settled.
  return it == FStates.end() ? kChannelNotSettled : it->second;
}

void TTVGuide::RemoveSettledChannels(std::vector<std::string>& ids, std::vector<std::string>* settled) const {
  // A new vector is filled and swapped in, keeping the order of the IDs that remain.
  std::vector<std::string> keep;
  for (std::string& id : ids) {
    if (IsChannelSettled(id)) {
      if (settled) settled->push_back(std::move(id));
    } else {
      keep.push_back(std::move(id));
    }
  }
  ids.swap(keep);
}

bool TTVGuide::IsEmpty() const { return FDays.Count() == 0 || FDays.Day(0)->Count() == 0; }

bool TTVGuide::HasAnyChannel() const {
  for (int d = 0; d < FDays.Count(); ++d)
    if (FDays.Day(d)->Count() > 0) return true;
  return false;
}

int TTVGuide::ProgressPercent() const {
  if (FExpected.empty()) return 0;
  int settled = 0;
  for (const std::string& id : FExpected)
    if (IsChannelSettled(id)) ++settled;
  // The product is taken in 64 bits before dividing; 3 of 7 settled gives 300 / 7 = 42.
  return static_cast<int>(static_cast<int64_t>(settled) * 100 / static_cast<int64_t>(FExpected.size()));
}

TChannel* TTVGuide::FindChannelOfTelecast(const TTeleCasting* telecast) const {
  if (!telecast) return nullptr;
  for (int d = 0; d < FDays.Count(); ++d) {
    const TChannelsList* day = FDays.Day(d);
    for (int i = 0; i < day->Count(); ++i)
      if (day->Items(i)->Telecasts().IndexOf(telecast) >= 0) return day->Items(i);
  }
  return nullptr;
}

void TTVGuide::TelecastsAt(TTeleCastingList& list, bool startingOnly, TDateTime when) const {
  // The list only receives pointers that the guide keeps owning, so a list owning its items is
  // refused with EListError.
  if (list.OwnsItems()) throw EListError("TTVGuide.TelecastsAt: the list owns its items");
  for (int d = 0; d < FDays.Count(); ++d) {
    const TChannelsList* day = FDays.Day(d);
    for (int c = 0; c < day->Count(); ++c) {
      const TTeleCastingList& telecasts = day->Items(c)->Telecasts();
      for (int i = 0; i < telecasts.Count(); ++i) {
        TTeleCasting* t = telecasts.Items(i);
        // Starting-only needs the start within one millisecond of `when`; otherwise `when` must
        // lie between start and end, each widened by a millisecond.
        const bool hit = startingOnly ? std::fabs(t->Zeit() - when) < kOneMSec
                                      : t->Zeit() - kOneMSec <= when && when <= t->EndZeit() + kOneMSec;
        if (hit) list.Add(t);
      }
    }
  }
}

void TTVGuide::SetFavouriteMark(std::string_view aid, std::string_view channelID, bool value, TDateTime start) {
  try {
    IndexFavourites();
    // The lookup key is folded to lower case like the index keys, so case does not matter.
    const auto it = FFavouriteIndex.find(AsciiLowerCase(FavouriteKey(aid, channelID, start)));
    if (it != FFavouriteIndex.end()) it->second->SetFavourite(value);
  } catch (...) {
    // A mark is decoration; nothing may stop the caller's hit list.
  }
}

void TTVGuide::SetFavouriteMarks(std::string_view channelID, const TTeleCastingList& telecasts, bool value) {
  // Marks are set only on a loaded channel; for a missing or unsettled one nothing is looked up.
  if (telecasts.Count() == 0 || ChannelState(channelID) != kChannelLoaded) return;
  for (int i = 0; i < telecasts.Count(); ++i) {
    const TTeleCasting* t = telecasts.Items(i);
    SetFavouriteMark(t->Aid(), t->Sender(), value, t->Zeit());
  }
}

void TTVGuide::ShowIn(ITVGuideWindow& window, bool keepHint, TDateTime date) {
  FDate = date;
  // The download hint is hidden only while loading and when the caller does not ask to keep it.
  window.ShowDay(FDays, Parameter(), !keepHint && FLoading, date);
  if (window.IsVisible())
    window.RunShowHandler();
  else
    window.Show();
}

void TTVGuide::PassCategoriesTo(ITVGuideWindow* window) {
  if (window) window->AddKnownCategories(FDays);
}

std::unique_ptr<TChannel> TTVGuide::CreateNewChannel(const std::string& fileName, const std::string& channelID) {
  return CreateNewChannel(fileName, channelID, TTVGuideFileSettings::PassPhrase());
}

std::unique_ptr<TChannel> TTVGuide::CreateNewChannel(const std::string& fileName, const std::string& channelID,
                                                     const std::string& passPhrase) {
  QUOVIX_ASSERT_MSG(FileExists(fileName),
                    Format("%s.CreateNewChannel: Channelfile not exists (%s)", {"TTVGuide", fileName}));
  try {
    // One reader per thread: a fresh one per file pays for its buffers again.
    thread_local TTypeManagerChannel reader;
    // The reader is reused on this thread, so its source must be set again before each file.
    reader.SetSource(channelID, passPhrase);
    return reader.LoadFile(fileName);
  } catch (...) {
    // Any exception while reading gives none instead of reaching the worker.
    return nullptr;
  }
}

// ---- relay

void TTVGuide::WatchTeleCasting(TTVGuideSender, TTeleCasting* t) {
  // Each relay forwards to the events object when one is set; those that answer return 0 without
  // one.
  if (FEvents) FEvents->OnWatchTeleCasting(*this, FindChannelOfTelecast(t), t);
}
void TTVGuide::RecordTeleCasting(TTVGuideSender, TTeleCasting* t) {
  if (FEvents) FEvents->OnRecordTeleCasting(*this, FindChannelOfTelecast(t), t);
}
void TTVGuide::RecommendTeleCasting(TTVGuideSender, TTeleCasting* t) {
  if (FEvents) FEvents->OnRecommendTeleCasting(*this, t);
}
int TTVGuide::UpdateProgrammeData(TTVGuideSender, TTVGuideArgument a) {
  return FEvents ? FEvents->OnUpdateProgrammeData(*this, a) : 0;
}
int TTVGuide::EditChannelSelection(TTVGuideSender, TTVGuideArgument a) {
  return FEvents ? FEvents->OnEditChannelSelection(*this, a) : 0;
}
void TTVGuide::ShopSearch(TTVGuideSender, const std::string& text, int mode) {
  if (FEvents) FEvents->OnShopSearch(*this, text, mode);
}
void TTVGuide::SaveChannelData(TTVGuideSender, TTVGuideArgument a) {
  if (FEvents) FEvents->OnSaveChannelData(*this, a);
}
void TTVGuide::AddNewChannels(TTVGuideSender, TTVGuideArgument a) {
  if (FEvents) FEvents->OnAddNewChannels(*this, a);
}
// Answered by the guide itself, not by the events object.
int TTVGuide::ChannelStateOf(TTVGuideSender, const std::string& channelID) { return ChannelState(channelID); }
// A day may be printed only once it is complete.
bool TTVGuide::MayPrintDay(TTVGuideSender) { return FComplete; }
void TTVGuide::ChannelTreeChanged(TTVGuideSender, TTVGuideArgument a) {
  if (FEvents) FEvents->OnChannelTreeChanged(*this, a);
}
void TTVGuide::ShowFavourites(TTVGuideSender, TTVGuideArgument a) {
  if (FEvents) FEvents->OnShowFavourites(*this, a);
}
void TTVGuide::AddFavorite(TTVGuideSender, TTeleCasting* t) {
  if (FEvents) FEvents->OnAddFavorite(*this, t);
}

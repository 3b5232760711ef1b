/*
 * Implements the stored-field table of a telecast and the methods built on it.
 * TTeleCastingFieldTable expands each QUOVIX_TELECASTING_FIELDS row into a TTeleCastingField
 * carrying one member pointer, and on first use builds a slot table for looking rows up by tag.
 * Fields and FieldOf expose these two tables. Assign and SameContentAs walk the rows and reach
 * each field through its pointer, then handle the actors apart. The list methods check ownership
 * before they share or clone telecasts.
 */
#include "guidedata/TeleCasting.h"

#include <algorithm>
#include <array>

#include "core/Format.h"
#include "core/StrUtils.h"

// The overload is chosen by the type of the member pointer, so the field's C++ type alone decides
// which of the four pointers a row sets.
struct TTeleCastingFieldTable {
  static TTeleCastingField Make(std::string_view tag, TTeleCastingFieldKind kind, std::string_view flagText,
                                std::string TTeleCasting::*member) {
    TTeleCastingField f{tag, kind, flagText};
    f.text = member;
    return f;
  }
  static TTeleCastingField Make(std::string_view tag, TTeleCastingFieldKind kind, std::string_view flagText,
                                TDateTime TTeleCasting::*member) {
    TTeleCastingField f{tag, kind, flagText};
    f.time = member;
    return f;
  }
  static TTeleCastingField Make(std::string_view tag, TTeleCastingFieldKind kind, std::string_view flagText,
                                int32_t TTeleCasting::*member) {
    TTeleCastingField f{tag, kind, flagText};
    f.number = member;
    return f;
  }
  static TTeleCastingField Make(std::string_view tag, TTeleCastingFieldKind kind, std::string_view flagText,
                                bool TTeleCasting::*member) {
    TTeleCastingField f{tag, kind, flagText};
    f.flag = member;
    return f;
  }

  // Built once on the first call, as a function-local static. Its rows keep the order of
  // QUOVIX_TELECASTING_FIELDS, which is the order in which a file is written.
  static const auto& Rows() {
#define QUOVIX_TELECASTING_ROW(Name, tag, Kind, flagText) \
  Make(tag, TTeleCastingFieldKind::Kind, flagText, &TTeleCasting::F##Name),
    static const std::array rows{QUOVIX_TELECASTING_FIELDS(QUOVIX_TELECASTING_ROW)};
#undef QUOVIX_TELECASTING_ROW
    return rows;
  }

  // Rows by tag in an open-addressed table, for the reader's single walk over
  // a "sendung": one hash and usually one comparison per element.
  static constexpr size_t kSlots = 256;
  // Mixes the length with the first, middle and last byte, read unsigned. Example: for "aid" the
  // sum is 3*37 + 'a'(97)*11 + 'i'(105)*5 + 'd'(100) = 1803, and 1803 % 256 = 11. An empty tag
  // gives slot 0.
  static size_t TagHash(std::string_view tag) {
    if (tag.empty()) return 0;
    const auto c = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(tag[i])); };
    return (tag.size() * 37 + c(0) * 11 + c(tag.size() / 2) * 5 + c(tag.size() - 1)) % kSlots;
  }
  // Linear probing: a taken slot passes the row on to the next slot, wrapping at 256. The rows
  // must stay fewer than kSlots so that a free slot remains both here and for FieldOf's search.
  // With duplicate tags, the earlier row is found first.
  static const auto& ByTag() {
    static const auto table = [] {
      std::array<int16_t, kSlots> t{};
      t.fill(-1);
      for (size_t i = 0; i < Rows().size(); ++i) {
        size_t h = TagHash(Rows()[i].tag);
        while (t[h] >= 0) h = (h + 1) % kSlots;
        t[h] = static_cast<int16_t>(i);
      }
      return t;
    }();
    return table;
  }
};

std::span<const TTeleCastingField> TTeleCasting::Fields() { return TTeleCastingFieldTable::Rows(); }

const TTeleCastingField* TTeleCasting::FieldOf(std::string_view tag) {
  using Table = TTeleCastingFieldTable;
  const auto& slots = Table::ByTag();
  const auto& rows = Table::Rows();
  // Probes from the hash until it reaches an empty (-1) slot. An unknown tag therefore ends there
  // with null, and the comparison is case-sensitive.
  for (size_t h = Table::TagHash(tag); slots[h] >= 0; h = (h + 1) % Table::kSlots) {
    const TTeleCastingField& f = rows[static_cast<size_t>(slots[h])];
    if (f.tag == tag) return &f;
  }
  return nullptr;
}

std::string TTeleCasting::ChannelDisplayName() const {
  // A sendername of only blanks counts as missing; a non-blank one is returned untrimmed.
  return TrimView(FSenderName).empty() ? FSender : FSenderName;
}

TDateTime TTeleCasting::BroadcastDay() const {
  // Up to one millisecond before 06:00 still counts as 06:00.
  constexpr int64_t kMsDay = 86400000, kSix = 6 * 3600000;
  const int64_t ms = DateTimeToMSecs(FZeit);
  int64_t day = ms / kMsDay;
  // Division truncates toward zero, so a time before the epoch leaves a negative remainder;
  // stepping back one day turns the result into the floor.
  if (ms % kMsDay < 0) --day;
  // Example: a start at 03:00 belongs to the previous calendar day, while one at 05:59:59.999
  // keeps its own day.
  if (ms - day * kMsDay < kSix - 1) --day;
  return static_cast<TDateTime>(day);
}

std::string TTeleCasting::TimeRangeText() const {
  if (FDauerMin == 0 || FEndZeit == 0) return {};
  return Format("%s bis %s (%d Min.) ", {FormatTimeDot(FZeit), FormatTimeDot(FEndZeit), FDauerMin});
}

std::string TTeleCasting::ActorsText(int maximum) const {
  const int count = FActors.Count();
  if (count == 0) return {};
  std::string out = "Mit ";
  // A negative maximum counts as 0. Example: with 8 actors and the default of 6, six names are
  // listed, followed by " u.a.".
  const int shown = std::min(count, std::max(maximum, 0));
  for (int i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    out += FActors.Items(i)->Name();
  }
  if (count > shown) out += " u.a.";
  return out;
}

std::string TTeleCasting::CastText() const {
  std::string out = ActorsText(6);
  if (!FReg.empty()) {
    out += "  Regie: ";
    out += FReg;
  }
  // With no actors the text would begin with the two spaces before "Regie:"; Trim removes them.
  return Trim(out);
}

std::string TTeleCasting::SubtitleWithEpisode() const {
  if (FUt.empty()) return {};
  if (FFolge.empty()) return FUt;
  return FUt + " (Folge " + FFolge + ")";
}

bool TTeleCasting::IsWithoutDetails() const {
  // Because this goes through CastText, actors or a director alone are enough for a telecast to
  // count as having details.
  return FChar.empty() && FUt2.empty() && CastText().empty() && FArchivText.empty() && FHinweis.empty();
}

uint8_t TTeleCasting::FeatureFlags() const {
  return static_cast<uint8_t>((FSw ? 0x01 : 0) | (FBreit ? 0x02 : 0) | (FDolby ? 0x04 : 0) |
                              (FDolbyDig ? 0x08 : 0) | (FHdtv ? 0x10 : 0) | (FStereo ? 0x20 : 0));
}

void TTeleCasting::Assign(const TTeleCasting& source) {
  // Without this guard, FActors.Clear() would empty the source's actors before they could be
  // copied.
  if (&source == this) return;
  for (const TTeleCastingField& f : Fields()) {
    if (f.text) this->*f.text = source.*f.text;
    if (f.time) this->*f.time = source.*f.time;
    if (f.number) this->*f.number = source.*f.number;
    if (f.flag) this->*f.flag = source.*f.flag;
  }
  // Runs after the loop because the loop has just copied sendername as stored; this line replaces
  // it with the source's blank-aware choice.
  FSenderName = source.ChannelDisplayName();
  FActors.Clear();
  for (int i = 0; i < source.FActors.Count(); ++i) {
    const TTeleCastingActor* a = source.FActors.Items(i);
    FActors.Add(std::make_unique<TTeleCastingActor>(a->Role(), a->Name()));
  }
}

std::unique_ptr<TTeleCasting> TTeleCasting::Clone() const {
  // The copy constructor is deleted, so a clone is a fresh telecast filled by Assign. Its
  // favourite mark stays false.
  auto copy = std::make_unique<TTeleCasting>();
  copy->Assign(*this);
  return copy;
}

bool TTeleCasting::SameContentAs(const TTeleCasting& other) const {
  // Times are compared through SameDateTime rather than ==. Actors are compared in list order, so
  // the same actors in another order do not match.
  for (const TTeleCastingField& f : Fields()) {
    if (f.text && this->*f.text != other.*f.text) return false;
    if (f.time && !SameDateTime(this->*f.time, other.*f.time)) return false;
    if (f.number && this->*f.number != other.*f.number) return false;
    if (f.flag && this->*f.flag != other.*f.flag) return false;
  }
  if (FActors.Count() != other.FActors.Count()) return false;
  for (int i = 0; i < FActors.Count(); ++i)
    if (!(*FActors.Items(i) == *other.FActors.Items(i))) return false;
  return true;
}

void TTeleCastingList::AddMissing(const TTeleCastingList& other) {
  // The check comes before any change, so a rejected call leaves the list as it was. Membership is
  // by identity: a different object with equal content is still added.
  if (OwnsItems()) throw EListError("TTeleCastingList.AddMissing: the list owns its items");
  for (int i = 0; i < other.Count(); ++i) {
    TTeleCasting* t = other.Items(i);
    if (IndexOf(t) < 0) Add(t);
  }
}

void TTeleCastingList::CopyInto(TTeleCastingList& target) const {
  // Clones handed to a list that does not own them would never be freed.
  if (!target.OwnsItems()) throw EListError("TTeleCastingList.CopyInto: the target does not own its items");
  target.Clear();
  for (int i = 0; i < Count(); ++i) target.Add(Items(i)->Clone());
}

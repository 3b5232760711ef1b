#pragma once
// One programme entry (telecast) with its cast. Every stored field is listed
// once, in QUOVIX_TELECASTING_FIELDS; the members, their accessors and the field
// table that drives reading, writing, Assign and comparison all come from that
// list, so no field can be forgotten in one of them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "lists/LstBase.h"

class TTeleCastingActor {
 public:
  TTeleCastingActor() = default;
  TTeleCastingActor(std::string role, std::string name) : FRole(std::move(role)), FName(std::move(name)) {}
  // Stored as "rolle".
  const std::string& Role() const { return FRole; }
  void SetRole(std::string value) { FRole = std::move(value); }
  // Stored as "darname".
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  bool operator==(const TTeleCastingActor&) const = default;

 private:
  std::string FRole;
  std::string FName;
};

class TTeleCastingActorList : public TLstOf<TTeleCastingActor> {
 public:
  using TLstOf<TTeleCastingActor>::Add;
};

// How a field is stored in a telecast file.
enum class TTeleCastingFieldKind : uint8_t {
  Text,      // text as held
  Date,      // whole day, "dd.mm.yyyy"
  DateTime,  // "YYYY-MM-DD HH:NN:SS", or the date alone at midnight
  Offset,    // digits and a trailing sign ("60+", "-60-", "0")
  Minutes,   // decimal, written only when not 0
  Yes,       // "j" when true; any non-blank text reads as true
  Flag,      // its own text ("st", "16:9", ...) when true; read true only on that text
  Redakt,    // text inside the "pps_redakt" block
};

// X(Accessor, tag, kind, flag text). The order is the writing order of a file.
#define QUOVIX_TELECASTING_FIELDS(X)          \
  X(Aid, "aid", Text, "")                     \
  X(Sid, "sid", Text, "")                     \
  X(Sender, "sender", Text, "")               \
  X(SenderName, "sendername", Text, "")       \
  X(Datum, "datum", Date, "")                 \
  X(Ot, "ot", Text, "")                       \
  X(Zeit, "zeit", DateTime, "")               \
  X(ZeitOffset, "zeit_offset", Offset, "")    \
  X(Vps, "vps", Text, "")                     \
  X(EndZeit, "endzeit", DateTime, "")         \
  X(EndZeitOffset, "endzeit_offset", Offset, "") \
  X(BisZeit, "biszeit", DateTime, "")         \
  X(BisOffset, "bis_offset", Offset, "")      \
  X(DauerMin, "dauermin", Minutes, "")        \
  X(Titel, "titel", Text, "")                 \
  X(KurzTitel, "kurztitel", Text, "")         \
  X(ZTitel, "ztitel", Text, "")               \
  X(Ut, "ut", Text, "")                       \
  X(Ut2, "ut2", Text, "")                     \
  X(Folge, "folge", Text, "")                 \
  X(Charakter, "charakter", Text, "")         \
  X(Char, "char", Text, "")                   \
  X(Land, "land", Text, "")                   \
  X(Jahr, "jahr", Text, "")                   \
  X(OtEpis, "otepis", Text, "")               \
  X(Fortsetzung, "fortsetzung", Text, "")     \
  X(Reg, "reg", Text, "")                     \
  X(Buch, "buch", Text, "")                   \
  X(Autor, "autor", Text, "")                 \
  X(Musik, "musik", Text, "")                 \
  X(Interpret, "interpret", Text, "")         \
  X(Mod, "mod", Text, "")                     \
  X(Kommentar, "kommentar", Text, "")         \
  X(Live, "live", Yes, "")                    \
  X(Wh, "wh", Yes, "")                        \
  X(Hinweis, "hinweis", Text, "")             \
  X(ArchivText, "archivtext", Text, "")       \
  X(ArchivZitat, "archivzitat", Text, "")     \
  X(Bild, "bild", Text, "")                   \
  X(Stereo, "stereo", Flag, "st")             \
  X(Dolby, "dolby", Flag, "db")               \
  X(DolbyDig, "dolbydog", Flag, "dbdig")      \
  X(Sw, "sw", Flag, "sw")                     \
  X(Breit, "breit", Flag, "16:9")             \
  X(Hdtv, "hdtv", Flag, "hdtv")               \
  X(Tipp, "tipp", Redakt, "")                 \
  X(Wertung, "wertung", Redakt, "")           \
  X(Kategorie, "kategorie", Redakt, "")       \
  X(Selektion, "selektion", Redakt, "")       \
  X(Selektion2, "selektion2", Redakt, "")

template <TTeleCastingFieldKind K>
struct TTeleCastingFieldType {
  using type = std::string;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::Date> {
  using type = TDateTime;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::DateTime> {
  using type = TDateTime;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::Offset> {
  using type = int32_t;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::Minutes> {
  using type = int32_t;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::Yes> {
  using type = bool;
};
template <>
struct TTeleCastingFieldType<TTeleCastingFieldKind::Flag> {
  using type = bool;
};

class TTeleCasting;

// One row of the field table. Exactly one member pointer is set, by kind.
struct TTeleCastingField {
  std::string_view tag;
  TTeleCastingFieldKind kind;
  std::string_view flagText;
  std::string TTeleCasting::*text = nullptr;
  TDateTime TTeleCasting::*time = nullptr;
  int32_t TTeleCasting::*number = nullptr;
  bool TTeleCasting::*flag = nullptr;
};

class TTeleCasting {
 public:
  TTeleCasting() = default;
  virtual ~TTeleCasting() = default;
  TTeleCasting(const TTeleCasting&) = delete;
  TTeleCasting& operator=(const TTeleCasting&) = delete;

#define QUOVIX_TELECASTING_ACCESSORS(Name, tag, Kind, flagText)                                   \
  using Name##Type = TTeleCastingFieldType<TTeleCastingFieldKind::Kind>::type;                    \
  const Name##Type& Name() const { return F##Name; }                                              \
  void Set##Name(Name##Type value) { F##Name = std::move(value); }
  QUOVIX_TELECASTING_FIELDS(QUOVIX_TELECASTING_ACCESSORS)
#undef QUOVIX_TELECASTING_ACCESSORS

  TTeleCastingActorList& Actors() { return FActors; }
  const TTeleCastingActorList& Actors() const { return FActors; }

  // Run time only: never stored, never copied by Assign.
  bool IsFavourite() const { return FFavourite; }
  void SetFavourite(bool value) { FFavourite = value; }

  // The table of stored fields in writing order.
  static std::span<const TTeleCastingField> Fields();
  // The row of a tag (exact letters), or none.
  static const TTeleCastingField* FieldOf(std::string_view tag);

  // sendername unless blank, else sender.
  std::string ChannelDisplayName() const;
  // The calendar day whose TV day (06:00 to 06:00) holds the start.
  TDateTime BroadcastDay() const;
  // "hh.nn bis hh.nn (n Min.) ", empty without duration or end.
  std::string TimeRangeText() const;
  // "Mit a, b, c" with at most `maximum` names, " u.a." when there are more.
  std::string ActorsText(int maximum = 6) const;
  // Actors and "Regie: " with the director.
  std::string CastText() const;
  // ut, with " (Folge n)" when there is an episode.
  std::string SubtitleWithEpisode() const;
  bool IsWithoutDetails() const;
  // sw 1, breit 2, dolby 4, dolbydog 8, hdtv 16, stereo 32.
  uint8_t FeatureFlags() const;

  // Every field and a deep copy of the actors; sendername becomes the source's
  // ChannelDisplayName. The favourite mark stays.
  void Assign(const TTeleCasting& source);
  std::unique_ptr<TTeleCasting> Clone() const;
  // Every stored field and the actors equal (the favourite mark is not compared).
  bool SameContentAs(const TTeleCasting& other) const;

 private:
  friend struct TTeleCastingFieldTable;
#define QUOVIX_TELECASTING_MEMBER(Name, tag, Kind, flagText) Name##Type F##Name{};
  QUOVIX_TELECASTING_FIELDS(QUOVIX_TELECASTING_MEMBER)
#undef QUOVIX_TELECASTING_MEMBER
  TTeleCastingActorList FActors;
  bool FFavourite = false;
};

// Owning unless constructed with false. AddMissing shares the other list's
// telecasts, so only a list that does not own its items may receive them.
class TTeleCastingList : public TLstOf<TTeleCasting> {
 public:
  explicit TTeleCastingList(bool ownsItems = true) : TLstOf<TTeleCasting>(ownsItems) {}
  using TLstOf<TTeleCasting>::Add;
  // Adds every telecast of `other` not already here (by identity). Throws
  // EListError on an owning list, which would free them a second time.
  void AddMissing(const TTeleCastingList& other);
  // Clears `target` and adds a clone of every telecast; the target must own them.
  void CopyInto(TTeleCastingList& target) const;
};

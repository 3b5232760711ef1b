/*
 * Builds a reproducible demo TV listing in memory: fixed categories and channels, one telecast
 * list per channel and day, and generated bitmap pictures. GenerateListing creates the channels
 * and calls GenerateDay for every channel and day in the window. GenerateDay draws kinds and
 * durations from a TRandom seeded by the run seed, the channel id and the day number, and hands
 * each telecast to FillKind for its texts and flags. Each channel-day and each picture has its own
 * seed, so adding channels or days leaves existing ones unchanged, but adding or removing a draw
 * in GenerateDay or FillKind changes every later telecast of that day.
 */
#include "dataserver/Generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "core/Format.h"

namespace {

// splitmix64: the same numbers on every platform (std distributions are not).
class TRandom {
 public:
  // The state advances by a fixed step on each Next, so equal seeds always give equal sequences.
  explicit TRandom(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Reduces by modulo. For n of 1 or less it returns 0 without drawing, so such calls do not
  // advance the sequence.
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Below(100) yields 0..99, so Chance(30) is true for 30 of the 100 values and Chance(0) never
  // is.
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(N)))];
  }

 private:
  uint64_t FState;
};

// Combines a and b by multiply and xor, then scrambles the result with one Next of a fresh
// generator.
uint64_t Mix(uint64_t a, uint64_t b) { return TRandom(a * 0x100000001B3ull ^ b).Next(); }

// A byte-wise xor-then-multiply hash; it turns a channel id into part of that channel's day seed.
uint64_t HashText(std::string_view s) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return h;
}

// One row of kChannels. `category` is 1-based and indexes kCategoryNames and kKindsOfCategory
// after subtracting 1.
struct TChannelSeed {
  const char* id;
  const char* name;
  int category;
};

constexpr std::array<TChannelSeed, 40> kChannels{{
    {"NORD1", "Nordwelle Eins", 1},   {"MITTE", "Mitteland TV", 1},     {"SUED", "Südkanal", 1},
    {"WEST3", "West Drei", 2},        {"OST3", "Ost Drei", 2},          {"ALPEN", "Alpenland Fernsehen", 2},
    {"KUESTE", "Küsten TV", 2},       {"RHEIN", "Rheinschiene", 2},     {"PRISMA", "Prisma Privat", 3},
    {"FUNKEL", "Funkel TV", 3},       {"ZENIT", "Zenit Plus", 3},       {"ORBIT", "Orbit Fernsehen", 3},
    {"KOMET", "Komet", 3},            {"LICHT", "Lichtspiel", 4},       {"KINO1", "Kinowelt Eins", 4},
    {"SERIE", "Serienzeit", 4},       {"KRIMI", "Krimikanal", 4},       {"KLASSIK", "Klassik Film", 4},
    {"ARENA", "Arena Sport", 5},      {"TOR", "Torjäger TV", 5},        {"BAHN", "Rennbahn", 5},
    {"GIPFEL", "Gipfelsport", 5},     {"INFO24", "Infokanal 24", 6},    {"WISSEN", "Wissenswelt", 6},
    {"DOKU", "Doku Plus", 6},         {"BOERSE", "Börse & Markt", 6},   {"SPATZ", "Spatzenfernsehen", 7},
    {"PIRAT", "Piratenkanal", 7},     {"FUCHS", "Fuchs & Elster", 7},   {"TAKT", "Taktvoll", 8},
    {"BUEHNE", "Bühne Live", 8},      {"KLANG", "Klangwelle", 8},       {"OPER", "Opernhaus TV", 8},
    {"HEIMAT", "Heimatsender", 2},    {"FERNWEH", "Fernweh TV", 6},     {"KOCH", "Kochstudio", 3},
    {"TIER", "Tierreich", 6},         {"GARTEN", "Gartenzeit", 3},      {"RETRO", "Retro Kanal", 4},
    {"NACHT", "Nachtprogramm", 3},
}};

// Entry i becomes category number i + 1, and GenerateListing puts that number in both numeric
// fields of the category.
constexpr std::array<std::string_view, 8> kCategoryNames{
    "Hauptprogramme", "Regionale Programme", "Private", "Spielfilm & Serie",
    "Sport",          "Nachrichten & Wissen", "Kinder", "Musik & Kultur"};

enum class TKind { News, Film, Series, Sport, Doku, Kids, Music, Show };

constexpr std::array<std::string_view, 14> kFirstNames{"Anna",  "Jörg",  "Lena", "Matthias", "Sophie", "Günther", "Klara",
                                                       "Mehmet", "Ute",  "Björn", "Jana",    "Ömer",    "Käthe", "Paul"};
constexpr std::array<std::string_view, 14> kLastNames{"Müller",  "Schäfer", "Brandt", "Weiß",    "Kühn",
                                                      "Arslan",  "Hoffmann", "Lorenz", "Schröder", "Bauer",
                                                      "Jäger",   "Vogt",    "Köhler", "Fuchs"};
constexpr std::array<std::string_view, 12> kRoles{"Kommissarin", "Kommissar", "Ärztin",    "Bürgermeister",
                                                  "Tochter",     "Vater",     "Nachbarin", "Förster",
                                                  "Anwältin",    "Journalist", "Wirtin",   "Gärtner"};
constexpr std::array<std::string_view, 12> kFilmWords{"Geheimnis", "Sommer",   "Schatten", "Rückkehr",
                                                      "Erbe",      "Spur",     "Brücke",   "Nacht",
                                                      "Insel",     "Zeugin",   "Grenze",   "Stille"};
// The article of each word above, in the same order.
constexpr std::array<std::string_view, 12> kFilmArticles{"Das", "Der", "Der", "Die", "Das", "Die",
                                                         "Die", "Die", "Die", "Die", "Die", "Die"};
constexpr std::array<std::string_view, 10> kPlaces{"Falkenau", "Lübeckhagen", "Grünwald", "Münsterberg", "Seeheim",
                                                   "Rotensee", "Hohenfels",   "Kälberdorf", "Weißbach",   "Ölmühle"};
constexpr std::array<std::string_view, 6> kFilmGenres{"Krimi", "Komödie", "Drama", "Thriller", "Liebesfilm", "Western"};
constexpr std::array<std::string_view, 6> kSeries{"Die Küstenwache", "Praxis Dr. Brück", "Hof am See",
                                                  "Großstadtrevier Süd", "Familie Öztürk", "Die Försterin"};
constexpr std::array<std::string_view, 6> kTeams{"FC Grünwald", "SV Hohenfels", "Eintracht Seeheim",
                                                 "TuS Münsterberg", "1. FC Rotensee", "Blau-Weiß Ölmühle"};
constexpr std::array<std::string_view, 8> kSentences{
    "Über den Dächern der Stadt beginnt eine ungewöhnliche Reise.",
    "Als ein Brief aus der Vergangenheit auftaucht, gerät alles ins Wanken.",
    "Die Ermittlungen führen in ein Dorf, in dem jeder etwas zu verbergen hat.",
    "Zwischen Pflicht und Gefühl muss eine schwere Entscheidung fallen.",
    "Spektakuläre Aufnahmen zeigen die Natur von ihrer schönsten Seite.",
    "Ein Blick hinter die Kulissen: Wie entsteht eigentlich unser Strom?",
    "Mit Witz und Wärme erzählt, für die ganze Familie geeignet.",
    "Außerdem: Tipps für das Wochenende und ein Überblick über das Wetter."};
constexpr std::array<std::string_view, 5> kCountries{"D", "A", "CH", "F/D", "GB"};

// Kinds a channel of each category mostly shows.
constexpr std::array<std::array<TKind, 4>, 8> kKindsOfCategory{{
    {TKind::News, TKind::Film, TKind::Series, TKind::Show},
    {TKind::News, TKind::Doku, TKind::Series, TKind::Show},
    {TKind::Series, TKind::Film, TKind::Show, TKind::Show},
    {TKind::Film, TKind::Film, TKind::Series, TKind::Series},
    {TKind::Sport, TKind::Sport, TKind::News, TKind::Doku},
    {TKind::News, TKind::Doku, TKind::Doku, TKind::Show},
    {TKind::Kids, TKind::Kids, TKind::Kids, TKind::Doku},
    {TKind::Music, TKind::Music, TKind::Doku, TKind::Show},
}};

// Zero-padded to three digits, so 7 becomes "bild007.bmp". FillKind and GenerateListing both use
// this function, so references and stored pictures match.
std::string PictureName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "bild%03d.bmp", number);
  return name;
}

std::string PersonName(TRandom& r) { return std::string(r.Pick(kFirstNames)) + " " + std::string(r.Pick(kLastNames)); }

std::string Description(TRandom& r) {
  // One to three sentences, each picked independently, so repeats can occur.
  std::string out(r.Pick(kSentences));
  for (int i = r.Below(3); i > 0; --i) out += " " + std::string(r.Pick(kSentences));
  return out;
}

int Duration(TKind kind, TRandom& r) {
  // Each case makes exactly one draw. The final return is reached only with a value outside the
  // enum.
  switch (kind) {
    case TKind::News: return r.Chance(50) ? 15 : 30;
    case TKind::Film: return std::array<int, 4>{90, 95, 105, 120}[static_cast<size_t>(r.Below(4))];
    case TKind::Series: return r.Chance(50) ? 45 : 60;
    case TKind::Sport: return r.Chance(50) ? 90 : 120;
    case TKind::Doku: return r.Chance(50) ? 45 : 30;
    case TKind::Kids: return r.Chance(50) ? 15 : 25;
    case TKind::Music: return r.Chance(50) ? 60 : 90;
    case TKind::Show: return r.Chance(50) ? 60 : 75;
  }
  return 30;
}

void AddActors(TTeleCasting& t, TRandom& r, int count) {
  for (int i = 0; i < count; ++i)
    t.Actors().Add(std::make_unique<TTeleCastingActor>(std::string(r.Pick(kRoles)), PersonName(r)));
}

std::string_view ArticleOf(std::string_view word) {
  // Linear search by position; a word not in kFilmWords gets "Das".
  for (size_t i = 0; i < kFilmWords.size(); ++i)
    if (kFilmWords[i] == word) return kFilmArticles[i];
  return "Das";
}

// A show's name fits the hour it starts (minutes from 00:00 of the day; the TV day runs past midnight).
std::string ShowTitleAt(int minute) {
  // Minute 1500 (01:00 the next morning) gives hour 1 and the night title; minute 1140 gives hour
  // 19 and the evening title.
  const int hour = minute / 60 % 24;
  if (hour >= 5 && hour < 12) return "Rätselspaß am Morgen";
  if (hour >= 12 && hour < 18) return "Rätselspaß am Nachmittag";
  if (hour >= 18) return "Rätselspaß am Abend";
  return "Rätselspaß in der Nacht";
}

void FillKind(TTeleCasting& t, TKind kind, TRandom& r, int pictureCount, int minute) {
  switch (kind) {
    case TKind::News:
      t.SetTitel(r.Chance(70) ? "Nachrichten" : "Tagesrückblick");
      t.SetKategorie("Nachrichten");
      t.SetChar("Nachrichten");
      t.SetLive(true);
      t.SetStereo(true);
      break;
    case TKind::Film: {
    {
      // For example, the word "Spur" and the place "Seeheim" give "Die Spur von Seeheim".
      const std::string_view word = r.Pick(kFilmWords);
      t.SetTitel(std::string(ArticleOf(word)) + " " + std::string(word) + " von " + std::string(r.Pick(kPlaces)));
    }
      t.SetKategorie("Spielfilme");
      t.SetChar(std::string(r.Pick(kFilmGenres)));
      t.SetCharakter(t.Char() + ", " + std::string(r.Pick(kCountries)) );
      const int year = 1950 + r.Below(75);
      t.SetJahr(std::to_string(year));
      t.SetLand(std::string(r.Pick(kCountries)));
      t.SetReg(PersonName(r));
      t.SetBuch(PersonName(r));
      t.SetMusik(PersonName(r));
      t.SetArchivText(Description(r));
      t.SetSw(year < 1962);
      t.SetBreit(year >= 1990);
      t.SetDolby(year >= 1990 && r.Chance(50));
      t.SetDolbyDig(year >= 2000 && r.Chance(50));
      t.SetHdtv(year >= 2010);
      t.SetStereo(year >= 1975);
      t.SetWertung(std::to_string(1 + r.Below(5)) + "/5");
      AddActors(t, r, 3 + r.Below(6));
      break;
    }
    case TKind::Series: {
      // The index s also fixes the series id ("S100" to "S105") and the genre: odd indices get
      // "Familienserie", even ones "Krimiserie".
      const size_t s = static_cast<size_t>(r.Below(static_cast<int>(kSeries.size())));
      t.SetTitel(std::string(kSeries[s]));
      t.SetSid("S" + std::to_string(100 + s));
      t.SetUt(std::string(r.Pick(kFilmWords)) + " in " + std::string(r.Pick(kPlaces)));
      t.SetFolge(std::to_string(1 + r.Below(180)));
      t.SetKategorie("Serien");
      t.SetChar(s % 2 ? "Familienserie" : "Krimiserie");
      t.SetLand("D");
      t.SetJahr(std::to_string(1995 + r.Below(30)));
      t.SetReg(PersonName(r));
      t.SetArchivText(Description(r));
      t.SetWh(r.Chance(40));
      t.SetStereo(true);
      t.SetBreit(true);
      AddActors(t, r, 2 + r.Below(4));
      break;
    }
    case TKind::Sport:
      t.SetTitel("Fußball: " + std::string(r.Pick(kTeams)) + " – " + std::string(r.Pick(kTeams)));
      t.SetKategorie("Sport");
      t.SetChar("Fußball");
      t.SetMod(PersonName(r));
      t.SetLive(r.Chance(60));
      t.SetHdtv(true);
      t.SetBreit(true);
      break;
    case TKind::Doku:
      t.SetTitel("Expedition " + std::string(r.Pick(kPlaces)));
      t.SetUt("Unterwegs zwischen Küste und Gebirge");
      t.SetKategorie("Dokumentation");
      t.SetChar("Reportage");
      t.SetArchivText(Description(r));
      t.SetBreit(true);
      if (r.Chance(20)) t.SetHinweis("Mit Untertiteln für Hörgeschädigte.");
      break;
    case TKind::Kids:
      t.SetTitel("Die Abenteuer von " + std::string(r.Pick(kFirstNames)));
      t.SetKategorie("Kinder");
      t.SetChar("Zeichentrick");
      t.SetFolge(std::to_string(1 + r.Below(52)));
      t.SetArchivText(Description(r));
      break;
    case TKind::Music:
      t.SetTitel("Konzert: " + PersonName(r) + " spielt Schubert");
      t.SetKategorie("Musik");
      t.SetChar("Klassik");
      t.SetInterpret(PersonName(r));
      t.SetLive(r.Chance(30));
      t.SetStereo(true);
      t.SetDolby(true);
      break;
    case TKind::Show:
      t.SetTitel(r.Chance(50) ? "Kochen & Genießen" : ShowTitleAt(minute));
      t.SetKategorie("Show");
      t.SetChar("Unterhaltung");
      t.SetMod(PersonName(r));
      t.SetLive(r.Chance(20));
      t.SetUt2("Anschließend: Wetter");
      if (r.Chance(30)) AddActors(t, r, 1 + r.Below(2));
      break;
  }
  // Only films and documentaries can get a picture, with a 60% chance and a number from 1 to
  // pictureCount. A pictureCount of 0 skips the draw.
  if ((kind == TKind::Film || kind == TKind::Doku) && pictureCount > 0 && r.Chance(60))
    t.SetBild(PictureName(1 + r.Below(pictureCount)));
}

// A small 24-bit bitmap with a pattern of its own.
std::string Picture(uint64_t seed) {
  constexpr int w = 96, h = 72;
  // Rows are padded to a multiple of 4 bytes. For 96 pixels of 3 bytes each that is already 288,
  // so size = 54 + 288 * 72 = 20790.
  constexpr int row = (w * 3 + 3) / 4 * 4;
  constexpr int size = 54 + row * h;
  std::string b(size, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  // Writes the header fields at their BMP offsets: file size, pixel data offset, 40-byte info
  // header, width and height. The height is positive, so rows are stored bottom-up.
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // Writes planes (1) and bits per pixel (24) as two 16-bit fields in one 32-bit write.
  put32(26, 1 | (24 << 16));
  put32(34, row * h);
  TRandom r(seed);
  // Three base values come from the picture's seed. The first two bytes of each pixel add
  // horizontal and vertical gradients, and the third alternates between c3 and 255 - c3 in 12 by
  // 12 pixel squares.
  const int c1 = r.Below(256), c2 = r.Below(256), c3 = r.Below(256);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(54 + y * row + x * 3);
      b[at] = static_cast<char>((c1 + x * 2) & 0xFF);
      b[at + 1] = static_cast<char>((c2 + y * 3) & 0xFF);
      b[at + 2] = static_cast<char>(((x / 12 + y / 12) % 2 ? c3 : 255 - c3) & 0xFF);
    }
  return b;
}

void GenerateDay(TListing& listing, const TListingChannel& channel, int channelIndex, int category, TDateTime day,
                 uint64_t seed, int pictureCount) {
  // Depends only on the run seed, the channel id and the day, so a channel-day comes out the same
  // whatever else is generated.
  TRandom r(Mix(Mix(seed, HashText(channel.id)), static_cast<uint64_t>(DayNumber(day))));
  TTeleCastingList& list = listing.Day(channel.id, day);
  // `category` must be 1..8; every kChannels entry and the fallback category 3 are in that range.
  const auto& kinds = kKindsOfCategory[static_cast<size_t>(category - 1)];
  // Minutes from 00:00 of `day`; the TV day runs 06:00 to 06:00.
  constexpr int kStart = 6 * 60, kMidnight = 24 * 60, kLastStart = 29 * 60 + 30, kEnd = 30 * 60;
  int minute = kStart;
  int n = 0;
  bool tipDone = false;
  // No telecast starts at or after 05:30 the next morning. The one running at that time ends no
  // later than 06:00, because of the clip below.
  while (minute < kLastStart) {
    TKind kind = kinds[static_cast<size_t>(r.Below(4))];
    // Applies only when a telecast starts exactly at 20:00; the duration is drawn after the
    // override.
    if (minute == 20 * 60 && category <= 2) kind = TKind::News;
    int duration = Duration(kind, r);
    auto t = std::make_unique<TTeleCasting>();
    // A 95-minute film starting at 23:10 (minute 1390) is cut to 50 minutes. A show starting at
    // 23:55 would get 5 minutes, so it becomes news here and is titled "Wetter" below.
    if (minute < kMidnight && minute + duration > kMidnight) {
      // The telecast before midnight ends on it, so one starts at exactly 00:00.
      duration = kMidnight - minute;
      if (duration < 10) kind = TKind::News;
    }
    // Clips the last telecast to end at 06:00: a 60-minute start at 05:20 (minute 1760) becomes 40
    // minutes.
    duration = std::min(duration, kEnd - minute);
    FillKind(*t, kind, r, pictureCount, minute);
    // FillKind has already made all its draws for this telecast, so replacing its texts keeps the
    // random sequence unchanged.
    if (duration < 10 && minute + duration == kMidnight) {
      t->SetTitel("Wetter");
      t->SetUt("");
      t->Actors().Clear();
    }
    // The first two telecasts of the first channel get fixed titles whatever their kind.
    if (channelIndex == 0 && n == 0) t->SetTitel("Frühstück & Co. – Guten Morgen");
    if (channelIndex == 0 && n == 1) t->SetTitel("Quiz <Spezial>: Wer weiß mehr?");
    ++n;
    char aid[32];
    // The channel number, the day number modulo 100000 padded to five digits, and the running
    // count padded to three: channel index 0, day 45123, n 1 give "145123001".
    std::snprintf(aid, sizeof aid, "%d%05d%03d", channelIndex + 1, DayNumber(day) % 100000, n);
    t->SetAid(aid);
    t->SetSender(channel.id);
    t->SetSenderName(channel.name);
    t->SetDatum(DateOf(day));
    // Times are the date plus a fraction of a day, so minutes past 1440 land on the next date:
    // minute 1500 is day + 1500/1440, which is 01:00 the next day.
    t->SetZeit(DateOf(day) + minute / 1440.0);
    t->SetEndZeit(DateOf(day) + (minute + duration) / 1440.0);
    t->SetDauerMin(duration);
    if (kind == TKind::Film || kind == TKind::Series) t->SetVps(FormatTime(t->Zeit()));
    // At most one tip per channel and day: the first film starting at 20:00 or later.
    const bool tip = !tipDone && kind == TKind::Film && minute >= 20 * 60;
    t->SetTipp(tip ? "1" : "0");
    tipDone = tipDone || tip;
    list.Add(std::move(t));
    minute += duration;
  }
}

}  // namespace

TDateTime GeneratorGapDay(const TGeneratorOptions& options) {
  // The day after options.today, or after the current date when today is 0. GenerateListing gives
  // the last channel no programme on that day.
  return DateOf(options.today == 0 ? Today() : options.today) + 1;
}

TListing GenerateListing(const TGeneratorOptions& options) {
  TListing listing;
  const TDateTime today = DateOf(options.today == 0 ? Today() : options.today);
  for (size_t i = 0; i < kCategoryNames.size(); ++i)
    listing.categories.push_back({static_cast<int32_t>(i + 1), std::string(kCategoryNames[i]),
                                  static_cast<int32_t>(i + 1)});
  // Clamped again, so callers other than the command line also get 1..400 channels.
  const int channelCount = std::clamp(options.channels, 1, 400);
  constexpr int kPictures = 24;
  for (int i = 0; i < channelCount; ++i) {
    TListingChannel ch;
    // The first 40 channels come from kChannels. Later ones are numbered: index 40 becomes
    // "KANAL41", "Kanal 41", with category 3.
    if (i < static_cast<int>(kChannels.size())) {
      ch.id = kChannels[static_cast<size_t>(i)].id;
      ch.name = kChannels[static_cast<size_t>(i)].name;
      ch.categories.push_back(kChannels[static_cast<size_t>(i)].category);
    } else {
      ch.id = Format("KANAL%d", {i + 1});
      ch.name = Format("Kanal %d", {i + 1});
      ch.categories.push_back(3);
    }
    ch.index = i + 1;
    // The second channel also belongs to category 6, but GenerateDay uses only the first category
    // to choose kinds.
    if (i == 1) ch.categories.push_back(6);
    listing.channels.push_back(ch);
  }
  // The window is inclusive, and negative values count as 0: days-before 1 and days-after 13 give
  // 15 days, from yesterday to 13 days ahead.
  for (int d = -std::max(0, options.daysBefore); d <= std::max(0, options.daysAfter); ++d) {
    const TDateTime day = today + d;
    for (int i = 0; i < channelCount; ++i) {
      const TListingChannel& ch = listing.channels[static_cast<size_t>(i)];
      // Only the last channel is skipped on the gap day, and only when there is more than one
      // channel, so a single channel has no gap.
      if (i == channelCount - 1 && channelCount > 1 && day == GeneratorGapDay(options)) continue;
      GenerateDay(listing, ch, i, ch.categories.front(), day, options.seed, kPictures);
    }
  }
  // Pictures bild001.bmp to bild024.bmp are each seeded by Mix(seed, p), independently of channels
  // and days. kPictures is also the count GenerateDay passes to FillKind, so every picture
  // reference has a stored picture.
  for (int p = 1; p <= kPictures; ++p)
    listing.pictures[PictureName(p)] = Picture(Mix(options.seed, static_cast<uint64_t>(p)));
  return listing;
}

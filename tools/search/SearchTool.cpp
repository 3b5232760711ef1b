/*
 * Command-line search over the stored programme data of a guide folder. RunSearchTool first scans
 * the arguments into a map of valued options plus at most one search text and checks how the
 * options may combine. It then reads the folder's settings file and service configuration to get
 * the data folder, file extension, pass phrase and, if it can be loaded, the channel order. Next
 * it builds the search parameters, starting from a saved macro when one is named and overlaying
 * the options. Finally it runs the search to the end and prints one tab-separated line per hit,
 * returning 0 with hits, 1 without and 2 after any exception.
 */
#include "search/SearchTool.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "guidedata/TVGuideChannelData.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "search/TVGuideSearchEngine.h"
#include "search/TVGuideSearchMacros.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// Thrown for bad arguments and unreadable inputs; the single handler in RunSearchTool treats it
// like any other std::exception, printing what() and returning 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Printed for --help or -h, which returns 0 at once, but only if no earlier argument has already
// thrown during the scan.
const char* const kHelp =
    "Aufruf: quovix-search --program ORDNER [TEXT] [Optionen]\n"
    "Durchsucht die gespeicherten Programmdaten eines Quovix-Programmordners und gibt je Treffer eine Zeile aus:\n"
    "Datum (TT.MM.JJJJ), Uhrzeit (HH:MM), Sender-Kennung und Titel, durch Tabulatoren getrennt.\n"
    "\n"
    "  --program ORDNER          der Programmordner (Quovix.ini, Quovix.dat, tvdata/)\n"
    "  TEXT                      Suchbegriff mit Platzhaltern * ? [...] (leer: alle Sendungen)\n"
    "  --in LISTE                suchen in title,description,persons,genre (Vorgabe: title)\n"
    "  --channels ID,ID          nur diese Sender\n"
    "  --categories NAME;NAME    nur diese Kategorien\n"
    "  --blocks LISTE            Tageszeiten morning,afternoon,evening,night\n"
    "  --from HH:MM [--to HH:MM] Uhrzeit: genau um (nur --from) oder von/bis\n"
    "  --days LISTE              today,tomorrow,aftertomorrow,weekdays,weekend (Vorgabe: today)\n"
    "  --weeks LISTE             this,next,thismonth,nextmonth\n"
    "  --date-from TT.MM.JJJJ [--date-to TT.MM.JJJJ]  Zeitraum\n"
    "  --macro NAME              ein gespeichertes Suchmakro als Grundlage\n"
    "  --help                    diese Hilfe\n"
    "\n"
    "Rückgabewert: 0 Treffer gefunden, 1 keine Treffer, 2 Fehler.\n";

// Each comma-separated part is trimmed and lowercased before lookup, so "--in Title, Persons"
// gives {stTitle, stPersons}; the first unknown part throws, quoting its trimmed form.
TSmallSet Members(const std::string& option, const std::string& value, const std::map<std::string, int>& names) {
  TSmallSet set;
  for (const std::string& part : SplitString(value, ',')) {
    const auto it = names.find(AsciiLowerCase(Trim(part)));
    if (it == names.end()) throw EUsage("Unbekannter Wert \"" + Trim(part) + "\" für " + option + ".");
    set.Include(it->second);
  }
  return set;
}

// Turns an empty result from ParseTime into a usage error naming the option.
TDateTime TimeArg(const std::string& option, const std::string& value) {
  const auto t = ParseTime(value);
  if (!t) throw EUsage("Ungültige Uhrzeit \"" + value + "\" für " + option + " (erwartet HH:MM).");
  return *t;
}

TDateTime DateArg(const std::string& option, const std::string& value) {
  const auto d = ParseDate(value);
  if (!d) throw EUsage("Ungültiges Datum \"" + value + "\" für " + option + " (erwartet TT.MM.JJJJ).");
  return *d;
}

}  // namespace

int RunSearchTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    // Each valued option may appear once and keeps its single value; text is the only positional
    // argument.
    std::map<std::string, std::string> opts;
    std::string text;
    bool haveText = false;
    // Options that consume the following argument verbatim, even if it starts with "--": "--in
    // --help" makes "--help" the value of --in.
    static const char* const kValued[] = {"--program", "--in", "--channels", "--categories", "--blocks", "--from",
                                          "--to", "--days", "--weeks", "--date-from", "--date-to", "--macro"};
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        out << kHelp;
        return 0;
      }
      bool known = false;
      for (const char* v : kValued)
        if (a == v) known = true;
      if (known) {
        if (i + 1 >= args.size()) throw EUsage("Die Option " + a + " braucht einen Wert.");
        if (opts.count(a)) throw EUsage("Die Option " + a + " ist doppelt angegeben.");
        opts[a] = args[++i];
      } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
        throw EUsage("Unbekannte Option \"" + a + "\". Aufruf mit --help zeigt alle Optionen.");
      } else {
        if (haveText) throw EUsage("Es ist nur ein Suchbegriff möglich (\"" + text + "\", \"" + a + "\").");
        text = a;
        haveText = true;
      }
    }
    // The combination checks run after the whole scan, so the order of options on the command line
    // does not matter.
    if (!opts.count("--program")) throw EUsage("Der Programmordner fehlt (--program ORDNER).");
    if (opts.count("--blocks") && opts.count("--from"))
      throw EUsage("--blocks und --from schließen sich aus.");
    if (opts.count("--to") && !opts.count("--from")) throw EUsage("--to geht nur zusammen mit --from.");
    if (opts.count("--date-to") && !opts.count("--date-from"))
      throw EUsage("--date-to geht nur zusammen mit --date-from.");
    // Counts how many of the three date selectors are present; each sets its own Dates.Mode, so
    // more than one is rejected.
    if ((opts.count("--days") > 0) + (opts.count("--weeks") > 0) + (opts.count("--date-from") > 0) > 1)
      throw EUsage("--days, --weeks und --date-from schließen sich aus.");

    std::string folder = opts["--program"];
    if (!DirectoryExists(folder)) throw EUsage("Der Programmordner \"" + folder + "\" kann nicht gelesen werden.");
    // The trailing slash lets the file names below be appended directly.
    if (folder.back() != '/') folder += '/';
    // The guide's own view of its folder: its settings and its service configuration.
    SetProgramFilePath(folder + "Quovix");
    // The data folder, file extension, channel list and macro file all come from the TVGuide
    // section of these settings.
    TIniFileMediaManager& ini = CreateIniFileMediaManager(folder + "Quovix.ini");
    std::unique_ptr<TOrvanoDat> dat;
    // Any failure while loading the service configuration becomes a usage error carrying the
    // underlying message.
    try {
      LoadServiceConfiguration(dat, folder + "Quovix.dat");
    } catch (const std::exception& e) {
      throw EUsage(std::string("Die Dienstkonfiguration kann nicht gelesen werden: ") + e.what());
    }
    TSearchDataSource source;
    source.DataFolder = ini.TVGuide().Directory();
    source.FileExtension = ini.TVGuide().FileExtension();
    // The pass phrase from the service configuration is trimmed before it is used.
    source.PassPhrase = Trim(dat->TVGuide().PassPhrase);
    if (!DirectoryExists(source.DataFolder))
      throw EUsage("Der Datenordner \"" + source.DataFolder + "\" kann nicht gelesen werden.");
    // The channels in the order of the user's channel list, when there is one.
    const std::string channelFile = ini.TVGuide().ChannelDataFileName();
    // Without a channel list file, ChannelIDs stays empty; a failed load also clears any partly
    // filled list.
    if (FileExists(channelFile)) {
      try {
        TTVGuideChannelData data;
        TTVGuideChannelDataFastLoader().LoadFromFile(channelFile, ini.TVGuide().ChannelDataPacked(),
                                                     TIniFileSectionTVGuide::ChannelListPassPhrase(), data);
        data.ChannelNames(source.ChannelIDs, true);
      } catch (const std::exception&) {
        source.ChannelIDs.clear();  // then the files of each day
      }
    }

    TTVGuideSearchParams params;
    // The macro is assigned first, so the options applied after it override its fields;
    // LoadMacroFile reports failure as a non-empty message.
    if (opts.count("--macro")) {
      TTVGuideLstSearchParams macros;
      const std::string message =
          LoadMacroFile(ini.TVGuide().SearchMacrosFilename(), ini.TVGuide().SearchMacrosPacked(), macros);
      if (!message.empty()) throw EUsage(message);
      const int index = macros.IndexOfName(opts["--macro"]);
      if (index < 0) throw EUsage("Das Suchmakro \"" + opts["--macro"] + "\" gibt es nicht.");
      params.Assign(*macros.Items(index), true);
    }
    // Without a search text the keywords stay as the macro left them, or empty, which the help
    // describes as all programmes; either way they are switched on.
    if (haveText) params.Keywords.SetFromText(text);
    params.Keywords.SetActive(true);
    if (opts.count("--in"))
      params.SearchTypes =
          Members("--in", opts["--in"], {{"title", stTitle}, {"description", stDescription}, {"persons", stPersons},
                                         {"genre", stGenre}});
    // Channels are given with commas but stored from a semicolon list, so the commas are
    // converted; categories are already semicolon-separated.
    if (opts.count("--channels")) params.Channels.SetFromText(ReplaceAll(opts["--channels"], ",", ";"));
    if (opts.count("--categories")) params.Categories.SetFromText(opts["--categories"]);
    if (opts.count("--blocks")) {
      // Mode 1 selects time-of-day blocks and mode 2 a clock time; the earlier check keeps both
      // from being set.
      params.Times.Mode = 1;
      params.Times.Blocks = Members("--blocks", opts["--blocks"],
                                    {{"morning", tbMorning}, {"afternoon", tbAfternoon}, {"evening", tbEvening},
                                     {"night", tbNight}});
    }
    if (opts.count("--from")) {
      params.Times.Mode = 2;
      // With only bdFrom the search matches the exact time; --to adds bdTo and turns it into a
      // range.
      params.Times.Bounds = {bdFrom};
      params.Times.TimeFrom = TimeArg("--from", opts["--from"]);
      if (opts.count("--to")) {
        params.Times.Bounds.Include(bdTo);
        params.Times.TimeTo = TimeArg("--to", opts["--to"]);
      }
    }
    if (opts.count("--days")) {
      // Days mode 0, weeks mode 1 and date range mode 2 are mutually exclusive by the earlier
      // check.
      params.Dates.Mode = 0;
      params.Dates.Days = Members("--days", opts["--days"],
                                  {{"today", sdToday}, {"tomorrow", sdTomorrow}, {"aftertomorrow", sdDayAfterTomorrow},
                                   {"weekdays", sdWeekdays}, {"weekend", sdWeekend}});
    }
    if (opts.count("--weeks")) {
      params.Dates.Mode = 1;
      params.Dates.Weeks = Members("--weeks", opts["--weeks"],
                                   {{"this", swThisWeek}, {"next", swNextWeek}, {"thismonth", swThisMonth},
                                    {"nextmonth", swNextMonth}});
    }
    if (opts.count("--date-from")) {
      params.Dates.Mode = 2;
      params.Dates.Bounds = {bdFrom, bdTo};
      params.Dates.DayFrom = DateArg("--date-from", opts["--date-from"]);
      // Without --date-to both bounds are the same day, so only that day is searched.
      params.Dates.DayTo = opts.count("--date-to") ? DateArg("--date-to", opts["--date-to"]) : params.Dates.DayFrom;
      params.Dates.ExactYears = true;
    }

    std::string error;
    // Today() is the reference for relative choices such as today, tomorrow or this week; a
    // non-empty error means the search failed.
    const std::vector<TSearchHit> hits = RunSearchToEnd(params, source, Today(), error);
    if (!error.empty()) throw EUsage(error);
    // The output is built in full and written once, and tabs and newlines in titles become spaces,
    // so each hit stays one line of date, time, channel and title.
    std::string lines;
    for (const TSearchHit& h : hits) {
      lines += FormatDate(h.Telecast->Zeit());
      lines += '\t';
      lines += FormatTime(h.Telecast->Zeit());
      lines += '\t';
      lines += h.ChannelID;
      lines += '\t';
      lines += ReplaceAll(ReplaceAll(h.Telecast->Titel(), "\t", " "), "\n", " ");
      lines += '\n';
    }
    out << lines;
    out.flush();
    // Exit code 1 tells the caller that the search ran but found nothing.
    return hits.empty() ? 1 : 0;
  } catch (const std::exception& e) {
    err << "quovix-search: " << e.what() << "\n";
    return 2;
  }
}

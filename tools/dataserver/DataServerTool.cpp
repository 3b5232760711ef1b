/*
 * Runs the quovix-dataserver command line. The first argument picks a command, Parse turns the
 * rest into a TArgs checked against that command's option list, and one handler per command reads
 * its options, calls the generator, data-folder, XMLTV, service-config or server code, and prints
 * one summary line to `out`. Usage errors travel as EUsage and other failures as other exceptions.
 * Both are caught only in RunDataServerTool, which maps them to exit codes 2 and 1. Handlers share
 * no state beyond the TArgs they are given.
 */
#include "dataserver/DataServerTool.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/DataServer.h"
#include "dataserver/Generator.h"
#include "dataserver/NotifyServices.h"
#include "dataserver/ProgramChannels.h"
#include "dataserver/ServiceConfigWriter.h"
#include "dataserver/Xmltv.h"

namespace {

// Marks a bad command line, as opposed to a failed operation. RunDataServerTool answers it with
// the usage text and exit code 2, so it stays a type of its own and is caught before
// std::exception.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Printed for help and after every usage error. An option listed here is accepted only if it also
// appears in the list that RunDataServerTool passes to Parse for that command.
constexpr const char* kUsage =
    "Aufruf:\n"
    "  quovix-dataserver generate --out DIR [--channels N] [--days-before N] [--days-after N]\n"
    "                             [--seed S] [--today TT.MM.JJJJ] [--passphrase TEXT]\n"
    "  quovix-dataserver serve --root DIR [--port P] [--fault 'MUSTER AKTION[,AKTION]']...\n"
    "                          [--fault-file DATEI] [--access-log DATEI|-] [--threads N]\n"
    "                          [--sms-key TEXT] [--sms-registered NUMMER]... [--sms-limit N]\n"
    "                          [--sms-unreachable] [--mail-user NAME --mail-password TEXT]\n"
    "  quovix-dataserver service-config --program PFAD --base-url URL [--passphrase TEXT]\n"
    "                                   [--config-passphrase TEXT] [--mail-server HOST]\n"
    "                                   [--recommendation an|aus] [--sms-key TEXT]\n"
    "  quovix-dataserver program-channels --data DIR --program PFAD\n"
    "                                     [--all | --channels ID,ID,... | --count N]\n"
    "  quovix-dataserver import-xmltv DATEI --out DIR [--passphrase TEXT]\n"
    "  quovix-dataserver export-xmltv DIR --out DATEI [--passphrase TEXT]\n"
    "Aktionen: status=CODE delay=MS cut=BYTES damage[=OFFSET] times=N\n"
    "Die Passphrase kommt sonst aus QUOVIX_DATASERVER_PASSPHRASE oder ist die Vorgabe.\n";

// Options of one command: "--name value" pairs (repeatable ones collect) and
// positional arguments.
struct TArgs {
  // Arguments not starting with "--", in the order given; Parse checks how many there are.
  std::vector<std::string> positional;
  // Repeated options such as --fault keep every value, and emplace adds each new value after the
  // existing equal keys, so equal_range yields them in command-line order.
  std::multimap<std::string, std::string> options;

  // With several values for one name, find may return any one of them, so Get suits single-valued
  // options and All suits repeatable ones.
  std::optional<std::string> Get(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  // For options a command cannot do without; a missing one becomes a usage error that names it.
  std::string Need(const std::string& name) const {
    auto v = Get(name);
    if (!v) throw EUsage("--" + name + " fehlt");
    return *v;
  }
  std::vector<std::string> All(const std::string& name) const {
    std::vector<std::string> out;
    for (auto [it, end] = options.equal_range(name); it != end; ++it) out.push_back(it->second);
    return out;
  }
  // Returns `def` when the option is absent. Otherwise the value must parse and lie in [min, max],
  // and a value starting with '$' is refused as well; for example, --port 70000 fails with "0 bis
  // 65535" in the message.
  int Int(const std::string& name, int def, int min, int max) const {
    const auto v = Get(name);
    if (!v) return def;
    const auto n = TryStrToInt(*v);
    if (!n || *n < min || *n > max || v->front() == '$')
      throw EUsage("--" + name + ": Zahl von " + std::to_string(min) + " bis " + std::to_string(max) + " erwartet: " + *v);
    return *n;
  }
};

// `flags` take no value; a given flag reads as "1".
TArgs Parse(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& known,
            size_t positional, const std::vector<std::string>& flags = {}) {
  TArgs out;
  // Scans from `from`, which is 1, past the command word. Flag names are checked before the known
  // list, so a flag never consumes the next argument; any other "--name" takes the next argument
  // as its value, even when that argument starts with "--".
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.starts_with("--")) {
      const std::string name = a.substr(2);
      if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
        out.options.emplace(name, "1");
        continue;
      }
      if (std::find(known.begin(), known.end(), name) == known.end()) throw EUsage("unbekannte Option " + a);
      if (i + 1 >= args.size()) throw EUsage(a + " braucht einen Wert");
      out.options.emplace(name, args[++i]);
    } else {
      out.positional.push_back(a);
    }
  }
  // Callers pass only 0 or 1. With 1, a missing path and a second path give the same message; with
  // 0, the first stray argument is named.
  if (out.positional.size() != positional)
    throw EUsage(positional ? "genau ein Pfad erwartet" : "unerwartetes Argument " + out.positional.front());
  return out;
}

// Precedence is --passphrase, then a non-empty QUOVIX_DATASERVER_PASSPHRASE, then
// kDefaultChannelPassPhrase; an empty environment value counts as unset.
std::string PassPhrase(const TArgs& a) {
  if (auto v = a.Get("passphrase")) return *v;
  if (const char* env = std::getenv("QUOVIX_DATASERVER_PASSPHRASE"); env && *env) return env;
  return std::string(kDefaultChannelPassPhrase);
}

int Generate(const TArgs& a, std::ostream& out) {
  TGeneratorOptions g;
  // These ranges are the command-line limits; GenerateListing clamps the channel count to 1..400
  // again.
  g.channels = a.Int("channels", 40, 1, 400);
  g.daysBefore = a.Int("days-before", 1, 0, 60);
  g.daysAfter = a.Int("days-after", 13, 0, 60);
  if (const auto seed = a.Get("seed")) {
    // The seed is read as a signed 64-bit number and cast to unsigned, so -1 becomes the largest
    // seed. Without --seed, g.seed keeps its default.
    const auto v = TryStrToInt64(*seed);
    if (!v || seed->front() == '$') throw EUsage("--seed: ganze Zahl erwartet: " + *seed);
    g.seed = static_cast<uint64_t>(*v);
  }
  if (const auto today = a.Get("today")) {
    // Without --today, g.today keeps its default; GenerateListing and GeneratorGapDay treat a
    // value of 0 as the current date.
    const auto d = ParseDate(*today);
    if (!d) throw EUsage("--today: Datum TT.MM.JJJJ erwartet: " + *today);
    g.today = *d;
  }
  const std::string dir = a.Need("out");
  // The whole listing is built in memory before anything is written to `dir`.
  const TListing listing = GenerateListing(g);
  WriteDataFolder(listing, dir, {.passPhrase = PassPhrase(a)});
  out << "Erzeugt: " << listing.channels.size() << " Sender, " << listing.ChannelDays().size() << " Sendertage, "
      << listing.TelecastCount() << " Sendungen, " << listing.pictures.size() << " Bilder in " << dir << "\n";
  return 0;
}

int Serve(const TArgs& a, std::ostream& out) {
  TDataServerOptions o;
  o.root = a.Need("root");
  o.port = a.Int("port", 0, 0, 65535);
  o.threads = a.Int("threads", 16, 2, 256);
  // Rules from --fault come first, then the rules of each --fault-file in argument order; the
  // server gets them as one list in that order.
  for (const std::string& rule : a.All("fault")) o.faults.push_back(ParseFaultRule(rule, "--fault"));
  for (const std::string& file : a.All("fault-file")) {
    auto rules = ReadFaultFile(file);
    o.faults.insert(o.faults.end(), rules.begin(), rules.end());
  }
  TNotifyServiceOptions services;
  services.smsKey = a.Get("sms-key").value_or(std::string(kDemoSmsKey));
  // Numbers are trimmed before they enter the set, so entries that differ only in surrounding
  // spaces collapse into one.
  for (const std::string& n : a.All("sms-registered")) services.smsRegistered.insert(Trim(n));
  services.smsDailyLimit = a.Int("sms-limit", 0, 0, 100000);
  // A flag, which Parse stores as "1"; only its presence matters.
  services.smsUnreachable = a.Get("sms-unreachable").has_value();
  services.mailUser = a.Get("mail-user").value_or("");
  services.mailPassword = a.Get("mail-password").value_or("");
  // Giving exactly one of the two is a usage error; both or neither pass.
  if (services.mailUser.empty() != services.mailPassword.empty())
    throw EUsage("--mail-user und --mail-password nur zusammen");
  // `notify` and `logFile` are declared before `server`, so they are destroyed after it; `o` holds
  // only pointers to them.
  TNotifyServices notify(std::move(services));
  o.services = &notify;
  std::ofstream logFile;
  // The default "-" logs to `out`, an empty value leaves accessLog unset, and any other value
  // names a file opened for appending.
  const std::string log = a.Get("access-log").value_or("-");
  if (log == "-") {
    o.accessLog = &out;
  } else if (!log.empty()) {
    logFile.open(log, std::ios::app);
    if (!logFile) throw EDataServerError(log + ": Protokolldatei kann nicht geöffnet werden");
    o.accessLog = &logFile;
  }
  // Signals are taken by one thread of ours; the server's threads never see them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  // New threads inherit the blocking mask, so this call has to come before TDataServer starts any
  // threads.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  TDataServer server(o);
  // The printed port is Bind's result, not the --port value.
  const int port = server.Bind();
  out << "Lausche auf http://127.0.0.1:" << port << "/" << std::endl;
  // Waits for the first of SIGINT, SIGTERM or SIGUSR1 and then stops the server. `set` and
  // `server` are captured by reference; they outlive the thread because it is joined below.
  std::thread signals([&] {
    int sig = 0;
    sigwait(&set, &sig);
    server.Stop();
  });
  server.Run();
  // If Run returned without a signal, this thread is still waiting in sigwait. SIGUSR1 is blocked
  // and in its set, so sending it wakes the thread and lets join return; the thread then calls
  // Stop after Run has finished.
  pthread_kill(signals.native_handle(), SIGUSR1);
  signals.join();
  out << "Beendet nach " << server.RequestCount() << " Anfragen" << std::endl;
  return 0;
}

int ServiceConfig(const TArgs& a, std::ostream& out) {
  TServiceConfigOptions o;
  o.baseUrl = a.Need("base-url");
  o.passPhrase = PassPhrase(a);
  o.configPassPhrase = a.Get("config-passphrase").value_or("");
  o.mailServer = a.Get("mail-server").value_or("");
  o.smsKey = a.Get("sms-key").value_or(std::string(kDemoSmsKey));
  if (const auto r = a.Get("recommendation")) {
    // Only "an" or "aus" are accepted; without the option, o.recommendation keeps its default.
    if (*r != "an" && *r != "aus") throw EUsage("--recommendation: an oder aus erwartet: " + *r);
    o.recommendation = *r == "an";
  }
  const std::string program = a.Need("program");
  // The config file name is derived from --program by ServiceConfigFileOf, and the same path is
  // printed below.
  const std::string file = ServiceConfigFileOf(program);
  WriteServiceConfig(file, o);
  WriteProgramPages(program);
  out << "Dienstkonfiguration geschrieben: " << file << "\n";
  return 0;
}

int ProgramChannels(const TArgs& a, std::ostream& out) {
  TProgramChannelsOptions o;
  // Counts the selection options given. --all and giving none both leave o.choice at its default,
  // which WriteProgramChannels interprets.
  const int choices = (a.Get("all") ? 1 : 0) + (a.Get("channels") ? 1 : 0) + (a.Get("count") ? 1 : 0);
  if (choices > 1) throw EUsage("nur eine von --all, --channels, --count");
  if (const auto list = a.Get("channels")) {
    o.choice = TProgramChannelsOptions::TChoice::Listed;
    // Empty items are skipped, so "A,,B" selects A and B, while a list made only of commas is an
    // error.
    for (const std::string& id : SplitString(*list, ',')) {
      const std::string t = Trim(id);
      if (!t.empty()) o.ids.push_back(t);
    }
    if (o.ids.empty()) throw EUsage("--channels: keine Sender angegeben");
  } else if (a.Get("count")) {
    o.choice = TProgramChannelsOptions::TChoice::First;
    // The option is known to be present here, so the default 0 is never returned and the smallest
    // count is 1.
    o.count = a.Int("count", 0, 1, 100000);
  }
  const auto r = WriteProgramChannels(a.Need("data"), a.Need("program"), o);
  out << "Senderauswahl geschrieben: " << r.file << " (" << r.active << " von " << r.channels << " Sendern aktiv)\n";
  return 0;
}

int ImportXmltv(const TArgs& a, std::ostream& out) {
  // Parse guaranteed exactly one positional argument, so front() is the XMLTV file.
  const TListing listing = ImportXmltvFile(a.positional.front());
  const std::string dir = a.Need("out");
  WriteDataFolder(listing, dir, {.passPhrase = PassPhrase(a)});
  out << "Importiert: " << listing.channels.size() << " Sender, " << listing.TelecastCount() << " Sendungen in "
      << dir << "\n";
  return 0;
}

int ExportXmltv(const TArgs& a, std::ostream& out) {
  const std::string dir = a.positional.front();
  const TListing listing = ReadDataFolder(dir, PassPhrase(a));
  const std::string file = a.Need("out");
  // The export gets an absolute, normalized path to the data folder's picture folder, so "./data"
  // and "data" produce the same text.
  const std::string pictures = std::filesystem::absolute(std::filesystem::path(dir) / kPicturesFolder).lexically_normal();
  try {
    // Written atomically, without keeping the old file, with mode 0644, and with missing folders
    // created. A file error is rethrown with the target name in front, so RunDataServerTool
    // reports it with exit code 1.
    WriteFileAtomic(file, ExportXmltv(listing, pictures), {.keepOld = false, .mode = 0644, .createFolders = true});
  } catch (const EFileError& e) {
    throw EDataServerError(file + ": " + e.what());
  }
  out << "Exportiert: " << listing.channels.size() << " Sender, " << listing.TelecastCount() << " Sendungen nach "
      << file << "\n";
  return 0;
}

}  // namespace

int RunDataServerTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // An empty argument list leads to the "kein Befehl angegeben" usage error.
  const std::string command = args.empty() ? std::string() : args.front();
  try {
    // Each command gets its own list of valued options and flags, and any other name is a usage
    // error. Only import-xmltv and export-xmltv take a positional path.
    if (command == "generate")
      return Generate(Parse(args, 1, {"out", "channels", "days-before", "days-after", "seed", "today", "passphrase"}, 0), out);
    if (command == "serve")
      return Serve(Parse(args, 1,
                         {"root", "port", "fault", "fault-file", "access-log", "threads", "sms-key", "sms-registered",
                          "sms-limit", "mail-user", "mail-password"},
                         0, {"sms-unreachable"}),
                   out);
    if (command == "service-config")
      return ServiceConfig(Parse(args, 1, {"program", "base-url", "passphrase", "config-passphrase", "mail-server",
                                           "recommendation", "sms-key"},
                                 0),
                           out);
    if (command == "program-channels")
      return ProgramChannels(Parse(args, 1, {"data", "program", "channels", "count"}, 0, {"all"}), out);
    if (command == "import-xmltv") return ImportXmltv(Parse(args, 1, {"out", "passphrase"}, 1), out);
    if (command == "export-xmltv") return ExportXmltv(Parse(args, 1, {"out", "passphrase"}, 1), out);
    // Help goes to `out` with exit code 0, whereas the usage text after an error goes to `err`.
    if (command == "--help" || command == "-h" || command == "help") {
      out << kUsage;
      return 0;
    }
    throw EUsage(command.empty() ? "kein Befehl angegeben" : "unbekannter Befehl " + command);
  } catch (const EUsage& e) {
    err << "quovix-dataserver: " << e.what() << "\n" << kUsage << std::flush;
    return 2;
  } catch (const std::exception& e) {
    err << "quovix-dataserver: " << e.what() << std::endl;
    return 1;
  }
}

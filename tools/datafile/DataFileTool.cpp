/*
 * Implements a command-line tool that turns a file into protected form and back, and lists or
 * extracts the named parts of a container file. RunDataFileTool hands the arguments to Run. Run
 * parses the options once, checks the positional count and the pass phrase for the chosen command,
 * reads the whole input, transforms it in memory through the crypt library and writes the result
 * with WriteFileAtomic. Failures travel as exceptions. EUsage becomes exit code 2 with the usage
 * text; any other std::exception becomes exit code 1 with a single message line.
 */
#include "datafile/DataFileTool.h"

#include <cstddef>
#include <optional>
#include <stdexcept>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptUtils.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  quovix-datafile pack --passphrase TEXT [--level 0|1|2] IN OUT\n"
    "      compress, then encrypt with digest (level 0 fastest, 1 best, 2 default)\n"
    "  quovix-datafile unpack --passphrase TEXT IN OUT     decrypt, check the digest, decompress\n"
    "  quovix-datafile encrypt --passphrase TEXT IN OUT    encrypt with digest, no compression\n"
    "  quovix-datafile decrypt --passphrase TEXT IN OUT    decrypt and check the digest\n"
    "  quovix-datafile container-list FILE                 names and packed sizes of the parts\n"
    "  quovix-datafile container-extract FILE NAME OUT     all parts of that name, unpacked\n"
    "--passphrase-file FILE (its first line) may stand for --passphrase TEXT and keeps\n"
    "the pass phrase out of the process list.\n";

// Keeps wrong invocations apart from run-time failures, so that only these get the usage text and
// exit code 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptions {
  // An empty optional means neither pass-phrase option was seen. An empty string still counts as a
  // given pass phrase.
  std::optional<std::string> passPhrase;
  int level = 2;
  // Tracked apart from level because 2 is also the default, so Run can refuse an explicit --level
  // for commands other than pack.
  bool levelGiven = false;
  std::vector<std::string> positional;
};

// Starts at index 1 because args[0] is the command. Options and positionals may be mixed in any
// order, and a repeated option overwrites the earlier value.
TOptions ParseOptions(const std::vector<std::string>& args) {
  TOptions o;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value by advancing the loop index, so the value is never read
    // as an option. For example, with [pack, --level, 1, a, b], i moves from 1 to 2 and the loop
    // resumes at a.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw EUsage(a + " needs a value");
      return args[++i];
    };
    if (a == "--passphrase") {
      o.passPhrase = value();
    } else if (a == "--passphrase-file") {
      // The file is read with a 64 KiB limit and only its first line is kept. An empty file gives
      // an empty pass phrase rather than none.
      const std::vector<std::string> lines = SplitLines(ReadWholeFile(value(), 64 * 1024));
      o.passPhrase = lines.empty() ? std::string() : lines.front();
    } else if (a == "--level") {
      const std::string& v = value();
      // Only the exact strings 0, 1 and 2 pass, so the character subtraction below yields 0 to 2.
      if (v != "0" && v != "1" && v != "2") throw EUsage("--level must be 0, 1 or 2");
      o.level = v[0] - '0';
      o.levelGiven = true;
    } else if (a == "--") {
      // Everything after -- is positional, even if it starts with a dash.
      o.positional.insert(o.positional.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      throw EUsage("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

const std::string& PassPhrase(const TOptions& o) {
  if (!o.passPhrase) throw EUsage("a pass phrase is needed (--passphrase or --passphrase-file)");
  return *o.passPhrase;
}

void Expect(const TOptions& o, size_t count) {
  if (o.positional.size() != count) throw EUsage("wrong number of arguments");
}

// Replaces line breaks in a message so that each error stays on one line of err.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

int Run(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty()) throw EUsage("no command");
  const std::string& cmd = args[0];
  // Options are parsed before the command is checked, so a bad option is reported even when the
  // command is unknown.
  const TOptions o = ParseOptions(args);
  if (cmd == "pack" || cmd == "unpack" || cmd == "encrypt" || cmd == "decrypt") {
    Expect(o, 2);
    const std::string& pass = PassPhrase(o);
    if (cmd != "pack" && o.levelGiven)
      throw EUsage("--level is for pack only");
    // Each of the four transforms works on this buffer in place, and the output file is written
    // only after the chosen call has returned.
    std::string data = ReadWholeFile(o.positional[0]);
    if (cmd == "pack")
      TKryptCompressionUtils::CompressAndEncrypt(data, pass, o.level);
    else if (cmd == "unpack")
      TKryptCompressionUtils::DecryptAndDecompress(data, pass);
    else if (cmd == "encrypt")
      TKryptUtils::EncryptStreamWithHash(data, pass);
    else
      TKryptUtils::DecryptStreamWithHash(data, pass);
    WriteFileAtomic(o.positional[1], data);
    return 0;
  }
  if (cmd == "container-list") {
    Expect(o, 1);
    // Prints one line per part to out: the name, a tab, then the packed size.
    for (const TContainerPartInfo& part : TStreamCompression::ListContainer(ReadWholeFile(o.positional[0])))
      out << part.name << '\t' << part.compressedSize << '\n';
    return 0;
  }
  if (cmd == "container-extract") {
    Expect(o, 3);
    std::string data;
    // A false return means no part of that name exists. It is reported as an ordinary failure with
    // exit code 1, not as a usage error.
    if (!TStreamCompression::ExtractFromContainer(o.positional[1], ReadWholeFile(o.positional[0]), data))
      throw std::runtime_error("no part named \"" + o.positional[1] + "\" in " + o.positional[0]);
    WriteFileAtomic(o.positional[2], data);
    return 0;
  }
  throw EUsage("unknown command " + cmd);
}

}  // namespace

// EUsage is caught first because it derives from std::runtime_error. In the other order, usage
// errors would lose the usage text and return 1.
int RunDataFileTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out);
  } catch (const EUsage& e) {
    err << "quovix-datafile: " << OneLine(e.what()) << '\n' << kUsage;
    return 2;
  } catch (const std::exception& e) {
    err << "quovix-datafile: " << OneLine(e.what()) << '\n';
    return 1;
  }
}

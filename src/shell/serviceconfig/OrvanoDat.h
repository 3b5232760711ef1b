#pragma once
// The service configuration: addresses, links and pass phrases of the maker's
// services, read from the protected XML file beside the program. Every user of a
// value loads it into a fresh object; an unchanged file is decrypted and parsed
// only once per process (see LoadFromFile).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>


class EOrvanoDatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TDatWWW {
  std::string Name;
  std::string Link;
  // A NAME of exactly "-" separates groups in the links menu.
  bool IsSeparator() const { return Name == "-"; }
};

struct TDatInternetResearch {
  std::string Name;
  std::string Link;
  std::string ReplacementSearchText;
};

// LINK with every REPLACEMENTSEARCHTEXT replaced by the text, URL-encoded in the
// system code page (letters and digits kept, every other byte as %XX).
std::string SearchAddress(const TDatInternetResearch& research, std::string_view text);
std::string UrlEncodeSingleByte(std::string_view text);

template <class T>
class TDatList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Throws std::out_of_range for a bad index.
  const T& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void Clear() { items_.clear(); }
  void Add(T item) { items_.push_back(std::move(item)); }

 private:
  std::vector<T> items_;
};

using TDatWWWs = TDatList<TDatWWW>;
using TDatInternetResearches = TDatList<TDatInternetResearch>;

struct TDatEmailNotification {
  std::string AddJob;
  std::string RemoveJob;
  std::string SenderTVGuideNotification;
};

struct TDatSMS {
  std::string Server;
  std::string Account;
  std::string URLRegister;
};

struct TDatCommon {
  std::string UpdateServer;
  std::string LinkHome;
  std::string LinkForum;
  std::string FileNamePrivacyStatement;
  std::string FileNameLicenceAgreement;
};

struct TDatTarnobyDotNET {
  std::string LinkCreateNewAccount;
};

struct TDatShopping {
  std::string Link;
  bool Active = false;
  bool OpenTVLinksInBrowser = false;
  std::string LinkForBrowserTVGuide;
  std::string LinkForBrowserDigTV;
  std::string LinkForBrowserTVGuideAmazon;
  std::string LinkForBrowserDigTVAmazon;
};

struct TDatTVGuide {
  std::string LinkChannelList;
  std::string LinkPrograms;
  std::string LinkProgramImages;
  // Pass phrase of the channel files; never logged.
  std::string PassPhrase;
};

struct TDatEMailRecommendation {
  // Only the exact text "True" enables it.
  bool Enabled = false;
  std::string UserName;
  std::string Password;  // never logged
  std::string MailServer;
};

struct TOrvanoDatValues {
  TDatWWWs WWWs;
  TDatEmailNotification EmailNotification;
  TDatSMS SMS;
  TDatCommon Common;
  TDatInternetResearches InternetResearches;
  TDatTarnobyDotNET TarnobyDotNET;
  TDatShopping Shopping;
  TDatTVGuide TVGuide;
  TDatEMailRecommendation EMailRecommendation;
};

class TOrvanoDat {
 public:
  // Files above this size are refused before decrypting.
  static constexpr size_t kMaxFileSize = size_t(16) << 20;

  // Resets every value, reads the file and loads it. An unchanged file (same
  // device, inode, size, modification and change time, same pass phrase) is
  // taken from the process-wide cache without decrypting again.
  void LoadFromFile(const std::string& fileName, std::string_view passPhrase);
  // Resets every value; a pass phrase that is not blank decrypts and inflates the
  // stream first (errors of DecryptAndDecompress); EXmlDomError for malformed XML.
  void LoadFromStream(std::string stream, std::string_view passPhrase);

  const TDatWWWs& WWWs() const { return values_.WWWs; }
  const TDatEmailNotification& EmailNotification() const { return values_.EmailNotification; }
  const TDatSMS& SMS() const { return values_.SMS; }
  const TDatCommon& Common() const { return values_.Common; }
  const TDatInternetResearches& InternetResearches() const { return values_.InternetResearches; }
  const TDatTarnobyDotNET& TarnobyDotNET() const { return values_.TarnobyDotNET; }
  const TDatShopping& Shopping() const { return values_.Shopping; }
  const TDatTVGuide& TVGuide() const { return values_.TVGuide; }
  const TDatEMailRecommendation& EMailRecommendation() const { return values_.EMailRecommendation; }
  const TOrvanoDatValues& Values() const { return values_; }

  // How often a file was decrypted and parsed in this process (cache misses).
  static uint64_t FileLoadCount();
  static void ClearCache();

 private:
  TOrvanoDatValues values_;
};

// The program's path with the extension ".dat".
std::string DefaultServiceConfigurationFileName();

// A blank file name means the default file. A missing file is logged at error
// level and raised as EOrvanoDatError "Die Datei "<name>" konnte nicht gefunden
// werden". Otherwise the object is created when `config` is empty and loaded with
// the service configuration pass phrase; if loading raises, the object is freed
// and the exception passed on.
void LoadServiceConfiguration(std::unique_ptr<TOrvanoDat>& config, const std::string& fileName = {});

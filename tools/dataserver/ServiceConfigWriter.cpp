/*
 * Builds the guide's service configuration as XML, with every link pointing at the served base
 * address, and writes it compressed and encrypted next to the program. BuildServiceConfigXml
 * checks the base address and the pass phrase first, then writes the sections in a fixed order
 * through one writer whose open and close tags must pair. WriteServiceConfig encrypts that text
 * and writes it atomically, and WriteProgramPages puts the licence and privacy pages into the
 * program's folder. ServiceConfigFileOf derives the file name both writers start from.
 */
#include "dataserver/ServiceConfigWriter.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptSettings.h"
#include "crypt/KryptUtils.h"
#include "dataserver/DataFolder.h"
#include "xml/FastWriterXML.h"

namespace {

// An address without a final slash gets one, so the relative paths appended below start a new path
// segment. An empty string stays empty and then fails the scheme check.
std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace

std::string BuildServiceConfigXml(const TServiceConfigOptions& options) {
  // The address is trimmed before the slash is added, so a trailing blank cannot end up before the
  // slash.
  const std::string base = WithSlash(Trim(options.baseUrl));
  if (!StartsText("http://", base) && !StartsText("https://", base))
    throw EDataServerError("--base-url: nur http- und https-Adressen: " + base);
  if (Trim(options.passPhrase).empty()) throw EDataServerError("Die Passphrase der Programmdateien ist leer");
  // Every page link below starts from this folder, which ends in a slash.
  const std::string pages = base + std::string(kPagesFolder) + "/";
  TFastWriterBaseXML w;
  w.OpenTag("QUOVIXSERVICES");
  w.OpenTag("WWWs");
  for (const auto& [name, page] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Quovix im Netz", "start.html"}, {"Forum", "forum.html"}, {"-", ""},
           {"Senderübersicht", "sender.html"}, {"Hilfe und Tipps", "hilfe.html"}}) {
    w.OpenTag("WWW");
    w.Element("NAME", name);
    // The "-" entry has no page and is written with an empty LINK element instead of an address.
    w.Element("LINK", page.empty() ? std::string() : pages + std::string(page));
    w.CloseTag("WWW");
  }
  w.CloseTag("WWWs");
  // The data server answers the notification services itself.
  w.OpenTag("EMAILNOTIFICATION");
  // Both job end points sit directly under the base address, beside the SMS server, which is the
  // bare base itself.
  w.Element("ADDJOB", base + "reminder/addJob");
  w.Element("REMOVEJOB", base + "reminder/removeJob");
  w.Element("SENDERTVGUIDENOTIFICATION", "Quovix-Erinnerung <erinnerung@quovix.invalid>");
  w.CloseTag("EMAILNOTIFICATION");
  w.OpenTag("SMS");
  w.Element("SERVER", base);
  // ACCOUNT carries the same key the SMS handler uses to check a query's hash, so the two must be
  // configured with the same value.
  w.Element("ACCOUNT", options.smsKey);
  w.Element("URLREGISTER", pages + "sms.html");
  w.CloseTag("SMS");
  w.OpenTag("COMMON");
  w.Element("UPDATESERVER", "");  // no update server here; an empty address turns the check off
  w.Element("LINKHOME", pages + "start.html");
  w.Element("LINKFORUM", pages + "forum.html");
  w.Element("FILENAMEPRIVACYSTATEMENT", std::string(kPrivacyFileName));
  w.Element("FILENAMELICENCEAGREEMENT", std::string(kLicenceFileName));
  w.CloseTag("COMMON");
  w.OpenTag("INTERNETRESEARCHES");
  for (const auto& [name, source] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Demo-Lexikon", "lexikon"}, {"Demo-Filmarchiv", "filmarchiv"}}) {
    w.OpenTag("INTERNETRESEARCH");
    w.Element("NAME", name);
    // The placeholder stays literal in the link, and REPLACEMENTSEARCHTEXT names the text that is
    // to stand in its place.
    w.Element("LINK", pages + "suche.html?quelle=" + std::string(source) + "&q=" + std::string(kSearchPlaceholder));
    w.Element("REPLACEMENTSEARCHTEXT", kSearchPlaceholder);
    w.CloseTag("INTERNETRESEARCH");
  }
  w.CloseTag("INTERNETRESEARCHES");
  w.OpenTag("TARNOBYDOTNET");
  w.Element("LINKCREATENEWACCOUNT", pages + "konto.html");
  w.CloseTag("TARNOBYDOTNET");
  // Two shops: the price comparison (its link takes the text and the results
  // per page) and eBay (the text is added as "q"); no Amazon link.
  w.OpenTag("SHOPPING");
  w.Element("LINK", pages + "einkauf.html?shop=preisvergleich&anzahl=" + std::string(kShopCountPlaceholder) +
                        "&q=" + std::string(kSearchPlaceholder));
  w.Element("ACTIVE", "True");
  w.Element("OPENTVLINKSINBROWSER", "True");
  w.Element("LINKFORBROWSERTVGUIDE", pages + "einkauf.html?shop=ebay");
  // These three links are written as empty elements, so the tags exist even though they name no
  // shop.
  for (const char* tag : {"LINKFORBROWSERDIGTV", "LINKFORBROWSERTVGUIDEAMAZON", "LINKFORBROWSERDIGTVAMAZON"})
    w.Element(tag, "");
  w.CloseTag("SHOPPING");
  w.OpenTag("TVGUIDE");
  w.Element("LINKCHANNELLIST", base + std::string(kChannelListName));
  w.Element("LINKPROGRAMS", base + std::string(kProgramsFolder) + "/");
  w.Element("LINKPROGRAMIMAGES", base + std::string(kPicturesFolder) + "/");
  // The pass phrase is trimmed here as it was in the check above, so surrounding blanks never
  // reach the file.
  w.Element("PASSPHRASE", Trim(options.passPhrase));
  w.CloseTag("TVGUIDE");
  // The command shows; sending needs a mail server the user names.
  w.OpenTag("EMAILRECOMMENDATION");
  // The flags are written as the strings "True" and "False".
  w.Element("ENABLED", options.recommendation ? "True" : "False");
  w.Element("USERNAME", "");
  w.Element("PASSWORD", "");
  w.Element("MAILSERVER", options.mailServer);
  w.CloseTag("EMAILRECOMMENDATION");
  w.CloseTag("QUOVIXSERVICES");
  return w.Text();
}

void WriteServiceConfig(const std::string& fileName, const TServiceConfigOptions& options) {
  std::string data = BuildServiceConfigXml(options);
  // A configured pass phrase is used only when it is not blank, and then untrimmed, unlike the
  // channel file pass phrase.
  const std::string key =
      Trim(options.configPassPhrase).empty() ? TKryptSettings::ServiceConfigPassPhrase() : options.configPassPhrase;
  // Compression and encryption replace the contents of data in place, so only the encrypted bytes
  // are written below.
  TKryptCompressionUtils::CompressAndEncrypt(data, key, 1);
  try {
    // keepOld is false, so an existing configuration is replaced without a backup. Missing folders
    // are created.
    WriteFileAtomic(fileName, data, {.keepOld = false, .mode = 0644, .createFolders = true});
  } catch (const std::exception& e) {
    throw EDataServerError(fileName + ": " + e.what());
  }
}

void WriteProgramPages(const std::string& programPath) {
  // The folder part is joined to the page name without an added separator.
  const std::string folder = ExtractFilePath(programPath);
  for (const TDemoPage& page : kDemoPages) {
    // Only the licence and privacy pages out of the demo pages are written here.
    if (page.name != kPrivacyFileName && page.name != kLicenceFileName) continue;
    const std::string file = folder + std::string(page.name);
    try {
      WriteFileAtomic(file, DemoPageHtml(page), {.keepOld = false, .mode = 0644, .createFolders = true});
    } catch (const std::exception& e) {
      throw EDataServerError(file + ": " + e.what());
    }
  }
}

std::string ServiceConfigFileOf(const std::string& programPath) {
  if (Trim(programPath).empty()) throw EDataServerError("--program: kein Programmpfad angegeben");
  // Only the extension changes, so a program file "guide.exe" gives "guide.dat" in the same
  // folder.
  return ChangeFileExt(programPath, ".dat");
}

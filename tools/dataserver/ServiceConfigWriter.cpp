#include "ServiceConfigWriter.h"

#include "DataFolder.h"
#include "FastWriterXML.h"
#include "FileUtils.h"
#include "KryptSettings.h"
#include "KryptUtils.h"
#include "StrUtils.h"

namespace {

std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace

std::string BuildServiceConfigXml(const TServiceConfigOptions& options) {
  const std::string base = WithSlash(Trim(options.baseUrl));
  if (!StartsText("http://", base) && !StartsText("https://", base))
    throw EDataServerError("--base-url: nur http- und https-Adressen: " + base);
  if (Trim(options.passPhrase).empty()) throw EDataServerError("Die Passphrase der Programmdateien ist leer");
  TFastWriterBaseXML w;
  w.OpenTag("QUOVIXSERVICES");
  w.OpenTag("TVGUIDE");
  w.Element("LINKCHANNELLIST", base + std::string(kChannelListName));
  w.Element("LINKPROGRAMS", base + std::string(kProgramsFolder) + "/");
  w.Element("LINKPROGRAMIMAGES", base + std::string(kPicturesFolder) + "/");
  w.Element("PASSPHRASE", Trim(options.passPhrase));
  w.CloseTag("TVGUIDE");
  w.CloseTag("QUOVIXSERVICES");
  return w.Text();
}

void WriteServiceConfig(const std::string& fileName, const TServiceConfigOptions& options) {
  std::string data = BuildServiceConfigXml(options);
  const std::string key =
      Trim(options.configPassPhrase).empty() ? TKryptSettings::ServiceConfigPassPhrase() : options.configPassPhrase;
  TKryptCompressionUtils::CompressAndEncrypt(data, key, 1);
  try {
    WriteFileAtomic(fileName, data, {.keepOld = false, .mode = 0644, .createFolders = true});
  } catch (const std::exception& e) {
    throw EDataServerError(fileName + ": " + e.what());
  }
}

std::string ServiceConfigFileOf(const std::string& programPath) {
  if (Trim(programPath).empty()) throw EDataServerError("--program: kein Programmpfad angegeben");
  return ChangeFileExt(programPath, ".dat");
}

#pragma once
// The served folder, laid out as the guide requests it:
//   senderliste.xml                       the channel list document (SENDERLIST)
//   programme/DD.MM.YYYY.<ID>.dat         one protected file per channel and TV day
//   bilder/<name>                         telecast pictures
//   seiten/<name>.html                    the pages the service configuration links
//   .quovix-dataserver                    marks a folder this tool may replace
// The service configuration points LINKCHANNELLIST, LINKPROGRAMS and
// LINKPROGRAMIMAGES at the first three.
#include <string>
#include <string_view>

#include "dataserver/Listing.h"

inline constexpr std::string_view kChannelListName = "senderliste.xml";
inline constexpr std::string_view kProgramsFolder = "programme";
inline constexpr std::string_view kPicturesFolder = "bilder";
inline constexpr std::string_view kChannelFileExtension = ".dat";
inline constexpr std::string_view kPagesFolder = "seiten";
inline constexpr std::string_view kFolderMarker = ".quovix-dataserver";
// Pass phrase of the channel files when none is given; the service
// configuration written for the folder must carry the same.
inline constexpr std::string_view kDefaultChannelPassPhrase = "quovix-demo-programmdaten";

// The SENDERLIST document (UTF-8 with declaration), one SENDERNAME per channel
// and category, so a channel in two categories appears in both.
std::string BuildChannelListDocument(const TListing& listing);

// The small static pages written below kPagesFolder: file name and HTML text.
// The service configuration links every one of them.
struct TDemoPage {
  std::string_view name;
  std::string_view caption;
};
inline constexpr TDemoPage kDemoPages[] = {
    {"start.html", "Quovix im Netz"},      {"forum.html", "Forum"},
    {"lizenz.html", "Lizenzvereinbarung"}, {"datenschutz.html", "Datenschutzerklärung"},
    {"sender.html", "Senderübersicht"},    {"hilfe.html", "Hilfe und Tipps"},
    {"suche.html", "Suche"},               {"konto.html", "Konto anlegen"},
    {"sms.html", "SMS-Erinnerung anmelden"}, {"einkauf.html", "Einkaufssuche"},
};
std::string DemoPageHtml(const TDemoPage& page);

struct TFolderWriteOptions {
  std::string passPhrase{kDefaultChannelPassPhrase};
};

// Writes everything into a temporary sibling folder and renames it into place
// at the end, so `outDir` is either complete or as it was. An existing `outDir`
// is replaced only when it is empty or carries the marker. EDataServerError.
void WriteDataFolder(const TListing& listing, const std::string& outDir, const TFolderWriteOptions& options);

// Reads a folder written by WriteDataFolder back (channel list, every channel
// file, pictures). EDataServerError names the file that failed.
TListing ReadDataFolder(const std::string& dir, std::string_view passPhrase);

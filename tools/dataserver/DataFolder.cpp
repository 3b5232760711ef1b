/*
 * Writes the served data folder and reads it back. The folder holds the channel list document, one
 * protected program file per channel and day, pictures, static pages and a marker file.
 * WriteDataFolder builds everything inside a hidden sibling folder made by mkdtemp, moves any
 * existing folder aside, and renames the new one into place. The target therefore ends up either
 * complete or unchanged. ReadDataFolder reverses the layout: it parses the channel list, loads
 * each correctly named program file with the pass phrase, and collects the pictures. Failures
 * surface as EDataServerError naming the path.
 */
#include "dataserver/DataFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <openssl/sha.h>
#include <fstream>
#include <set>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptHelper.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideParserChannelList.h"
#include "guidedata/TeleCastFiles.h"
#include "xml/XmlDom.h"

namespace fs = std::filesystem;

namespace {

// Files inside the temporary folder need no atomic write of their own: the
// folder is renamed into place only once everything is there.
void WritePlainFile(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  // Checking after close also catches errors from the final flush, not only from opening and
  // writing.
  if (!out) throw EDataServerError(path.string() + ": Datei kann nicht geschrieben werden");
}

// Gives an absolute, normalised path without a trailing separator. For example, "out/" becomes
// "/cwd/out/", whose empty filename makes parent_path yield "/cwd/out". That way parent_path and
// filename in WriteDataFolder refer to the folder itself.
fs::path CleanFolderPath(const std::string& dir) {
  if (Trim(dir).empty()) throw EDataServerError("Kein Zielordner angegeben");
  fs::path p = fs::absolute(fs::path(dir)).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

// A target may be replaced if it does not exist, if it carries the marker, or if it is an empty
// directory. A plain file or a non-empty folder without the marker is refused. An error in the
// emptiness check counts as not replaceable.
bool IsReplaceable(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return true;
  if (!fs::is_directory(dir, ec)) return false;
  if (fs::exists(dir / kFolderMarker, ec)) return true;
  return fs::is_empty(dir, ec) && !ec;
}

// A picture name is a plain file name of its own.
bool IsPlainPictureName(std::string_view name) {
  // Adds a ban on a leading dot to the channel ID rule, because the server refuses to serve names
  // that start with a dot.
  return IsPlainChannelID(name) && name.front() != '.';
}

}  // namespace

std::string DemoPageHtml(const TDemoPage& page) {
  // The search page shows what it was asked for with a line of script: the
  // server itself stays a plain file server.
  const bool search = page.name == "suche.html" || page.name == "einkauf.html";
  // The caption is placed into both the title and the heading.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\"><title>" + std::string(page.caption) +
      " – Quovix-Demo</title></head>\n<body>\n<h1>" + std::string(page.caption) +
      "</h1>\n<p>Diese Seite kommt vom Demo-Datenserver (quovix-dataserver) und steht für die Seite des Dienstes.</p>\n";
  if (search)
    html +=
        "<p>Gesucht: <b id=\"q\"></b></p>\n<script>document.getElementById('q').textContent = "
        "new URLSearchParams(location.search).get('q') || '';</script>\n";
  // The shop searches name their shop and how many results a page shows.
  if (page.name == "einkauf.html")
    html +=
        "<p>Shop: <b id=\"shop\"></b>, Treffer pro Seite: <b id=\"anzahl\"></b></p>\n<script>const p = new "
        "URLSearchParams(location.search);\ndocument.getElementById('shop').textContent = p.get('shop') || '-';\n"
        "document.getElementById('anzahl').textContent = p.get('anzahl') || '-';</script>\n";
  html += "<p><a href=\"start.html\">Zur Startseite</a></p>\n</body>\n</html>\n";
  return html;
}

// Categories are written first, then one SENDERNAME per channel and category. For example, a
// channel in categories 3 and 7 gives two elements with CATEGORYID 3 and 7, and a channel with no
// categories gives none.
std::string BuildChannelListDocument(const TListing& listing) {
  TXmlDomDocument doc;
  TWriterBaseXML writer;
  const TXmlDomNode root = doc.CreateDocumentElement("SENDERLIST");
  const TXmlDomNode names = writer.Element(doc, root, "CATEGORYNAMES", "");
  for (const auto& c : listing.categories) {
    const TXmlDomNode n = writer.Element(doc, names, "CATEGORY", c.name);
    doc.SetAttribute(n, "ID", std::to_string(c.id));
    doc.SetAttribute(n, "INDEX", std::to_string(c.index));
  }
  const TXmlDomNode senders = writer.Element(doc, root, "SENDERNAMES", "");
  for (const auto& ch : listing.channels) {
    for (const int32_t category : ch.categories) {
      const TXmlDomNode n = writer.Element(doc, senders, "SENDERNAME", ch.id);
      doc.SetAttribute(n, "NAME", ch.name);
      doc.SetAttribute(n, "INDEX", std::to_string(ch.index));
      doc.SetAttribute(n, "CATEGORYID", std::to_string(category));
    }
  }
  return doc.SaveToString(true);
}

void WriteDataFolder(const TListing& listing, const std::string& outDir, const TFolderWriteOptions& options) {
  const fs::path out = CleanFolderPath(outDir);
  // Checked before anything is created, so a refused target leaves no temporary folder behind.
  if (!IsReplaceable(out))
    throw EDataServerError(out.string() +
                           ": Ordner ist nicht leer und wurde nicht von quovix-dataserver angelegt; er bleibt unverändert");
  if (Trim(options.passPhrase).empty()) throw EDataServerError("Die Passphrase der Programmdateien ist leer");
  std::error_code ec;
  // Only the parent is created here; the folder itself appears through the rename at the end.
  fs::create_directories(out.parent_path(), ec);
  if (ec) throw EDataServerError(out.parent_path().string() + ": Ordner kann nicht angelegt werden: " + ec.message());

  // A sibling in the same parent keeps the final rename inside one directory. For example,
  // /srv/data gives /srv/.data.tmp-XXXXXX, whose X's mkdtemp fills in place inside the buffer.
  std::string pattern = (out.parent_path() / ("." + out.filename().string() + ".tmp-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw EDataServerError(out.parent_path().string() + ": Ordner kann nicht angelegt werden: " + std::strerror(errno));
  // From here on, every failure path removes tmp in the handlers below.
  const fs::path tmp(pattern);
  try {
    fs::create_directory(tmp / kProgramsFolder);
    fs::create_directory(tmp / kPicturesFolder);
    fs::create_directory(tmp / kPagesFolder);
    for (const TDemoPage& page : kDemoPages) WritePlainFile(tmp / kPagesFolder / page.name, DemoPageHtml(page));
    WritePlainFile(tmp / kChannelListName, BuildChannelListDocument(listing));
    TTeleCastsSaver saver;
    std::string text;
    // saver and text are reused for every channel day. text is cleared before each save, so no
    // earlier content carries over into the next file.
    for (const auto& [channelID, day] : listing.ChannelDays()) {
      const TListingChannel* channel = listing.FindChannel(channelID);
      const std::string name = ChannelDayServerName(day, channelID, kChannelFileExtension);
      text.clear();
      // The file carries the channel's name, or its ID when the channel list has no such channel.
      saver.SaveToStream(text, *listing.FindDay(channelID, day), day, channel ? channel->name : channelID);
      {
        // Same listing, same bytes: the IV follows from what the file holds, so a
        // second run with the same seed reproduces every file exactly.
        unsigned char digest[SHA256_DIGEST_LENGTH];
        // NUL separators keep the three parts distinct in the digest input, so a different pass
        // phrase, name or text gives a different IV.
        const std::string material = options.passPhrase + '\0' + name + '\0' + text;
        SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), digest);
        // The enclosing block limits the scoped IV source to this one ProtectChannelText call.
        TScopedIVSource iv([&](unsigned char* out, size_t size) { std::memcpy(out, digest, size); });
        ProtectChannelText(text, options.passPhrase);
      }
      WritePlainFile(tmp / kProgramsFolder / name, text);
    }
    for (const auto& [name, bytes] : listing.pictures) {
      // A name that fails the check aborts the whole write, and the temporary folder is removed.
      if (!IsPlainPictureName(name)) throw EDataServerError("Bildname ist kein einfacher Dateiname: " + name);
      WritePlainFile(tmp / kPicturesFolder / name, bytes);
    }
    // This marker is what lets IsReplaceable accept the folder on the next run.
    WritePlainFile(tmp / kFolderMarker, "Angelegt von quovix-dataserver; wird beim nächsten Lauf ersetzt.\n");

    // Swap: the old folder moves aside first, so a failure in between leaves it.
    fs::path old;
    if (fs::exists(out)) {
      // mkdtemp reserves a unique hidden directory, and the old folder goes inside it as "data".
      // The rename target therefore never exists beforehand.
      std::string aside = (out.parent_path() / ("." + out.filename().string() + ".old-XXXXXX")).string();
      if (!::mkdtemp(aside.data())) throw EDataServerError(out.string() + ": " + std::strerror(errno));
      old = fs::path(aside) / "data";
      fs::rename(out, old);
    }
    try {
      // If this rename fails, the old folder is moved back before rethrowing, so the target ends
      // as it was.
      fs::rename(tmp, out);
    } catch (...) {
      if (!old.empty()) fs::rename(old, out, ec);
      throw;
    }
    // Removing the parent of old also removes the mkdtemp directory. Errors are ignored because
    // the new folder is already in place.
    if (!old.empty()) fs::remove_all(old.parent_path(), ec);
  } catch (const fs::filesystem_error& e) {
    // Each handler removes the unfinished tmp folder. Filesystem errors are reworded with the
    // failing path, and channel ID errors with the target folder.
    fs::remove_all(tmp, ec);
    throw EDataServerError(e.path1().string() + ": " + e.code().message());
  } catch (const EChannelIDError& e) {
    fs::remove_all(tmp, ec);
    throw EDataServerError(out.string() + ": " + e.what());
  } catch (...) {
    fs::remove_all(tmp, ec);
    throw;
  }
}

TListing ReadDataFolder(const std::string& dirName, std::string_view passPhrase) {
  const fs::path dir = CleanFolderPath(dirName);
  TListing listing;
  const fs::path listPath = dir / kChannelListName;
  std::string document;
  // The channel list is read with a 64 MiB limit.
  if (!TryReadWholeFile(listPath.string(), document, size_t(64) << 20))
    throw EDataServerError(listPath.string() + ": Datei kann nicht gelesen werden");
  TTVGuideChannelData data;
  try {
    TTVGuideParserChannelList().ParseChannelList(document, data);
  } catch (const std::exception& e) {
    throw EDataServerError(listPath.string() + ": " + e.what());
  }
  // The list holds a channel once per category. The linear search merges these entries, so each
  // channel is kept once with all its category IDs in list order, reversing the split made by
  // BuildChannelListDocument.
  for (int i = 0; i < data.Root().Count(); ++i) {
    const TRecTVGuideChannelCategory* c = data.Root().Items(i);
    listing.categories.push_back({c->ID, c->NAME, c->INDEX});
    for (int k = 0; k < c->channels.Count(); ++k) {
      const TRecTVGuideChannel* ch = c->channels.Items(k);
      auto it = std::find_if(listing.channels.begin(), listing.channels.end(),
                             [&](const TListingChannel& x) { return x.id == ch->ID; });
      if (it == listing.channels.end()) {
        listing.channels.push_back({ch->ID, ch->NAME, ch->INDEX, {}});
        it = listing.channels.end() - 1;
      }
      it->categories.push_back(c->ID);
    }
  }

  std::error_code ec;
  std::vector<fs::path> files;
  // The iterator reports errors through ec, which is checked after the loop. A missing programs
  // folder therefore fails the read.
  for (const auto& e : fs::directory_iterator(dir / kProgramsFolder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  if (ec) throw EDataServerError((dir / kProgramsFolder).string() + ": Ordner kann nicht gelesen werden: " + ec.message());
  // Sorting fixes the order in which files are read and channels are added, independent of
  // directory order.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    // "DD.MM.YYYY.<ID>.dat"
    const std::string name = path.filename().string();
    // Example "DD.MM.YYYY.abc.dat" (18 characters): the first ten characters give the date,
    // character 10 must be a dot, and 18 > 11 + 4. The ID is substr(11, 3), which is "abc". Names
    // that fail these checks are skipped silently.
    const auto date = ParseDate(std::string_view(name).substr(0, 10));
    if (name.size() <= 11 + kChannelFileExtension.size() || name[10] != '.' || !date ||
        !name.ends_with(kChannelFileExtension))
      continue;
    const std::string id = name.substr(11, name.size() - 11 - kChannelFileExtension.size());
    // A correctly named file that cannot be loaded aborts the whole read, unlike a badly named
    // file, which is skipped.
    TTypeManagerChannel reader(id, std::string(passPhrase));
    auto channel = reader.LoadFile(path.string());
    if (!channel) throw EDataServerError(path.string() + ": Programmdatei kann nicht gelesen werden: " + reader.LastError());
    TTeleCastingList& list = listing.Day(id, *date);
    channel->Telecasts().CopyInto(list);
    // A channel that appears only as a file, not in the list, is added with index 0 and no
    // categories.
    if (!listing.FindChannel(id)) listing.channels.push_back({id, channel->DisplayName(), 0, {}});
  }
  // ec is not checked after this loop, so a missing pictures folder just gives no pictures.
  for (const auto& e : fs::directory_iterator(dir / kPicturesFolder, ec)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    if (!TryReadWholeFile(e.path().string(), bytes, size_t(16) << 20))
      throw EDataServerError(e.path().string() + ": Datei kann nicht gelesen werden");
    // Keyed by bare file name, the same form WriteDataFolder uses to write them back.
    listing.pictures[e.path().filename().string()] = std::move(bytes);
  }
  return listing;
}

/*
 * Wraps zlib for whole-buffer compression and bounded inflation, and reads and writes the
 * container of named compressed parts. Compress makes a single compress2 call into a buffer sized
 * by compressBound. InflateTo drives a z_stream through TInflater, growing its output buffer up to
 * a cap and feeding input in pieces that fit zlib's unsigned int counts. WalkContainer parses the
 * container with TByteReader, and the extract, test and list operations differ only in the
 * callback they pass it, while WriteContainer produces the same layout, compressing each part
 * separately.
 */
#include "crypt/StreamCompression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>

#include "core/CodePage.h"
#include "core/StrUtils.h"
#include "crypt/ByteReader.h"

namespace {

class TInflater {
 public:
  // The destructor ends the zlib stream on any exit, including the throws inside InflateTo.
  TInflater() {
    if (inflateInit(&FStream) != Z_OK) throw EZlibError("Decompression error: zlib could not start");
  }
  ~TInflater() { inflateEnd(&FStream); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream& Stream() { return FStream; }

 private:
  z_stream FStream{};
};

// The file-name portion: what follows the last folder or drive separator.
std::string_view PartName(std::string_view name) {
  // "C:\\data\\a.txt" and "dir/a.txt" both give "a.txt"; a name ending in a separator gives an
  // empty name.
  const size_t cut = name.find_last_of("/\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Calls f(name, data) for each part in order until f returns false.
template <class F>
void WalkContainer(std::string_view container, F&& f) {
  // An empty container means no parts, matching what WriteContainer writes for none.
  if (container.empty()) return;
  TByteReader r(container);
  // The count is checked against the bytes left, at least 8 per part, so a count of 1000 in a
  // 100-byte container is refused before any part is read.
  const int32_t count = r.ReadInt32();
  // Every part needs at least its two length fields.
  if (count < 0 || static_cast<size_t>(count) > r.Remaining() / 8) throw EStreamReadError();
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view name = r.ReadBytes(r.ReadInt32());
    const std::string_view data = r.ReadBytes(r.ReadInt32());
    // Stopping early leaves the later parts unparsed, so damage after a match is not noticed.
    if (!f(name, data)) return;
  }
}

}  // namespace

int TStreamCompression::ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clNone: return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest: return Z_BEST_SPEED;
    case TCompressionLevel::clMax: return Z_BEST_COMPRESSION;
    case TCompressionLevel::clDefault: break;
  }
  return Z_DEFAULT_COMPRESSION;
}

// compressBound is zlib's worst-case size, so compress2 has room; the buffer is then cut to the
// real length.
void TStreamCompression::Compress(std::string& stream, TCompressionLevel level) {
  std::string out(compressBound(static_cast<uLong>(stream.size())), '\0');
  uLongf outLen = static_cast<uLongf>(out.size());
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &outLen,
                           reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()),
                           ZlibLevel(level));
  if (rc != Z_OK) throw EZlibError("Compression error");
  out.resize(outLen);
  stream.swap(out);
}

void TStreamCompression::InflateTo(std::string_view in, std::string& out, size_t maxSize,
                                   const TProgressEvent& progress) {
  // Inflating into a per-thread buffer that keeps its size avoids zero-filling and
  // fresh pages on every channel file; the result is then copied once, exactly sized.
  thread_local std::string scratch;
  // Marks the scratch buffer as taken, so a nested InflateTo on the same thread, for example from
  // a progress event, uses a local buffer instead of writing over it.
  thread_local bool scratchInUse = false;
  std::string local;
  const bool useScratch = !scratchInUse;
  std::string& buf = useScratch ? scratch : local;
  // Runs on every exit, normal or thrown, freeing the scratch buffer for the next call and
  // dropping it once it has grown past 4 MiB.
  struct TRelease {
    bool active;
    ~TRelease() {
      if (!active) return;
      scratchInUse = false;
      if (scratch.size() > (size_t(4) << 20)) std::string().swap(scratch);  // keep no huge buffer around
    }
  } release{useScratch};
  // Set only after the release guard exists, so a throw below still clears it.
  scratchInUse = true;

  TInflater inflater;
  z_stream& zs = inflater.Stream();
  // One byte over the cap tells "too large" from "exactly at the cap".
  const size_t hardLimit = maxSize == std::numeric_limits<size_t>::max() ? maxSize : maxSize + 1;
  // With a progress event the output is taken in 4096-byte steps so the event ticks.
  const size_t step = progress ? 4096 : std::numeric_limits<size_t>::max();
  // Four times the input, at least 64 KiB, never above the cap: 10 KiB of input with the default
  // cap starts at 64 KiB.
  const size_t initial = std::min(hardLimit, std::max<size_t>(64 * 1024, in.size() * 4));
  // The buffer only grows here, so a larger scratch buffer left from an earlier call is reused as
  // it is.
  if (buf.size() < initial) buf.resize(initial);
  size_t produced = 0;
  size_t consumed = 0;
  for (;;) {
    // Input above UINT_MAX goes in pieces, and the next piece is handed over only once zlib has
    // used up the last.
    if (zs.avail_in == 0 && consumed < in.size()) {
      const size_t n = std::min<size_t>(in.size() - consumed, UINT_MAX);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + consumed));
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    // A full buffer either ends the loop at the cap or doubles, clamped to it: with maxSize 100,
    // hardLimit is 101, and reaching 101 bytes leads to the size-limit error.
    if (produced >= std::min(buf.size(), hardLimit)) {
      if (produced >= hardLimit) break;
      buf.resize(std::min(buf.size() * 2, hardLimit));
    }
    // The output window is bounded by the free room, the progress step and zlib's unsigned int
    // counter.
    const size_t room = std::min({std::min(buf.size(), hardLimit) - produced, step, size_t(UINT_MAX)});
    zs.next_out = reinterpret_cast<Bytef*>(buf.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (progress && zs.avail_out != room) progress(produced);
    if (rc == Z_STREAM_END) {
      // A stream ending at exactly maxSize + 1 bytes is still too large.
      if (produced > maxSize) break;
      // Only the produced bytes are copied, so the result is sized exactly and the scratch
      // capacity stays behind.
      out.append(buf.data(), produced);
      return;
    }
    const bool inputDone = zs.avail_in == 0 && consumed == in.size();
    // No input left, yet zlib stopped with output room to spare: the zlib stream is cut short.
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && inputDone && zs.avail_out != 0)
      throw EZlibError("Decompression error: unexpected end of data");
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      throw EZlibError(std::string("Decompression error: ") + (zs.msg ? zs.msg : "data error"));
  }
  throw EZlibError("Decompression error: inflated data above the size limit");
}

void TStreamCompression::Decompress(std::string& stream, const TProgressEvent& progress, size_t maxSize) {
  std::string out;
  // The result goes into a fresh string and is swapped in, so on any throw the stream keeps its
  // old content.
  InflateTo(stream, out, maxSize, progress);
  stream.swap(out);
}

void TStreamCompression::WriteContainer(std::string& stream, TCompressionLevel level,
                                        const std::vector<TContainerPart>& parts) {
  // No parts gives an empty stream, without even a count field.
  stream.clear();
  if (parts.empty()) return;
  if (parts.size() > static_cast<size_t>(INT32_MAX)) throw EZlibError("Too many container parts");
  AppendInt32LE(stream, static_cast<int32_t>(parts.size()));
  for (const TContainerPart& part : parts) {
    const std::string name = Utf8ToWin1252(PartName(part.name));
    // Each part is compressed on its own, so one part can be inflated without touching the others.
    std::string data(part.data);
    Compress(data, level);
    // The lengths are checked after compression because the stored length is that of the
    // compressed data.
    if (name.size() > static_cast<size_t>(INT32_MAX) || data.size() > static_cast<size_t>(INT32_MAX))
      throw EZlibError("Container part too large");
    AppendInt32LE(stream, static_cast<int32_t>(name.size()));
    stream += name;
    AppendInt32LE(stream, static_cast<int32_t>(data.size()));
    stream += data;
  }
}

bool TStreamCompression::ExtractFromContainer(std::string_view name, std::string_view container, std::string& output,
                                              size_t maxSize) {
  const std::string wanted = Utf8ToWin1252(name);
  const size_t start = output.size();
  bool found = false;
  WalkContainer(container, [&](std::string_view partName, std::string_view data) {
    if (SameText(partName, wanted)) {
      // Every part with the name is appended in container order, and the cap covers them together:
      // with maxSize 100 and a first match of 60 bytes, a second may add at most 40.
      InflateTo(data, output, maxSize - (output.size() - start));
      found = true;
    }
    return true;
  });
  return found;
}

bool TStreamCompression::ContainerHas(std::string_view name, std::string_view container) {
  const std::string wanted = Utf8ToWin1252(name);
  bool found = false;
  WalkContainer(container, [&](std::string_view partName, std::string_view) {
    // Returning false stops the walk at the first match.
    found = SameText(partName, wanted);
    return !found;
  });
  return found;
}

std::vector<TContainerPartInfo> TStreamCompression::ListContainer(std::string_view container) {
  std::vector<TContainerPartInfo> parts;
  WalkContainer(container, [&](std::string_view partName, std::string_view data) {
    // The sizes are the compressed lengths as stored; nothing is inflated.
    parts.push_back({Win1252ToUtf8(partName), data.size()});
    return true;
  });
  return parts;
}

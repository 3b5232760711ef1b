#pragma once
// zlib (RFC 1950) compression of whole in-memory streams, and the container of
// named compressed parts:
//   count      int32 LE   number of parts; absent (zero bytes) when there are none
//   per part:  int32 LE name length L, L bytes Windows-1252 name (no folder),
//              int32 LE data length D, D bytes zlib data at the container's level
// A stream is a std::string of bytes; every operation replaces or appends to it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "crypt/KryptErrors.h"

enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// Inflated data beyond this is refused unless a caller passes its own cap.
inline constexpr size_t kDefaultInflateLimit = size_t(64) << 20;

// Called with the number of bytes inflated so far.
using TProgressEvent = std::function<void(size_t bytesOut)>;

struct TContainerPart {
  std::string name;  // UTF-8; any folder part is dropped when written
  std::string_view data;
};

struct TContainerPartInfo {
  std::string name;  // UTF-8
  size_t compressedSize = 0;
};

class TStreamCompression {
 public:
  // The zlib level of a level value: 0, 1, the library default (6), 9.
  static int ZlibLevel(TCompressionLevel level);

  static void Compress(std::string& stream, TCompressionLevel level);
  // Throws EZlibError on corrupt data, data that ends before the zlib stream does,
  // or more than maxSize inflated bytes. Bytes after the zlib stream are ignored.
  static void Decompress(std::string& stream, const TProgressEvent& progress = {},
                         size_t maxSize = kDefaultInflateLimit);
  // Appends the inflated form of `in` to `out` (same rules as Decompress).
  static void InflateTo(std::string_view in, std::string& out, size_t maxSize = kDefaultInflateLimit,
                        const TProgressEvent& progress = {});

  static void WriteContainer(std::string& stream, TCompressionLevel level, const std::vector<TContainerPart>& parts);
  // Appends every part named `name` (ASCII letters without regard to case) to
  // `output`; false when there is none. maxSize caps the bytes appended.
  // Throws EStreamReadError on a truncated container or impossible lengths.
  static bool ExtractFromContainer(std::string_view name, std::string_view container, std::string& output,
                                   size_t maxSize = kDefaultInflateLimit);
  static bool ContainerHas(std::string_view name, std::string_view container);
  static std::vector<TContainerPartInfo> ListContainer(std::string_view container);
};

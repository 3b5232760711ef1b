// The channel-day reader on plain text: never a crash, and the fast source
// normalisation agrees with the byte-wise reference on every input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "guidedata/TeleCastFiles.h"
#include "xml/XmlSourceReference.h"
#include "xml/XmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (NormalizeXmlSource(text) != NormalizeXmlSourceReference(text)) __builtin_trap();
  if (DecodeXmlEntities(text) != DecodeXmlEntitiesReference(text)) __builtin_trap();
  // One reader for several files, as the guide uses it: a second load must not
  // see anything of the first.
  static TTypeManagerChannel reader("", "fuzz");
  auto first = reader.LoadStream(text);
  auto second = reader.LoadStream(text);
  if (bool(first) != bool(second)) __builtin_trap();
  if (first) {
    if (first->Telecasts().Count() != second->Telecasts().Count()) __builtin_trap();
    for (int i = 0; i < first->Telecasts().Count(); ++i)
      if (!first->Telecasts().Items(i)->SameContentAs(*second->Telecasts().Items(i))) __builtin_trap();
  }
  return 0;
}

/*
 * Turns a stored 32-bit colour value into RGB bytes.
 */
#include "display/views/DisplayGeometry.h"

TDisplayColor ColorFromStored(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  // A high byte of 0xFF selects a fixed system colour by its low byte; an unknown index gives
  // black.
  if ((v >> 24) == 0xFF) {
    switch (v & 0xFF) {
      case 0x05: return DisplayRGB(255, 255, 255);  // window
      case 0x08: return DisplayRGB(0, 0, 0);        // window text
      case 0x0D: return DisplayRGB(0, 120, 215);    // highlight
      case 0x0E: return DisplayRGB(255, 255, 255);  // highlight text
      case 0x0F: return DisplayRGB(240, 240, 240);  // button face
      case 0x10: return DisplayRGB(160, 160, 160);  // button shadow
      case 0x11: return DisplayRGB(109, 109, 109);  // grey text
      case 0x12: return DisplayRGB(0, 0, 0);        // button text
      default: return DisplayRGB(0, 0, 0);
    }
  }
  // Otherwise the low three bytes are R, G and B from the lowest up, and the high byte is ignored:
  // 0x00102030 gives R 48, G 32, B 16.
  return DisplayRGB(static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                    static_cast<uint8_t>((v >> 16) & 0xFF));
}

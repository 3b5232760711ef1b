#pragma once
// Plain geometry and colour values of the views, free of any window library, so
// layout, hit tests and the print export share them.
#include <cstdint>

struct TDisplayPoint {
  int X = 0, Y = 0;
};

struct TDisplaySize {
  int Width = 0, Height = 0;
};

// Left/Top inclusive, Right/Bottom exclusive.
struct TDisplayRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Strictly inside, as a hover test wants it.
  bool ContainsStrictly(TDisplayPoint p) const { return p.X > Left && p.X < Right && p.Y > Top && p.Y < Bottom; }
  bool Contains(TDisplayPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  TDisplayRect Translated(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  bool operator==(const TDisplayRect&) const = default;
};

struct TDisplayColor {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TDisplayColor&) const = default;
};

constexpr TDisplayColor DisplayRGB(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

// The one conversion of stored colour values ($00BBGGRR). A high byte of 0xFF
// names a system colour, resolved to a fixed value.
TDisplayColor ColorFromStored(int32_t value);

// Tweens: two outline groups paired point for point, so that the shapes in
// between can be drawn, and the tween file (TWN). Little-endian.
//
//   offset  size  header
//   0       2     "II"
//   2       2     16, the header's length
//   4       2     0 (not read)
//   6       2     40, the length of a tween block
//   8       2,2   aspx, aspy
//   12      2,2   picture width, height
//
// then the tween records, each
//
//   'I' w1 w2               a record starts: two words kept as they are
//   'T' tween block         40 bytes, below
//   'o'                     a contour starts
//   'l' x1 y1 x2 y2         a point pair: its start and end, 16-bit words
//   'e'                     the record ends
//
// and 'E' ends the file. The tween block:
//
//   0-2    red, green, blue of the start outline's polygon colour
//   3-5    of its outline colour
//   6-8    of its shadow colour
//   9      0
//   10-17  scalen, scaled, xlatex, xlatey of the points
//   18-39  the look record's bytes 12-33 (flags to the bounding box)
//
// (bytes 10-39 are those of an outline file's look block). The reader
// trusts none of the structure: 'T' only after 'I', 'o' only after 'T' or
// within a record's contours, 'l' only after 'o' or 'l', 'e' only after a
// 'T' or within the contours, 'I' and 'E' only between records, nothing
// after 'E' and no end before it; any of these, a header without "II", 16
// and 40 or a scale of 0 or less is "~tweenq", a header shorter than 16
// bytes "~plyfilk". A file that fails gives no tween at all, so that the
// current one stays.
//
// Pairing. The outlines of the two groups are paired in order (as many
// pairs as the smaller group has outlines), and in each pair the contours
// in order. Two paired contours are matched point for point: the longer
// keeps every point, the shorter gives each of them the point at the same
// fraction of its own length in points; a closed end contour is first
// turned so that it starts at its point nearest the start contour's first
// (moved by the offset the artist laid the start over the end with).
// Both ends are kept in the start outline's placement: scale 100/1000 of
// picture pixels, no translation.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "outline/records.hpp"

namespace pictra {

class Context;

struct TweenPoint {
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
  friend bool operator==(const TweenPoint&, const TweenPoint&) = default;
};

constexpr std::size_t kTweenBlockBytes = 40;
constexpr std::size_t kTweenLookBytes = 30;

struct TweenRecord {
  std::uint16_t word1 = 0;  // the 'I' pair, kept as read: the offset x, y
  std::uint16_t word2 = 0;
  std::array<std::uint32_t, 3> colours{};  // polygon, outline, shadow
  // scalen, scaled, xlatex, xlatey, then the look record's bytes 12-33.
  std::array<std::uint8_t, kTweenLookBytes> look{};
  std::vector<std::vector<TweenPoint>> contours;
  friend bool operator==(const TweenRecord&, const TweenRecord&) = default;
};

struct Tween {
  int aspx = 17;
  int aspy = 20;
  int width = 512;
  int height = 400;
  std::vector<TweenRecord> records;
  friend bool operator==(const Tween&, const Tween&) = default;
};

std::vector<std::uint8_t> write_twn(const Tween& tween);

struct TwnRead {
  bool ok = false;
  Tween tween;
  std::string_view message;  // "~tweenq" or "~plyfilk" when not ok
};
TwnRead read_twn(std::span<const std::uint8_t> bytes);

// The tween of two outline lists (no records when either has no outline).
// (dx, dy) is the offset in pixels at which the artist laid the start shape
// over the end: the turn of a closed end contour is chosen for the start
// moved by it, and every record keeps it as its 'I' words (two's
// complement). The frames still run from the start where it is.
Tween pair_outlines(const ListNode* start, const ListNode* end, int dx = 0, int dy = 0);

// Frame f of n (0 the start, n - 1 the end) as an outline list of the
// record store: each record's look, its points at that fraction of the way.
// Null when n < 1 or the memory is not there.
ListNode* tween_frame(RecordStore& store, const Tween& tween, int f, int n);

// The current tween of the run.
struct TweenState {
  bool have = false;
  Tween tween;
  int frames = 5;  // the frames last drawn, start and end included
};

}  // namespace pictra

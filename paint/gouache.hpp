// The kernels of the gouache brush and pen and of the media presets: the
// settings and the levels that follow from them, the colour, response and
// hole tables, the stroke of the brush and of the pen, and the ART file.
// docs/gouache.md has the choices behind them.
//
// The brush lays a window of a 256-colour table in bands across the stroke
// (the pressure moves the window along the table), thins the paint toward
// one edge by the response table, and leaves gaps where the 64 x 64 bitmap
// of bristle holes has a bit set; the holes multiply once the stroke has
// used up its paint budget.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pictra {

constexpr int kGouacheColours = 256;
constexpr int kBristles = 31;
constexpr int kResponseSize = 2 * kBristles + 1;  // 63
constexpr int kHoleSide = 64;
constexpr int kHoleBytes = kHoleSide * kHoleSide / 8;  // 8 bytes a row
constexpr int kBrushImageWidth = 54;                   // scale(64, 17, 20)
constexpr int kBrushImageHeight = 64;
constexpr int kBrushImagePixels = kBrushImageWidth * kBrushImageHeight;
constexpr int kFullLoad = 1000;  // a load that never runs dry
constexpr std::uint32_t kShapeRed = 0x00FF0000;

// The sizes of the two tools.
constexpr int kGouacheMinSize = 1;
constexpr int kGouacheMaxSize = 31;
constexpr int kGouapenMinSize = 2;
constexpr int kGouapenMaxSize = 16;

enum GouacheSource { kSourcePenShadow = 1, kSourceRun = 2, kSourceImage = 3 };
enum GouacheShape { kShapeDisk = 0, kShapeImage = 1, kShapeCell = 2 };

struct GouacheSettings {
  int direction_a = 1;  // +1 / -1
  int direction_b = -1;
  int spread = 100;  // 0-100
  int reach = 100;   // 0-100
  int wetness = 100; // 0-100
  int load = kFullLoad;  // 0-1000
  int source = kSourcePenShadow;
  int shape = kShapeDisk;
  int tool_flag = 0;  // 0 the brush, 1 the pen
  bool operator==(const GouacheSettings&) const = default;
};

// scale(spread, 20, 100), 0-20.
int spread_level(int spread);
// scale(255, reach, 100).
int reach_width(int reach);
// scale(100 - wetness, 20, 100), 0-20.
int dryness_level(int wetness);
// The wetness a stored dryness level gives back: 100 - scale(level, 100,
// 20). Multiples of 5 come back exactly.
int wetness_of_dryness(int level);

using ColourTable = std::array<std::uint32_t, kGouacheColours>;
using ResponseTable = std::array<std::uint8_t, kResponseSize>;
using HoleBitmap = std::array<std::uint8_t, kHoleBytes>;
using Random = std::function<std::uint8_t()>;

// ---- Colour table ----

// Entry i = from + scale(to - from, i, 255) per component: entry 0 is
// `from`, entry 255 `to`; the attribute byte is 0.
ColourTable blend_table(std::uint32_t from, std::uint32_t to);
// From the key colours of a colour run: entry 0 the first, entry 255 the
// last, the entries between blended along the segments. An empty run gives
// black, one colour that colour throughout.
ColourTable run_table(std::span<const std::uint32_t> keys);
// From the pixels at the points 0 .. h of a line (h = points - 1, at most
// 255): entry 0 the first, entry 255 the last, entry i between the blend
// of points floor(t) and floor(t) + 1 at t = h i / 255. A line of h <= 1 is
// the blend from its first to its last point.
ColourTable line_table(std::span<const std::uint32_t> points);

// ---- Response table ----

// R[0 .. 62] for a spread level (0-20) and direction B: the curve falls
// from 255 at 0 to 0 at 62, read backward for direction B = +1.
ResponseTable response_table(int spread_level, int direction_b);

// ---- Hole bitmap ----

// The bit of position (c, row), 0-63 each; the leftmost position is the
// top bit of its byte. Positions outside the bitmap count as holes.
bool hole_at(const HoleBitmap& holes, int c, int row);
void set_hole(HoleBitmap& holes, int c, int row);
// The holes of a dryness level: none at 0, every bit at 20, otherwise
// each byte the AND of 11 - L random bytes (L < 10) or the OR of L - 9.
HoleBitmap dryness_holes(int level, const Random& random);
// Adds the holes of a brush image (54 x 64, row-major, row 0 first): its
// exactly black pixels, bitmap column c taking brush column
// scale(c - 32, 17, 20) + 27.
void add_shape_holes(HoleBitmap& holes, std::span<const std::uint32_t> brush);
// The brush image column a bitmap column reads.
int brush_column(int c);
// The scatter of a dry brush: `count` random holes within the reach of
// the size (1-31; other sizes scatter nothing).
void scatter_holes(HoleBitmap& holes, int size, int count, const Random& random);

// ---- Brush shape capture ----

// The brush image of a shape: black, then inside the disc of `radius` rows
// about the centre (27, 32), aspect-corrected, red where `picture` (read
// at brush positions) differs from the transparent colour.
std::vector<std::uint32_t> capture_shape(const std::function<std::uint32_t(int, int)>& picture, int radius,
                                         std::uint32_t transparent, int aspx, int aspy);

// ---- The stroke ----

// What a stroke reads: the tables and the settings of the moment.
struct GouacheTables {
  ColourTable colours{};
  ResponseTable response{};
  int response_direction = 0;  // the direction B the response table was built with
  HoleBitmap holes{};
};

struct GouacheDab {
  int size = 1;
  int tip = 0;       // percent
  int pressure = 0;  // 0-31, within the pressure limits
};

// The stroke in progress.
struct GouacheStroke {
  int a_prime = 1;
  int lx = 0, ly = 0;  // the last position
  int qx = 0, qy = 0;  // the reference point
  int u = 0, v = 0;    // the previous direction
  int length = 0;      // its length
  long travelled = 0;
  int budget = 0;
  bool mirrored = false;  // the first movement was looked at
  int small_radius = 0;
  int radius_range = 0;
  int pen_radius = 0;  // the pen's radius of the call before
};

// Where a stroke puts its pixels: the position and the write colour.
using GouachePlot = std::function<void(int x, int y, std::uint32_t colour)>;

struct GouacheContext {
  GouacheTables& tables;
  const GouacheSettings& settings;
  const Random& random;
  const GouachePlot& plot;
  int aspx = 17;
  int aspy = 20;
};

// The paint budget of a load: 2000 at full load, else load + scale(127 -
// r, load, 383) for a random byte r.
int paint_budget(int load, const Random& random);
// The reach window of a pressure: h = (p x 255) >> 5, start max(0, h -
// width), width max(0, h - start).
struct ReachWindow {
  int start = 0;
  int width = 0;
};
ReachWindow reach_window(int pressure, int width);

// The stroke start of the brush and the pen: the stroke state, the budget
// and the response table (rebuilt when direction B has changed). The
// caller rebuilds the hole bitmap.
void start_gouache_stroke(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y);
// One call of the brush after the start (the reversal of the B key is the
// caller's): nothing when the pen has not moved.
void gouache_brush_call(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y);
// One call of the pen after the start.
void gouache_pen_call(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y);
// The radius of the pen at a pressure.
int gouache_pen_radius(const GouacheDab& dab);

// ---- Presets and the ART file ----

// A preset's contents: the values of the parameter block, the colour table,
// the colour run's key colours (with the colour run as the source) and the
// brush image (with a brush shape; cell shapes are kept as images).
struct GouachePreset {
  GouacheSettings settings;
  std::uint32_t current = 0;
  std::uint32_t shadow = 0;
  std::uint32_t background = 0;
  int tip = 0;
  int pressure_low = 0;
  int pressure_high = 100;
  int draw_mode = 2;
  int size = 1;
  int transparency = 0;
  ColourTable colours{};
  std::vector<std::uint32_t> run;     // at most 32
  std::vector<std::uint32_t> brush;   // empty, or kBrushImagePixels
  bool operator==(const GouachePreset&) const = default;
};

// Why a preset value is out of its range (nullptr: none is).
const char* preset_fault(const GouachePreset& p);

// ART file layout (little-endian):
//
//   offset  size  header
//        0     2  "II"
//        2     2  header length, 14
//        4     2  version, 1
//        6     2  colour table size, 256
//        8     2  parameter block size, 32
//       10     2  bristle count, 31
//       12     2  number of presets
//       14        the presets; 4 zero bytes end the file
//
// Each preset: the 4-byte offset of its directory; the parameter block;
// the table as (red, green, blue, 0) entries; the run colours likewise
// (with the run as source); a 64 x 64 byte bitmap, non-zero where the
// brush is (with a brush shape); the directory: a 16-bit count (2-4) and
// entries of tag (16 bits), length and offset (32 bits each): 11 the
// block (32), 12 the table (1024), 13 the run (4 per colour), 14 the
// bitmap (4096).
//
// Parameter block (32 bytes):
//    0 current colour   4 shadow colour    8 background colour (r, g, b, 0)
//   12 run length      13 direction A     14 direction B (signed)
//   15 spread          16 dryness level   17 load (16 bits)
//   19 reach           20 source          21 shape (0 or 1)
//   22 tip size        23 lowest pressure 24 highest pressure (percent)
//   25 draw mode       26 size            27 transparency
//   28 tool flag       29 three zeros
//
// The presets are written in the order given; the loader gives them back
// in file order.
std::vector<std::uint8_t> encode_art(std::span<const GouachePreset> presets);

enum class ArtFault {
  kNone,
  kNotArt,     // the first word is not "II"
  kVersion,    // another version
  kHeader,     // a header length, table size, block size or bristle count of another kind
  kRead,       // a read past the end, an offset outside the file, a directory pointing back
  kTag,        // an entry tag it does not know
  kValue,      // a preset value out of its range, or a length that does not fit
};
struct ArtResult {
  ArtFault fault = ArtFault::kNone;
  int tag = 0;            // the unknown tag
  std::string detail;     // what was out of range
  bool header_read = false;  // the header is sound: the list is replaced
  std::vector<GouachePreset> presets;  // those read before the fault
};
// Reads any bytes. A header fault reads no preset; a fault in a preset
// keeps the presets before it.
ArtResult decode_art(std::span<const std::uint8_t> bytes);

}  // namespace pictra

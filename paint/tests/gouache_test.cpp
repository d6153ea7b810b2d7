// The gouache kernels: the tables, the brush and pen strokes, and the ART
// file's reader and writer.
#include "paint/gouache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/arith.hpp"
#include "paint/brushes.hpp"
#include "paint/random.hpp"

namespace pictra {
namespace {

// Packs as 0x00RRGGBB without masking, so each component must already be within 0-255 or it spills
// into its neighbour.
std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>((r << 16) | (g << 8) | b); }

TEST(GouacheTables, ColourTablesFromTheColoursTheRunAndALine) {
  const ColourTable grey = blend_table(0, 0x00FFFFFF);
  EXPECT_EQ(grey[0], 0u);
  EXPECT_EQ(grey[128], rgb(128, 128, 128));
  EXPECT_EQ(grey[255], 0x00FFFFFFu);

  // The run: entry 0 its first colour, 255 its last, the middle key at 128
  // (a = 128 x 2 = 256 lies one step into the second segment).
  const std::vector<std::uint32_t> keys = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
  const ColourTable run = run_table(keys);
  EXPECT_EQ(run[0], keys[0]);
  EXPECT_EQ(run[255], keys[2]);
  // Entry 127 gives a = 127 x 2 = 254, still in the first segment, so it must equal entry 254 of
  // the blend between the first two keys.
  EXPECT_EQ(run[127], blend_table(keys[0], keys[1])[254]);
  // A single key has no segment to blend along and fills the table with itself.
  EXPECT_EQ(run_table(std::vector<std::uint32_t>{rgb(1, 2, 3)})[200], rgb(1, 2, 3));

  // A line of 255 steps: entry i is the pixel at step i exactly.
  std::vector<std::uint32_t> line;
  // The blue component wraps several times along the line, so a table blended from the two ends
  // alone could not match.
  for (int k = 0; k <= 255; ++k) line.push_back(rgb(k, 255 - k, (k * 7) & 0xFF));
  const ColourTable sampled = line_table(line);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sampled[static_cast<std::size_t>(i)], line[static_cast<std::size_t>(i)]) << i;
  // Two points (h = 1) blend as the colours do; a longer line takes its ends.
  EXPECT_EQ(line_table(std::vector<std::uint32_t>{0, 0x00FFFFFF}), grey);
  const ColourTable three = line_table(std::vector<std::uint32_t>{rgb(10, 0, 0), rgb(20, 0, 0), rgb(30, 0, 0)});
  EXPECT_EQ(three[0], rgb(10, 0, 0));
  EXPECT_EQ(three[255], rgb(30, 0, 0));
}

TEST(GouacheTables, ResponseTableFallsFromFullToNothingAtEverySpread) {
  for (int level = 0; level <= 20; ++level) {
    const ResponseTable down = response_table(level, -1);
    EXPECT_EQ(down[0], 255) << level;
    EXPECT_EQ(down[62], 0) << level;
    const ResponseTable up = response_table(level, 1);
    // Direction 1 is the same curve read backwards, entry i against entry 62 - i, so the checks on
    // the falling table cover the rising one too.
    for (int i = 0; i < kResponseSize; ++i) ASSERT_EQ(up[static_cast<std::size_t>(i)], down[static_cast<std::size_t>(62 - i)]);
    for (int i = 1; i < kResponseSize; ++i) ASSERT_LE(down[static_cast<std::size_t>(i)], down[static_cast<std::size_t>(i - 1)]);
  }
  const ResponseTable linear = response_table(10, -1);
  // Level 10 is the straight line. At i = 31 the exact share is 127.5, which scale rounds up to
  // 128, leaving 255 - 128 = 127.
  for (int i = 0; i < kResponseSize; ++i) EXPECT_EQ(linear[static_cast<std::size_t>(i)], 255 - scale(255, i, 62)) << i;
  EXPECT_EQ(linear[31], 127);
  // A high spread stays high longer than a low one.
  EXPECT_GT(response_table(20, -1)[40], response_table(0, -1)[40]);
}

TEST(GouacheTables, HoleBitmapFromTheDrynessAndTheShape) {
  // A fixed seed makes the counts below repeatable. The lambda holds the state by reference, so
  // each bitmap continues the sequence and reordering the calls changes their bits.
  std::uint16_t state = 42;
  const Random random = [&state] { return next_random_byte(state); };
  const auto count = [](const HoleBitmap& h) {
    int n = 0;
    for (int r = 0; r < kHoleSide; ++r) {
      for (int c = 0; c < kHoleSide; ++c) n += hole_at(h, c, r) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(count(dryness_holes(0, random)), 0);
  EXPECT_EQ(count(dryness_holes(20, random)), 4096);
  // One bit in 64 of the 4096 is 64 holes, and all but one in 64 is 4032; the limits of 300 and
  // 3800 leave wide room for the random spread.
  const int few = count(dryness_holes(5, random));   // about one bit in 64
  const int many = count(dryness_holes(15, random));  // all but about one in 64
  EXPECT_GT(few, 0);
  EXPECT_LT(few, 300);
  EXPECT_GT(many, 3800);
  EXPECT_LT(many, 4096);
  EXPECT_TRUE(hole_at(HoleBitmap{}, -1, 0)) << "off the bitmap paints nothing";

  // The leftmost position is the top bit of the row's first byte.
  HoleBitmap one{};
  set_hole(one, 0, 2);
  // A row takes 8 bytes, so row 2 starts at byte 2 x 8 = 16.
  EXPECT_EQ(one[16], 0x80);

  // A shape: black is a hole, the brush's columns stretched over 64.
  std::vector<std::uint32_t> brush(kBrushImagePixels, kShapeRed);
  // One black pixel at row 10, column 27, in an otherwise red brush; bitmap column 32 is expected
  // to read that column.
  brush[static_cast<std::size_t>(10 * kBrushImageWidth + 27)] = 0;
  HoleBitmap shaped{};
  add_shape_holes(shaped, brush);
  EXPECT_EQ(brush_column(0), 0);
  EXPECT_EQ(brush_column(63), 53);
  EXPECT_TRUE(hole_at(shaped, 32, 10));
  EXPECT_FALSE(hole_at(shaped, 32, 11));
  // The 64 bitmap columns read only brush columns 0 to 53, so some are read twice. If column 33
  // also reads column 27, the single black pixel makes two holes.
  EXPECT_EQ(count(shaped), 1 + (brush_column(33) == 27 ? 1 : 0));
}

TEST(GouacheTables, ScatterStaysInsideTheBitmapAtEverySize) {
  std::uint16_t state = 7;
  const Random random = [&state] { return next_random_byte(state); };
  for (int size = 1; size <= kGouacheMaxSize; ++size) {
    HoleBitmap h{};
    scatter_holes(h, size, 5000, random);  // any index outside would trip the sanitiser
    int n = 0;
    // Counts bytes that hold a hole, not the holes themselves, which is enough to show that
    // something was scattered.
    for (std::uint8_t b : h) n += b != 0;
    EXPECT_GT(n, 0) << size;
  }
  HoleBitmap h{};
  scatter_holes(h, 200, 100, random);
  scatter_holes(h, 32, 100, random);
  EXPECT_EQ(h, HoleBitmap{}) << "sizes outside 1-31 scatter nothing";
}

// A stroke of the brush or the pen along a row, its pixels kept by
// position (the last colour written).
struct StrokeRun {
  GouacheSettings settings;
  GouacheTables tables;
  // Every StrokeRun starts from the same seed, so strokes with equal settings draw the same random
  // bytes.
  std::uint16_t state = 42;
  std::map<std::pair<int, int>, std::uint32_t> pixels;
  std::vector<int> per_call;  // the points painted by each call
  int size = 9;
  int pressure = 31;
  bool pen = false;

  // Builds the response and hole tables from the settings, starts the stroke at the first point,
  // then makes one brush or pen call for each further point. The colour table is left to the
  // caller, which must fill it beforehand if colours matter. The path needs at least one point.
  void run(const std::vector<std::pair<int, int>>& path) {
    const Random random = [this] { return next_random_byte(state); };
    int painted = 0;
    // Counts plots rather than distinct pixels, so a point plotted twice in a call adds two to the
    // count but keeps only its last colour.
    const GouachePlot plot = [&](int x, int y, std::uint32_t c) {
      pixels[{x, y}] = c;
      ++painted;
    };
    tables.response = response_table(spread_level(settings.spread), settings.direction_b);
    tables.response_direction = settings.direction_b;
    // Draws from the same random sequence as the stroke, so it has to stay ahead of the start for
    // results to repeat.
    tables.holes = dryness_holes(dryness_level(settings.wetness), random);
    const GouacheContext g{tables, settings, random, plot, 17, 20};
    const GouacheDab dab{size, 0, pressure};
    GouacheStroke st;
    start_gouache_stroke(st, g, dab, path[0].first, path[0].second);
    // Entry 0 belongs to the stroke start, so per_call[i] lines up with path[i].
    per_call.push_back(painted);
    for (std::size_t i = 1; i < path.size(); ++i) {
      painted = 0;
      if (pen) {
        gouache_pen_call(st, g, dab, path[i].first, path[i].second);
      } else {
        gouache_brush_call(st, g, dab, path[i].first, path[i].second);
      }
      per_call.push_back(painted);
    }
  }
};

// Gives n points, the first at x0; a negative step runs leftwards, so (200, 6, -3) ends at x =
// 185.
std::vector<std::pair<int, int>> row_path(int x0, int n, int step, int y = 100) {
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i < n; ++i) p.push_back({x0 + i * step, y});
  return p;
}

// Counts the visits of a whole disc at the same 17:20 aspect that StrokeRun passes on, so the
// result can be compared directly with per_call.
int disc_points(int r) {
  int n = 0;
  disc_visit(0, 0, r, 17, 20, [&](int, int) { ++n; });
  return n;
}

TEST(GouacheStroke, StartPaintsNothingAndAFullWetBrushPaintsWholeDiscs) {
  StrokeRun s;
  s.settings.spread = 98;  // level 20: the response table drops nothing
  // Each entry holds its own index, so a painted colour tells which table entry was chosen.
  for (int i = 0; i < 256; ++i) s.tables.colours[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
  s.run(row_path(100, 10, 3));
  EXPECT_EQ(s.per_call[0], 0) << "the stroke start paints nothing";
  for (std::size_t i = 1; i < s.per_call.size(); ++i) EXPECT_EQ(s.per_call[i], disc_points(7)) << i;  // radius (31 x 8) >> 5

  // Pen still: nothing.
  StrokeRun still;
  still.settings.spread = 98;
  // Three equal points give two calls without movement, and neither may paint.
  still.run({{50, 50}, {50, 50}, {50, 50}});
  EXPECT_EQ(still.per_call, (std::vector<int>{0, 0, 0}));
}

TEST(GouacheStroke, WetnessLoadAndReach) {
  // Wetness 0: every bit a hole, nothing painted.
  StrokeRun dry;
  dry.settings.wetness = 0;
  dry.settings.spread = 100;
  dry.run(row_path(100, 20, 4));
  EXPECT_TRUE(dry.pixels.empty());

  // Wetness 100 with a solid disk: no hole until the budget is used, then
  // the scatter makes holes.
  StrokeRun wet;
  wet.settings.spread = 100;
  wet.settings.load = 20;  // a budget of 20 .. 27 pixels
  wet.run(row_path(100, 40, 3));
  const int full = disc_points(7);
  EXPECT_EQ(wet.per_call[1], full);
  // Call 5 ends 5 x 3 = 15 pixels along, still short of the smallest budget of 20.
  EXPECT_EQ(wet.per_call[5], full);
  int thinner = 0;
  // Call 15 ends 45 pixels along, past the largest budget of 27. Of the 25 calls from there on,
  // more than 20 must lose points; a few may miss the random holes.
  for (std::size_t i = 15; i < wet.per_call.size(); ++i) thinner += wet.per_call[i] < full;
  EXPECT_GT(thinner, 20) << "the brush runs dry";

  // Load 1000 never scatters: the hole bitmap stays empty.
  StrokeRun full_load;
  full_load.settings.spread = 100;
  full_load.run(row_path(10, 150, 3));
  // The path is 149 x 3 = 447 pixels long, so a budget that could run out within it would leave
  // holes here.
  EXPECT_EQ(full_load.tables.holes, HoleBitmap{});

  // Reach 0: every dab in the single entry (p x 255) >> 5.
  for (int p : {0, 13, 31}) {
    StrokeRun narrow;
    narrow.settings.reach = 0;
    narrow.settings.spread = 100;
    narrow.pressure = p;
    for (int i = 0; i < 256; ++i) narrow.tables.colours[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    narrow.run(row_path(100, 5, 4));
    // Without this the loop below would pass on an empty stroke. Pressure 0 still has to paint,
    // with a radius of (0 x 8) >> 5 = 0.
    ASSERT_FALSE(narrow.pixels.empty());
    // Pressures 0, 13 and 31 select entries 0, 103 and 247; full pressure does not reach 255.
    for (const auto& [at, c] : narrow.pixels) ASSERT_EQ(c, static_cast<std::uint32_t>((p * 255) >> 5)) << p;
  }
}

TEST(GouacheStroke, BandsRunAcrossTheStrokeAndALeftwardStartMirrorsThem) {
  const auto band_above = [](bool leftward) {
    StrokeRun s;
    s.settings.spread = 100;
    for (int i = 0; i < 256; ++i) s.tables.colours[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    s.run(leftward ? row_path(200, 6, -3) : row_path(100, 6, 3));
    // Both columns are the fourth point of their path, 200 - 9 and 100 + 9, so the two strokes are
    // compared at the same stage.
    const int x = leftward ? 191 : 109;
    // Rows 106 and 94 lie six either side of the stroke, inside the radius of 7; at() throws if
    // either was not painted.
    return std::pair{s.pixels.at({x, 106}), s.pixels.at({x, 94})};
  };
  const auto [right_top, right_bottom] = band_above(false);
  // Gives the equalities below their meaning: if both sides had the same colour, a missing mirror
  // would go unnoticed.
  EXPECT_NE(right_top, right_bottom);
  const auto [left_top, left_bottom] = band_above(true);
  EXPECT_EQ(left_top, right_top) << "mirrored for a stroke that starts leftwards";
  EXPECT_EQ(left_bottom, right_bottom);
}

TEST(GouacheStroke, PenLaysTheDiscAlongItsLines) {
  StrokeRun s;
  s.pen = true;
  s.size = 5;
  s.settings.spread = 100;
  s.tables.colours.fill(7);
  // A single call spans 30 pixels, so the points between the ends are painted only if the pen
  // follows the line.
  s.run({{100, 100}, {130, 100}});
  EXPECT_EQ(s.per_call[0], 0);
  // Every point of the line is painted with the disc of radius
  // (4 x 31) >> 5 = 3 about it.
  for (int x = 100; x <= 130; ++x) EXPECT_EQ(s.pixels.count({x, 100}), 1u) << x;
  EXPECT_EQ(s.pixels.count({115, 103}), 1u);
  EXPECT_EQ(s.pixels.count({115, 104}), 0u);
}

// ---- ART ----

GouachePreset sample_preset(int k) {
  // k goes into the spread, load, current colour and colour table, so presets swapped or mixed up
  // on reading would compare unequal.
  GouachePreset p;
  p.settings.spread = 40 + k;
  p.settings.reach = 70;
  p.settings.wetness = 35;  // dryness 13, which gives 35 back
  p.settings.load = 600 + k;
  p.settings.direction_a = -1;
  p.current = rgb(200, 10, k);
  p.shadow = rgb(1, 2, 3);
  p.background = rgb(9, 9, 9);
  p.tip = 20;
  p.pressure_low = 10;
  p.pressure_high = 90;
  p.draw_mode = 14;
  p.size = 12;
  p.transparency = 50;
  for (int i = 0; i < 256; ++i) p.colours[static_cast<std::size_t>(i)] = rgb(i, k, 255 - i);
  // Preset 1 alone carries a colour run and a brush image, so the pair covers blocks with and
  // without the optional data.
  if (k == 1) {
    p.settings.source = kSourceRun;
    p.run = {rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3)};
    p.settings.shape = kShapeImage;
    p.brush.assign(kBrushImagePixels, 0);
    for (int i = 0; i < kBrushImagePixels; i += 3) p.brush[static_cast<std::size_t>(i)] = kShapeRed;
  }
  return p;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Low byte first. The top byte is widened before its shift because a value of 0x80 or more would
  // not fit a signed int. Nothing checks that at + 3 is inside the buffer.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Where the k-th preset's directory and parameter block are.
std::size_t directory_of(const std::vector<std::uint8_t>& b, int k) {
  // Follows the chain from the first link, just behind the 14-byte header. A directory is a 2-byte
  // count, 10 bytes per entry, then the link to the next directory; with two entries that link is
  // at dir + 22. The end mark is not tested, so k must be below the number of presets.
  std::size_t pos = 14;
  for (;;) {
    const std::size_t dir = u32_at(b, pos);
    if (k-- == 0) return dir;
    pos = dir + 2 + 10 * (b[dir] | (b[dir + 1] << 8));
  }
}
// Skips the 2-byte count and reads the offset at byte 6 of the first entry, so the parameter block
// has to be the directory's first entry.
std::size_t block_of(const std::vector<std::uint8_t>& b, int k) { return u32_at(b, directory_of(b, k) + 2 + 6); }

TEST(ArtFile, TwoPresetsComeBackAsTheyWereWritten) {
  const std::vector<GouachePreset> presets = {sample_preset(0), sample_preset(1)};
  const std::vector<std::uint8_t> bytes = encode_art(presets);
  // The header, then 4 + 32 + 1024 + 2 + 20 bytes for the first preset and
  // 4 + 32 + 1024 + 12 + 4096 + 2 + 40 for the second, then the end mark.
  EXPECT_EQ(bytes.size(), 14u + 1082u + 5210u + 4u);
  EXPECT_EQ(bytes[0], 'I');
  EXPECT_EQ(bytes[12], 2);
  // The end mark is a zero link where the next directory's offset would stand.
  EXPECT_EQ(u32_at(bytes, bytes.size() - 4), 0u);
  const ArtResult read = decode_art(bytes);
  ASSERT_EQ(read.fault, ArtFault::kNone) << read.detail;
  ASSERT_EQ(read.presets.size(), 2u);
  EXPECT_EQ(read.presets[0], presets[0]);
  EXPECT_EQ(read.presets[1], presets[1]);
  // Encoding again must give identical bytes, which also covers anything the preset comparison
  // does not look at.
  EXPECT_EQ(encode_art(read.presets), bytes);
  // Wetness comes back through its dryness level.
  GouachePreset odd = sample_preset(0);
  // The file keeps the dryness level, not the wetness. 37 falls into level 13, which reads back as
  // 35.
  odd.settings.wetness = 37;
  EXPECT_EQ(decode_art(encode_art(std::vector{odd})).presets.at(0).settings.wetness, 35);
}

TEST(ArtFile, BadFilesAreRefusedKeepingThePresetsBefore) {
  const std::vector<std::uint8_t> good = encode_art(std::vector{sample_preset(0), sample_preset(1)});
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    ArtFault fault;
    // Whether header_read is expected to be set; it separates faults in the header from those
    // found later among the presets.
    bool header;
    std::size_t kept;
  };
  // Writes the low byte first, as the file stores its numbers, and overwrites in place so that
  // every offset behind it stays valid.
  const auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // Header fields are patched at fixed offsets, preset fields through directory_of and block_of. A
  // fault in the second preset keeps one preset, a fault in the first keeps none. The last case is
  // no fault: a count of 1 ends the reading although a second preset follows.
  const Case cases[] = {
      {"not II", [](auto& b) { b[1] = 'M'; }, ArtFault::kNotArt, false, 0},
      {"version 2", [&](auto& b) { put16(b, 4, 2); }, ArtFault::kVersion, false, 0},
      {"table size 300", [&](auto& b) { put16(b, 6, 300); }, ArtFault::kHeader, false, 0},
      {"block size 33", [&](auto& b) { put16(b, 8, 33); }, ArtFault::kHeader, false, 0},
      {"bristles 40", [&](auto& b) { put16(b, 10, 40); }, ArtFault::kHeader, false, 0},
      {"header cut", [](auto& b) { b.resize(9); }, ArtFault::kRead, false, 0},
      {"tag 15", [&](auto& b) { put16(b, directory_of(b, 0) + 2, 15); }, ArtFault::kTag, true, 0},
      {"second size 200", [&](auto& b) { b[block_of(b, 1) + 26] = 200; }, ArtFault::kValue, true, 1},
      {"second size 32", [&](auto& b) { b[block_of(b, 1) + 26] = 32; }, ArtFault::kValue, true, 1},
      {"second run length 40", [&](auto& b) { b[block_of(b, 1) + 12] = 40; }, ArtFault::kValue, true, 1},
      {"second dryness 21", [&](auto& b) { b[block_of(b, 1) + 16] = 21; }, ArtFault::kValue, true, 1},
      {"second direction 2", [&](auto& b) { b[block_of(b, 1) + 13] = 2; }, ArtFault::kValue, true, 1},
      {"second load 1001", [&](auto& b) { put16(b, block_of(b, 1) + 17, 1001); }, ArtFault::kValue, true, 1},
      {"second pressures crossed", [&](auto& b) { b[block_of(b, 1) + 23] = 95; }, ArtFault::kValue, true, 1},
      {"second draw mode 3", [&](auto& b) { b[block_of(b, 1) + 25] = 3; }, ArtFault::kValue, true, 1},
      {"second flag 2", [&](auto& b) { b[block_of(b, 1) + 28] = 2; }, ArtFault::kValue, true, 1},
      {"second source 4", [&](auto& b) { b[block_of(b, 1) + 20] = 4; }, ArtFault::kValue, true, 1},
      {"shape 1 without a bitmap", [&](auto& b) { b[block_of(b, 0) + 21] = 1; }, ArtFault::kValue, true, 0},
      {"second directory points back",
       [&](auto& b) {
         // The link behind the first directory's count and two entries, 2 + 20 bytes. Aimed back
         // at the first directory, it would make a reader that trusts links go round for ever.
         const std::size_t second = directory_of(b, 0) + 2 + 20;
         const std::uint32_t first_dir = static_cast<std::uint32_t>(directory_of(b, 0));
         for (int i = 0; i < 4; ++i) b[second + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first_dir >> (8 * i));
       },
       ArtFault::kRead, true, 1},
      {"data offset past the end",
       [&](auto& b) { b[directory_of(b, 1) + 2 + 10 * 1 + 9] = 0x7F; }, ArtFault::kRead, true, 1},
      {"truncated", [](auto& b) { b.resize(b.size() - 100); }, ArtFault::kRead, true, 1},
      {"count of 1 stops early", [&](auto& b) { put16(b, 12, 1); }, ArtFault::kNone, true, 1},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so the changes never add up.
    std::vector<std::uint8_t> b = good;
    c.change(b);
    const ArtResult r = decode_art(b);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    EXPECT_EQ(r.header_read, c.header) << c.what;
    EXPECT_EQ(r.presets.size(), c.kept) << c.what;
    if (c.fault == ArtFault::kTag) {
      EXPECT_EQ(r.tag, 15) << c.what;
    }
  }
  // Every cut of the file reads as far as it goes.
  for (std::size_t n = 0; n < good.size(); n += 97) {
    std::vector<std::uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    const ArtResult r = decode_art(b);
    EXPECT_NE(r.fault, ArtFault::kNone) << n;
  }
}

}  // namespace
}  // namespace pictra

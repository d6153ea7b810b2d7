/*
 * Paints gouache strokes from three tables (colours, response and holes) and converts presets to
 * and from the ART file. start_gouache_stroke comes first: it resets the stroke state and settles
 * the radii, the paint budget and the response table. Then gouache_brush_call lays a disc at the
 * new position, or gouache_pen_call runs discs along the way to it; both leave the choice of
 * colour, or of no paint, to gouache_point. The holes and the response direction sit in the
 * context's tables and change during a stroke. decode_art reads the layout encode_art writes and
 * checks presets with preset_fault.
 */
#include "paint/gouache.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "outline/trig.hpp"
#include "paint/brushes.hpp"
#include "paint/lines.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

namespace {

// from + scale(to - from, a, b) per component.
std::uint32_t blend(std::uint32_t from, std::uint32_t to, int a, int b) {
  const auto one = [&](int f, int t) { return f + scale(t - f, a, b); };
  return make_colour(one(red(from), red(to)), one(green(from), green(to)), one(blue(from), blue(to)));
}

}  // namespace

int spread_level(int spread) { return scale(spread, 20, 100); }
int reach_width(int reach) { return scale(255, reach, 100); }
int dryness_level(int wetness) { return scale(100 - wetness, 20, 100); }
// One dryness level stands for five points of wetness, so a wetness that has been through the ART
// file comes back as a multiple of five.
int wetness_of_dryness(int level) { return 100 - scale(level, 100, 20); }

// ---- Colour table ----

ColourTable blend_table(std::uint32_t from, std::uint32_t to) {
  ColourTable t{};
  for (int i = 0; i < kGouacheColours; ++i) t[static_cast<std::size_t>(i)] = blend(from, to, i, 255);
  return t;
}

// Spreads the keys evenly over the table. With three keys, entry 128 has a = 256, so it lies 1/255
// of the way from key 1 to key 2. No keys give a zeroed table, one key fills it with that colour.
ColourTable run_table(std::span<const std::uint32_t> keys) {
  ColourTable t{};
  const int n = static_cast<int>(keys.size());
  if (n == 0) return t;
  for (int i = 0; i < kGouacheColours; ++i) {
    const int a = i * (n - 1);
    const int k = a / 255;
    const int f = a % 255;
    const std::uint32_t from = keys[static_cast<std::size_t>(k)];
    // At entry 255 k is already the last key and f is 0; the minimum keeps the unused partner
    // inside the span.
    const std::uint32_t to = keys[static_cast<std::size_t>(std::min(k + 1, n - 1))];
    t[static_cast<std::size_t>(i)] = blend(from, to, f, 255);
  }
  return t;
}

ColourTable line_table(std::span<const std::uint32_t> points) {
  if (points.empty()) return ColourTable{};
  // At most the first 256 points count. One point gives h = 0, and the blend below then runs from
  // that point to itself.
  const int h = std::min(static_cast<int>(points.size()) - 1, 255);
  if (h <= 1) return blend_table(points.front(), points[static_cast<std::size_t>(h)]);
  ColourTable t{};
  for (int i = 0; i < kGouacheColours; ++i) {
    const int ht = h * i;
    const int k = ht / 255;
    const std::uint32_t from = points[static_cast<std::size_t>(k)];
    const std::uint32_t to = points[static_cast<std::size_t>(std::min(k + 1, h))];
    t[static_cast<std::size_t>(i)] = blend(from, to, ht % 255, 255);
  }
  return t;
}

// ---- Response table ----

ResponseTable response_table(int spread_level, int direction_b) {
  // Levels 0 to 20 become exponents around a straight line. Both branches fall from 255 at b = 0
  // to 0 at b = 62: a higher level holds the value near 255 for longer, a lower one drops it
  // sooner, and levels 9 and 10 are both the plain ramp.
  const int e = std::clamp(spread_level, 0, 20) - 10;
  const auto curve = [e](int b) {
    int t = 255;
    if (e >= 0) {
      for (int k = 0; k < e + 1; ++k) t = scale(t, b, 62);
      return 255 - t;
    }
    for (int k = 0; k < -e; ++k) t = scale(t, 62 - b, 62);
    return t;
  };
  ResponseTable r{};
  for (int i = 0; i < kResponseSize; ++i) {
    // A negative direction stores the falling curve as it is, a positive one stores it mirrored,
    // so the strong end lies at the high indices.
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(curve(direction_b < 0 ? i : 62 - i));
  }
  return r;
}

// ---- Hole bitmap ----

bool hole_at(const HoleBitmap& holes, int c, int row) {
  // Cells outside the bitmap count as holes, so a disc point that falls beyond the pattern gets no
  // paint.
  if (c < 0 || c >= kHoleSide || row < 0 || row >= kHoleSide) return true;
  return (holes[static_cast<std::size_t>(row * 8 + c / 8)] & (0x80 >> (c % 8))) != 0;
}

void set_hole(HoleBitmap& holes, int c, int row) {
  if (c < 0 || c >= kHoleSide || row < 0 || row >= kHoleSide) return;
  // Eight bytes make a row and the leftmost column is the high bit: column 10 of row 2 is bit 0x20
  // of byte 17.
  holes[static_cast<std::size_t>(row * 8 + c / 8)] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
}

HoleBitmap dryness_holes(int level, const Random& random) {
  HoleBitmap h{};
  if (level <= 0) return h;
  if (level >= 20) {
    h.fill(0xFF);
    return h;
  }
  for (std::uint8_t& byte : h) {
    if (level < 10) {
      std::uint8_t b = 0xFF;
      // With uniform random bytes each AND halves the chance that a bit survives: level 9 takes
      // two bytes and leaves about 1/4 holes, level 1 takes ten and leaves about 1/1024.
      for (int k = 0; k < 11 - level; ++k) b &= random();
      byte = b;
    } else {
      std::uint8_t b = 0;
      // From level 10 up the bytes are ORed instead, so the share of holes climbs from 1/2 at
      // level 10 to 1023/1024 at level 19.
      for (int k = 0; k < level - 9; ++k) b |= random();
      byte = b;
    }
  }
  return h;
}

// Maps a column of the square hole bitmap to one of the brush image, whose pixels are wider, at 17
// to 20 about the centres 32 and 27: column 52 becomes 17 + 27 = 44. Neighbouring columns can
// share an image column.
int brush_column(int c) { return scale(c - 32, 17, 20) + 27; }

void add_shape_holes(HoleBitmap& holes, std::span<const std::uint32_t> brush) {
  // The image is indexed without further checks below, so one of another size, such as the empty
  // brush of a disk shape, adds no holes.
  if (brush.size() != static_cast<std::size_t>(kBrushImagePixels)) return;
  for (int row = 0; row < kHoleSide; ++row) {
    for (int c = 0; c < kHoleSide; ++c) {
      const int bc = brush_column(c);
      if (brush[static_cast<std::size_t>(row * kBrushImageWidth + bc)] == 0) set_hole(holes, c, row);
    }
  }
}

void scatter_holes(HoleBitmap& holes, int size, int count, const Random& random) {
  if (size < kGouacheMinSize || size > kGouacheMaxSize) return;
  for (int i = 0; i < count; ++i) {
    // Two statements fix the order of the draws; within one expression the compiler could call
    // them either way round. A cell may be hit twice, so count is the most that can be added, and
    // no hole is ever closed here.
    const int r1 = random();
    const int r2 = random();
    const int c = (r1 * size) / 128;
    const int index = 8 * (32 - size) + ((r2 * size) >> 4) + ((32 - size + c) >> 3);
    // Sizes 1-31 keep the index below 510; the check keeps any other
    // arithmetic from leaving the bitmap.
    if (index < 0 || index >= kHoleBytes) continue;
    holes[static_cast<std::size_t>(index)] |= static_cast<std::uint8_t>(1 << (c % 8));
  }
}

// ---- Brush shape capture ----

std::vector<std::uint32_t> capture_shape(const std::function<std::uint32_t(int, int)>& picture, int radius,
                                         std::uint32_t transparent, int aspx, int aspy) {
  std::vector<std::uint32_t> brush(static_cast<std::size_t>(kBrushImagePixels), 0);
  const int cx = kBrushImageWidth / 2;
  const int cy = kBrushImageHeight / 2;
  disc_visit(cx, cy, radius, aspx, aspy, [&](int x, int y) {
    if (x < 0 || x >= kBrushImageWidth || y < 0 || y >= kBrushImageHeight) return;
    // Only the 24 colour bits are compared, so a differing attribute byte does not make a pixel
    // part of the shape.
    if ((picture(x, y) & 0x00FFFFFF) != (transparent & 0x00FFFFFF)) {
      brush[static_cast<std::size_t>(y * kBrushImageWidth + x)] = kShapeRed;
    }
  });
  return brush;
}

// ---- The stroke ----

int paint_budget(int load, const Random& random) {
  // The full load draws no random byte, and dry_out exempts it from drying whatever distance is
  // covered.
  if (load == kFullLoad) return 2000;
  const int r = random();
  // The budget varies by about a third of the load either way: a load of 383 gives 510 for a byte
  // of 0 and 255 for a byte of 255.
  return load + scale(127 - r, load, 383);
}

// Pressure runs to 32 and sets the upper end of the window. Pressure 16 with width 51 gives h =
// 127, start 76 and width 51; at pressure 4 h is only 31, so the window shrinks to start 0 and
// width 31.
ReachWindow reach_window(int pressure, int width) {
  const int h = (pressure * 255) >> 5;
  const int s = std::max(0, h - width);
  return ReachWindow{s, std::max(0, h - s)};
}

namespace {

constexpr int kScatterCount = kHoleBytes / 2;

// The direction of one call: (dx, dy) in square units and its length.
struct Direction {
  int dx = 0;
  int dy = 0;
  int n = 0;
};

// The point rule at (x, y) of a disc of radius m about (cx, cy).
void gouache_point(const GouacheStroke& st, const GouacheContext& g, const ReachWindow& reach, const Direction& d,
                   int m, int cx, int cy, int x, int y) {
  const int diameter = m > 0 ? 2 * m : 1;
  // Column offsets are stretched by 20/17 to square units, the same units as the direction, before
  // the two are combined.
  const int ox = scale(x - cx, 20, 17);
  const int oy = y - cy;
  // The signed distance of the point from the line of travel through the centre. It divides by
  // d.n, so callers must not come here with a length of 0.
  const int across = scale(oy, d.dx, d.n) - scale(ox, d.dy, d.n);
  const int f_plus = std::clamp(m + across, 0, diameter);
  const int f_minus = std::clamp(m - across, 0, diameter);
  // One edge of the stroke takes the first colour of the reach window and the other the last; the
  // sign of a_prime decides which edge is which.
  const int index = (st.a_prime < 0 ? f_plus : f_minus) * reach.width / diameter + reach.start;
  const std::uint32_t colour = g.tables.colours[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  if (spread_level(g.settings.spread) != 20) {
    // mirror_first negates the table's direction but leaves its contents, so a mismatch with the
    // setting marks a mirrored stroke, which reads the response from the other edge.
    const int f = g.tables.response_direction == g.settings.direction_b ? f_minus : f_plus;
    const int k = std::clamp(f * 62 / diameter, 0, 62);
    const int q = g.random();
    // A response of 255 passes for any byte, one of 0 only for a byte of 0. At spread level 20
    // this test is skipped and no random byte is drawn.
    if (g.tables.response[static_cast<std::size_t>(k)] < q) return;
  }
  // The bitmap is centred on the disc and moves with it, so a hole leaves an unpainted streak
  // along the stroke.
  if (hole_at(g.tables.holes, ox + 32, oy + 32)) return;
  g.plot(x, y, colour);
}

void dry_out(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab) {
  // Once the budget is passed, each further call adds holes to the shared bitmap, so the stroke
  // breaks up gradually instead of stopping.
  if (st.travelled > st.budget && g.settings.load != kFullLoad) {
    scatter_holes(g.tables.holes, dab.size, kScatterCount, g.random);
  }
}

// The first movement of a stroke: one that starts leftwards mirrors the
// pattern.
void mirror_first(GouacheStroke& st, const GouacheContext& g, const Direction& d) {
  // The flag is set at the first call with a real length, whichever way it goes, so a later turn
  // to the left cannot flip the pattern in mid-stroke.
  if (st.mirrored || d.n <= 0) return;
  st.mirrored = true;
  if (d.dx < 0) {
    st.a_prime = -st.a_prime;
    g.tables.response_direction = -g.tables.response_direction;
  }
}

Direction raw_direction(GouacheStroke& st, int x, int y) {
  // (qx, qy) is an older point than the last one, which steadies the direction over small moves.
  // When it shares the new x it gives no horizontal part, so the last point takes its place. The
  // length is left at 0 for the caller to fill in.
  if (st.qx == x) {
    st.qx = st.lx;
    st.qy = st.ly;
  }
  return Direction{scale(x - st.qx, 20, 17), y - st.qy, 0};
}

void keep_distance(GouacheStroke& st, int x, int y) {
  // The older point must take the last position before that is overwritten below. It stays put
  // during purely vertical movement.
  if (st.lx != x) {
    st.qx = st.lx;
    st.qy = st.ly;
  }
  // Distance is counted as |dx| + |dy| and stops growing once it exceeds the budget, which is all
  // dry_out needs to know.
  if (st.travelled <= st.budget) st.travelled += std::abs(y - st.ly) + std::abs(x - st.lx);
  st.lx = x;
  st.ly = y;
}

// Keeps the low 16 bits as a signed number: 40000 becomes -25536.
std::int16_t low16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

}  // namespace

void start_gouache_stroke(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y) {
  st = GouacheStroke{};
  st.a_prime = g.settings.direction_a;
  st.lx = st.qx = x;
  st.ly = st.qy = y;
  // With size 21 and tip 50 the small radius is 10 and the range 10, so pressure 16 gives radius
  // 15 and pressure 32 gives 20, one less than the size.
  st.small_radius = ((dab.size - 1) * dab.tip) / 100;
  st.radius_range = dab.size - st.small_radius - 1;
  st.budget = paint_budget(g.settings.load, g.random);
  // A mirrored stroke leaves the table's direction negated, so the next start finds a mismatch
  // here and restores table and direction together. The holes are not touched, so those scattered
  // by an earlier stroke remain unless the caller replaces them.
  if (g.settings.direction_b != g.tables.response_direction) {
    g.tables.response = response_table(spread_level(g.settings.spread), g.settings.direction_b);
    g.tables.response_direction = g.settings.direction_b;
  }
  st.pen_radius = gouache_pen_radius(dab);
}

void gouache_brush_call(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y) {
  // Without movement nothing happens, not even drying, so a resting pen does not use up the
  // pattern.
  if (x == st.lx && y == st.ly) return;
  dry_out(st, g, dab);
  const ReachWindow reach = reach_window(dab.pressure, reach_width(g.settings.reach));
  const int m = std::max(0, ((dab.pressure * st.radius_range) >> 5) + st.small_radius);
  Direction d = raw_direction(st, x, y);
  const int half = m >> 1;
  // A move shorter than half the radius that does not turn back on the previous direction (dot
  // product, wrapped to 16 bits, at least -1) is too short to steer by alone, so the previous
  // direction is added. With half 8, a move of (2, 1) after (6, 2) of length 6 becomes (8, 3).
  if (std::abs(d.dx) + std::abs(d.dy) < half && low16(low16(d.dx * st.u) + low16(d.dy * st.v)) >= -1) {
    // A previous direction longer than half the radius is halved first, so old movement does not
    // build up and outweigh the new.
    if (half < st.length) {
      st.u >>= 1;
      st.v >>= 1;
    }
    d.dx += st.u;
    d.dy += st.v;
  }
  st.u = d.dx;
  st.v = d.dy;
  d.n = hypotenuse(d.dx, d.dy);
  st.length = d.n;
  mirror_first(st, g, d);
  if (d.n > 0) {
    disc_visit(x, y, m, g.aspx, g.aspy, [&](int px, int py) { gouache_point(st, g, reach, d, m, x, y, px, py); });
  }
  keep_distance(st, x, y);
}

int gouache_pen_radius(const GouacheDab& dab) {
  const int a = ((dab.size - 1) * dab.tip) / 100;
  return (((dab.size - a - 1) * dab.pressure) >> 5) + a;
}

// Unlike the brush call this has no early return, so a change of pressure alone can still paint if
// an older point gives a direction.
void gouache_pen_call(GouacheStroke& st, const GouacheContext& g, const GouacheDab& dab, int x, int y) {
  dry_out(st, g, dab);
  const int r = gouache_pen_radius(dab);
  const int previous = st.pen_radius;
  // One segment for each step of the radius and a last one at the new radius: from radius 2 to 5
  // over 10 pixels there are four, with steps of 2. Radii 2, 3 and 4 end at 2, 4 and 6, and radius
  // 5 runs on to 10.
  const int k = std::abs(r - previous) + 1;
  const int step_x = (x - st.lx) / k;
  const int step_y = (y - st.ly) / k;
  const ReachWindow reach = reach_window(dab.pressure, reach_width(g.settings.reach));
  Direction d = raw_direction(st, x, y);
  d.n = hypotenuse(d.dx, d.dy);
  mirror_first(st, g, d);
  if (d.n > 0) {
    int cx = st.lx;
    int cy = st.ly;
    const auto line_to = [&](int ex, int ey, int rho) {
      if (rho <= 0) {
        // A radius of 0 draws a plain line in the window's first colour. Only the centre cell is
        // tested, so the whole segment is drawn or none of it, and the spread plays no part.
        if (!hole_at(g.tables.holes, 32, 32)) {
          const std::uint32_t colour = g.tables.colours[static_cast<std::size_t>(reach.start)];
          for_each_line_point(cx, cy, ex, ey, [&](int px, int py) { g.plot(px, py, colour); });
        }
      } else {
        for_each_line_point(cx, cy, ex, ey, [&](int lx, int ly) {
          disc_visit(lx, ly, rho, g.aspx, g.aspy,
                     [&](int px, int py) { gouache_point(st, g, reach, d, rho, lx, ly, px, py); });
        });
      }
      cx = ex;
      cy = ey;
    };
    const int dir = r > previous ? 1 : -1;
    for (int rho = previous; rho != r; rho += dir) line_to(cx + step_x, cy + step_y, rho);
    // Ending on (x, y) itself takes up what the integer steps left over; the loop does not run
    // when the radius is unchanged.
    line_to(x, y, r);
  }
  st.pen_radius = r;
  keep_distance(st, x, y);
}

// ---- Presets ----

namespace {

bool valid_draw_mode(int code) {
  switch (code) {
    case mode::kNormal:
    case mode::kComplement:
    case mode::kTransparent:
    case mode::kTint:
    case mode::kValuate:
    case mode::kSaturate:
    case mode::kColourise:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Names the first setting out of range, or returns null when there is none. The tool flag is
// tested first because the size limits depend on it.
const char* preset_fault(const GouachePreset& p) {
  const GouacheSettings& s = p.settings;
  if (s.tool_flag != 0 && s.tool_flag != 1) return "tool flag";
  const int lo = s.tool_flag == 0 ? kGouacheMinSize : kGouapenMinSize;
  const int hi = s.tool_flag == 0 ? kGouacheMaxSize : kGouapenMaxSize;
  if (p.size < lo || p.size > hi) return "size";
  if ((s.direction_a != 1 && s.direction_a != -1) || (s.direction_b != 1 && s.direction_b != -1)) return "direction";
  if (s.spread < 0 || s.spread > 100) return "spread";
  if (s.wetness < 0 || s.wetness > 100) return "wetness";
  if (s.load < 0 || s.load > kFullLoad) return "load";
  if (s.reach < 0 || s.reach > 100) return "reach";
  if (s.source < kSourcePenShadow || s.source > kSourceImage) return "colour source";
  if (s.shape < kShapeDisk || s.shape > kShapeCell) return "brush shape";
  // A brush image must be present exactly when the shape is not the disk.
  if ((s.shape != kShapeDisk) != !p.brush.empty()) return "brush shape";
  if (!p.brush.empty() && p.brush.size() != static_cast<std::size_t>(kBrushImagePixels)) return "brush shape";
  if (p.tip < 0 || p.tip > 100) return "tip size";
  if (p.pressure_low < 0 || p.pressure_low > p.pressure_high || p.pressure_high > 100) return "pressure";
  if (!valid_draw_mode(p.draw_mode)) return "draw mode";
  if (p.transparency < 0 || p.transparency > 100) return "transparency";
  if (p.run.size() > 32) return "run length";
  return nullptr;
}

// ---- The ART file ----

namespace {

constexpr int kHeaderBytes = 14;
constexpr int kBlockBytes = 32;
constexpr int kTableBytes = kGouacheColours * 4;
constexpr int kBitmapBytes = 4 * (kBristles + 1) * (kBristles + 1);
constexpr int kTagBlock = 11, kTagTable = 12, kTagRun = 13, kTagBitmap = 14;

class Writer {
 public:
  // Keeps the low byte, so a direction of -1 is stored as 0xFF, which Reader::s8 turns back into
  // -1. The wider writes go through here, low byte first.
  void u8(int v) { bytes.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
  void u16(int v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  }
  void colour(std::uint32_t c) {
    u8(red(c));
    u8(green(c));
    u8(blue(c));
    u8(0);
  }
  // Overwrites four bytes already written; it does not extend the buffer.
  void put32_at(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t pos() const { return static_cast<std::uint32_t>(bytes.size()); }
  std::vector<std::uint8_t> bytes;
};

struct Entry {
  int tag;
  std::uint32_t length;
  std::uint32_t offset;
};

}  // namespace

// Values are written unchecked and cut to their field widths, so presets should have passed
// preset_fault beforehand; decode_art refuses a file whose values fail it.
std::vector<std::uint8_t> encode_art(std::span<const GouachePreset> presets) {
  Writer w;
  w.bytes.insert(w.bytes.end(), {'I', 'I'});
  w.u16(kHeaderBytes);
  w.u16(1);
  w.u16(kGouacheColours);
  w.u16(kBlockBytes);
  w.u16(kBristles);
  w.u16(static_cast<int>(presets.size()));
  for (const GouachePreset& p : presets) {
    const std::size_t head = w.bytes.size();
    // Room for the offset of this preset's directory, which is known only after the data is
    // written and is filled in by put32_at.
    w.u32(0);
    std::vector<Entry> entries;
    // A run is saved only when it is the colour source; with another source it is dropped and its
    // length stored as 0.
    const bool with_run = p.settings.source == kSourceRun && !p.run.empty();
    entries.push_back({kTagBlock, kBlockBytes, w.pos()});
    w.colour(p.current);
    w.colour(p.shadow);
    w.colour(p.background);
    w.u8(with_run ? static_cast<int>(p.run.size()) : 0);
    w.u8(p.settings.direction_a);
    w.u8(p.settings.direction_b);
    w.u8(p.settings.spread);
    w.u8(dryness_level(p.settings.wetness));
    w.u16(p.settings.load);
    w.u8(p.settings.reach);
    w.u8(p.settings.source);
    // Shapes other than the disk are all stored as 1, their form being carried by the bitmap
    // entry.
    w.u8(p.settings.shape == kShapeDisk ? 0 : 1);
    w.u8(p.tip);
    w.u8(p.pressure_low);
    w.u8(p.pressure_high);
    w.u8(p.draw_mode);
    w.u8(p.size);
    w.u8(p.transparency);
    w.u8(p.settings.tool_flag);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    entries.push_back({kTagTable, kTableBytes, w.pos()});
    for (std::uint32_t c : p.colours) w.colour(c);
    if (with_run) {
      entries.push_back({kTagRun, static_cast<std::uint32_t>(4 * p.run.size()), w.pos()});
      for (std::uint32_t c : p.run) w.colour(c);
    }
    if (!p.brush.empty()) {
      entries.push_back({kTagBitmap, kBitmapBytes, w.pos()});
      for (int row = 0; row < kHoleSide; ++row) {
        for (int c = 0; c < kHoleSide; ++c) {
          const std::uint32_t px = p.brush[static_cast<std::size_t>(row * kBrushImageWidth + brush_column(c))];
          w.u8(px != 0 ? 1 : 0);
        }
      }
    }
    const std::uint32_t directory = w.pos();
    w.u16(static_cast<int>(entries.size()));
    for (const Entry& e : entries) {
      w.u16(e.tag);
      w.u32(e.length);
      w.u32(e.offset);
    }
    w.put32_at(head, directory);
  }
  // A zero in place of a directory offset ends the list.
  w.u32(0);
  // bytes is a member of a local object, so without the move it would be copied.
  return std::move(w.bytes);
}

namespace {

// Reads within the file: every read checks its end against the size in 64
// bits and fails instead of reading past it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool has(std::int64_t at, std::int64_t n) const {
    return at >= 0 && n >= 0 && at + n <= static_cast<std::int64_t>(b_.size());
  }
  // This and the readers built on it index without a check; the caller must have covered the range
  // with has.
  int u8(std::int64_t at) const { return b_[static_cast<std::size_t>(at)]; }
  int s8(std::int64_t at) const { return static_cast<std::int8_t>(b_[static_cast<std::size_t>(at)]); }
  int u16(std::int64_t at) const { return u8(at) | (u8(at + 1) << 8); }
  std::uint32_t u32(std::int64_t at) const {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  }
  // (red, green, blue, 0): each byte rescaled from the largest component
  // value to 255, which for bytes is 255 itself.
  std::uint32_t colour(std::int64_t at) const {
    const auto c = [&](int i) { return scale(u8(at + i), 255, 255); };
    return make_colour(c(0), c(1), c(2));
  }

 private:
  std::span<const std::uint8_t> b_;
};

}  // namespace

ArtResult decode_art(std::span<const std::uint8_t> bytes) {
  ArtResult out;
  const Reader r(bytes);
  if (!r.has(0, 2) || r.u8(0) != 'I' || r.u8(1) != 'I') {
    out.fault = ArtFault::kNotArt;
    return out;
  }
  if (!r.has(0, kHeaderBytes)) {
    out.fault = ArtFault::kRead;
    return out;
  }
  // The version comes before the layout sizes, so a file of another version is reported as such
  // and not as a bad header.
  if (r.u16(4) != 1) {
    out.fault = ArtFault::kVersion;
    return out;
  }
  if (r.u16(2) != kHeaderBytes || r.u16(6) != kGouacheColours || r.u16(8) != kBlockBytes || r.u16(10) != kBristles) {
    out.fault = ArtFault::kHeader;
    return out;
  }
  out.header_read = true;
  const int count = r.u16(12);
  std::int64_t pos = kHeaderBytes;
  std::int64_t last_directory = kHeaderBytes - 1;
  // Presets decoded before the fault stay in the result, so a caller can receive both.
  const auto fail = [&out](ArtFault f, std::string detail = {}) {
    out.fault = f;
    out.detail = std::move(detail);
    return out;
  };
  for (int n = 0; n < count; ++n) {
    if (!r.has(pos, 4)) return fail(ArtFault::kRead);
    const std::int64_t directory = r.u32(pos);
    if (directory == 0) break;
    // A directory lies after the one before it, so no file leads round in
    // a loop.
    if (directory <= last_directory || !r.has(directory, 2)) return fail(ArtFault::kRead);
    last_directory = directory;
    const int entries = r.u16(directory);
    if (entries < 2 || entries > 4 || !r.has(directory + 2, 10LL * entries)) return fail(ArtFault::kRead);
    // -1 marks an entry not seen. If a tag occurs twice, the later offset replaces the earlier
    // one.
    std::int64_t block = -1, table = -1, run = -1, bitmap = -1;
    std::int64_t run_length = -1;
    for (int e = 0; e < entries; ++e) {
      const std::int64_t at = directory + 2 + 10LL * e;
      const int tag = r.u16(at);
      const std::int64_t length = r.u32(at + 2);
      const std::int64_t offset = r.u32(at + 6);
      std::int64_t* slot = nullptr;
      std::int64_t want = 0;
      if (tag == kTagBlock) {
        slot = &block;
        want = kBlockBytes;
      } else if (tag == kTagTable) {
        slot = &table;
        want = kTableBytes;
      } else if (tag == kTagRun) {
        slot = &run;
        // A run may have any length at this point; it is compared with the count in the block once
        // all entries are read, as they may come in any order.
        want = length;
        run_length = length;
      } else if (tag == kTagBitmap) {
        slot = &bitmap;
        want = kBitmapBytes;
      } else {
        out.tag = tag;
        return fail(ArtFault::kTag);
      }
      if (length != want) return fail(ArtFault::kValue, "entry length");
      if (!r.has(offset, length)) return fail(ArtFault::kRead);
      *slot = offset;
    }
    if (block < 0 || table < 0) return fail(ArtFault::kRead);
    GouachePreset p;
    p.current = r.colour(block);
    p.shadow = r.colour(block + 4);
    p.background = r.colour(block + 8);
    const int stored_run = r.u8(block + 12);
    if (stored_run > 32) return fail(ArtFault::kValue, "run length");
    // A missing run leaves run_length at -1, which matches no positive count, and a count of 0
    // allows no run entry. The loop that reads the run below relies on this.
    if (stored_run > 0 ? run_length != 4LL * stored_run : run >= 0) return fail(ArtFault::kValue, "run length");
    GouacheSettings& s = p.settings;
    s.direction_a = r.s8(block + 13);
    s.direction_b = r.s8(block + 14);
    s.spread = r.u8(block + 15);
    const int dryness = r.u8(block + 16);
    if (dryness > 20) return fail(ArtFault::kValue, "dryness");
    s.wetness = wetness_of_dryness(dryness);
    s.load = r.u16(block + 17);
    s.reach = r.u8(block + 19);
    s.source = r.u8(block + 20);
    s.shape = r.u8(block + 21);
    if (s.shape > 1) return fail(ArtFault::kValue, "brush shape");
    p.tip = r.u8(block + 22);
    p.pressure_low = r.u8(block + 23);
    p.pressure_high = r.u8(block + 24);
    p.draw_mode = r.u8(block + 25);
    p.size = r.u8(block + 26);
    p.transparency = r.u8(block + 27);
    s.tool_flag = r.u8(block + 28);
    for (int i = 0; i < kGouacheColours; ++i) p.colours[static_cast<std::size_t>(i)] = r.colour(table + 4LL * i);
    for (int i = 0; i < stored_run; ++i) p.run.push_back(r.colour(run + 4LL * i));
    if (bitmap >= 0) {
      p.brush.assign(static_cast<std::size_t>(kBrushImagePixels), 0);
      for (int row = 0; row < kHoleSide; ++row) {
        for (int c = 0; c < kHoleSide; ++c) {
          if (r.u8(bitmap + row * kHoleSide + c) != 0) {
            // Uses the same column mapping as the writer, so each cell returns to the image column
            // it was taken from; nonzero pixels come back as kShapeRed.
            p.brush[static_cast<std::size_t>(row * kBrushImageWidth + brush_column(c))] = kShapeRed;
          }
        }
      }
    }
    // Comes last because it compares the shape with the brush image filled in above.
    if (const char* why = preset_fault(p)) return fail(ArtFault::kValue, why);
    out.presets.push_back(std::move(p));
    // The next directory offset follows straight after this directory, where encode_art puts it.
    pos = directory + 2 + 10LL * entries;
  }
  return out;
}

}  // namespace pictra

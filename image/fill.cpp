#include "image/fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "image/tga_io.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/pipeline.hpp"
#include "paint/random.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;

// The mask test of a mask mode, as the pipeline makes it.
class MaskTester {
 public:
  explicit MaskTester(const FloodFill& f) {
    pipeline_.set_pipeline(f.mask_mode, op_code::kStore);
    pipeline_.set_reference_colour(f.mask_reference);
    pipeline_.set_tolerance(f.tolerance);
  }
  bool passes(std::uint32_t v) const { return pipeline_.test(v); }

 private:
  Pipeline pipeline_;
};

bool kind_passes(const FloodFill& f, std::uint32_t v) {
  switch (f.kind) {
    case FillKind::kToColour:
      return v != f.fill_colour;
    case FillKind::kSeedColour:
      return (v & ~kMaskBit) == (f.seed & ~kMaskBit);
    case FillKind::kUnmasked:
      return (v & kMaskBit) == 0;
  }
  return false;
}

// floor(a / b) for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

int rounded_sqrt(double v) { return static_cast<int>(std::lround(std::sqrt(std::max(v, 0.0)))); }

}  // namespace

bool fill_mask_passes(const FloodFill& fill, std::uint32_t v) { return MaskTester(fill).passes(v); }

FillEnd flood_fill(Pixels& pixels, const FloodFill& fill, int sx, int sy, FillCounts* counts) {
  Image& image = *pixels.target;
  if (!has_pixels(image)) return FillEnd::kDone;
  const int w = image.width;
  const int h = image.height;
  const MaskTester tester(fill);

  // One bit per pixel of the target: set once the pixel is plotted.
  std::vector<std::uint64_t> plotted;
  std::vector<std::pair<int, int>> stack;
  try {
    plotted.assign((static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 63) / 64, 0);
  } catch (const std::bad_alloc&) {
    return FillEnd::kNoMemory;
  }
  const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
  const auto fillable = [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) return false;
    const std::size_t i = index(x, y);
    if ((plotted[i >> 6] >> (i & 63)) & 1) return false;
    const std::uint32_t v = *image.locate(x, y);
    return tester.passes(v) && kind_passes(fill, v);
  };
  const auto push = [&](int x, int y) {
    if (stack.size() >= fill.max_seeds) return false;
    try {
      stack.emplace_back(x, y);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };

  if (!push(sx, sy)) return FillEnd::kNoMemory;
  while (!stack.empty()) {
    if (fill.per_seed) fill.per_seed();
    auto [x, y] = stack.back();
    stack.pop_back();
    if (counts) ++counts->seeds_popped;
    if (!fillable(x, y)) continue;
    int left = x;
    while (fillable(left, y)) --left;
    x = left + 1;
    // Both flags start armed for every seed.
    bool below = true;
    bool above = true;
    // The span from x: plotting a pixel changes no other pixel of its row
    // nor the rows above and below, so the span is plotted as one run and
    // the looks above and below follow pixel by pixel, in the same order.
    int right = x;
    while (fillable(right + 1, y)) ++right;
    pixels.fill_span(x, y, right);
    for (int i = x; i <= right; ++i) {
      const std::size_t b = index(i, y);
      plotted[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
    if (counts) counts->pixels_plotted += right - x + 1;
    for (int i = x; i <= right; ++i) {
      if (!fillable(i, y + 1)) {
        below = true;
      } else if (below) {
        if (!push(i, y + 1)) return FillEnd::kNoMemory;
        below = false;
      }
      if (!fillable(i, y - 1)) {
        above = true;
      } else if (above) {
        if (!push(i, y - 1)) return FillEnd::kNoMemory;
        above = false;
      }
    }
  }
  return FillEnd::kDone;
}

// ---- The ramp ----

Ramp::Ramp(std::span<const std::uint32_t> colours, bool dither, std::uint16_t& random_state)
    : colours_(colours), dither_(dither), state_(random_state) {}

std::uint32_t Ramp::fetch(int k) {
  ++fetches_;
  highest_ = std::max(highest_, k);
  return colours_[static_cast<std::size_t>(k)];
}

std::uint32_t Ramp::at(int p, int length) {
  const int n = static_cast<int>(colours_.size());
  if (n == 0) return 0;
  if (length <= 0 || n == 1) {
    // A range of one position, or a run of one colour: the first colour.
    if (last_k_ != -2) {
      c0_ = fetch(0);
      last_k_ = -2;
    }
    return c0_ & PixelLayout::colour_bits;
  }
  p = std::clamp(p, 0, length);
  // The last segment also serves p = length, so C[N-1] is the end.
  const int k = std::min(static_cast<int>(static_cast<std::int64_t>(p) * (n - 1) / length), n - 2);
  if (k != last_k_) {
    c0_ = fetch(k);
    c1_ = fetch(k + 1);
    last_k_ = k;
  }
  int channel[3];
  const int shifts[3] = {PixelLayout::red_shift, PixelLayout::green_shift, PixelLayout::blue_shift};
  for (int c = 0; c < 3; ++c) {
    const int x0 = static_cast<int>((c0_ >> shifts[c]) & 0xFF);
    const int x1 = static_cast<int>((c1_ >> shifts[c]) & 0xFF);
    const int d = x0 - x1;
    const std::int64_t num = static_cast<std::int64_t>(p) * (n - 1) * d;
    const std::int64_t q = floor_div(num, length);
    const std::int64_t r = num - q * length;
    std::int64_t value = static_cast<std::int64_t>(k) * d + x0 - q;
    if (dither_) {
      const std::int64_t s = static_cast<std::int64_t>(next_random_byte(state_)) * length / 255;
      if (r > s && value > 0) --value;
    }
    channel[c] = static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
  }
  return make_colour(channel[0], channel[1], channel[2]);
}

Ramp context_ramp(Context& ctx) {
  const ColourRun& run = ensure_colour_run(ctx);
  return Ramp(run.colours(), ctx.get<FillState>().dither, ctx.get<RandomState>().state);
}

// ---- Gradients ----

Projection project(const DirectionalGradient& g, int i, int j) {
  const int dx = div32(static_cast<std::int64_t>(g.bx - g.ax) * g.aspy, g.aspx);
  const int dy = g.by - g.ay;
  Projection p;
  if (dy == 0) {
    p.range = g.x1 - g.x0;
    p.position = dx < 0 ? g.x1 - i : i - g.x0;
    return p;
  }
  if (dx == 0) {
    p.range = g.y1 - g.y0;
    p.position = dy < 0 ? g.y1 - j : j - g.y0;
    return p;
  }
  const std::int64_t d =
      std::max<std::int64_t>(1, rounded_sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int r = static_cast<std::int64_t>(dx) * dy <= 0 ? g.y1 : g.y0;
  const int other = r == g.y1 ? g.y0 : g.y1;
  const std::int64_t width = div32(static_cast<std::int64_t>(g.x1 - g.x0) * g.aspy, g.aspx);
  const std::int64_t across = div32(static_cast<std::int64_t>(i - g.x0) * g.aspy, g.aspx);
  p.range = std::abs(div32(static_cast<std::int64_t>(other - r) * dy, d) + div32(width * dx, d));
  const int a = std::abs(div32(static_cast<std::int64_t>(j - r) * dy, d) + div32(across * dx, d));
  p.position = dx < 0 ? p.range - a : a;
  return p;
}

void paint_directional(const DirectionalGradient& g, Ramp& ramp, const GradientSink& sink) {
  for (int i = g.x0; i <= g.x1; ++i) {
    if (sink.check) sink.check();
    for (int j = g.y0; j <= g.y1; ++j) {
      const Projection p = project(g, i, j);
      sink.plot(i, j, ramp.at(p.position, p.range));
    }
  }
}

void paint_concentric(int cx, int cy, int a, int b, Ramp& ramp, const GradientSink& sink) {
  a = std::max(a, 0);
  b = std::max(b, 0);
  const int big = std::max(a, b);
  const std::int64_t a2 = static_cast<std::int64_t>(a) * a;
  const std::int64_t b2 = static_cast<std::int64_t>(b) * b;
  for (int dx = -a; dx <= a; ++dx) {
    if (sink.check) sink.check();
    for (int dy = -b; dy <= b; ++dy) {
      // The concentric ellipse through the pixel has semi-axes s a and s b,
      // s^2 = dx^2 / a^2 + dy^2 / b^2; inside when s <= 1.
      double s2 = 0;
      if (a > 0 && b > 0) {
        const std::int64_t num = static_cast<std::int64_t>(dx) * dx * b2 + static_cast<std::int64_t>(dy) * dy * a2;
        if (num > a2 * b2) continue;
        s2 = static_cast<double>(num) / static_cast<double>(a2 * b2);
      } else if (a > 0) {
        s2 = static_cast<double>(dx) * dx / static_cast<double>(a2);
      } else if (b > 0) {
        s2 = static_cast<double>(dy) * dy / static_cast<double>(b2);
      }
      const int t = std::min(big, static_cast<int>(std::lround(big * std::sqrt(s2))));
      sink.plot(cx + dx, cy + dy, ramp.at(t, big));
    }
  }
}

void paint_radial(const RadialGradient& g, Ramp& ramp, const GradientSink& sink) {
  const double ax = g.aspx > 0 ? g.aspx : 1;
  const double ay = g.aspy > 0 ? g.aspy : 1;
  // Distances in rows: a horizontal distance is converted as aspy / aspx.
  const auto distance = [&](int dx, int dy) {
    const double h = dx * ay / ax;
    return rounded_sqrt(h * h + static_cast<double>(dy) * dy);
  };
  const int nx = std::clamp(g.cx, g.x0, g.x1);
  const int ny = std::clamp(g.cy, g.y0, g.y1);
  const int dnear = distance(nx - g.cx, ny - g.cy);
  int dfar = 0;
  for (const int x : {g.x0, g.x1}) {
    for (const int y : {g.y0, g.y1}) dfar = std::max(dfar, distance(x - g.cx, y - g.cy));
  }
  for (int i = g.x0; i <= g.x1; ++i) {
    if (sink.check) sink.check();
    for (int j = g.y0; j <= g.y1; ++j) {
      sink.plot(i, j, ramp.at(distance(i - g.cx, j - g.cy) - dnear, dfar - dnear));
    }
  }
}

// ---- The fading copy ----

int fade_percentage(const FadeCopy& f, int m, int g, bool dither, std::uint16_t& random_state) {
  const bool xparent = f.move_mode == mode::kTransparent;
  const int transparency = std::clamp(f.transparency, 0, 100);
  const int most = xparent ? 255 * (100 - transparency) / 100 : 255;
  int o = 0;
  if (g > 0) {
    m = std::clamp(m, 0, g);
    const std::int64_t num = static_cast<std::int64_t>(most) * m;
    std::int64_t value = (num + g - 1) / g;  // rounded up; r is what it gained
    const std::int64_t r = value * g - num;
    if (dither) {
      const std::int64_t s = static_cast<std::int64_t>(next_random_byte(random_state)) * g / 255;
      if (r > s && value > 0) --value;
    }
    o = static_cast<int>(value);
  }
  int percent = 100 - o * 100 / 255;
  if (xparent) percent -= transparency;
  return std::clamp(percent, 0, 100);
}

void fade_copy_rows(Pixels& pixels, Image& saved, const FadeCopy& f, bool dither, std::uint16_t& random_state,
                    const std::function<void()>& column_check) {
  if (!has_pixels(saved)) return;
  const int w = saved.width;
  const int h = saved.height;
  std::vector<std::uint32_t> area(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int j = 0; j < h; ++j) tga::get_span(saved, 0, j, w, area.data() + static_cast<std::size_t>(j) * w);

  DirectionalGradient dir;
  dir.x0 = f.x0;
  dir.y0 = f.y0;
  dir.x1 = f.x0 + w - 1;
  dir.y1 = f.y0 + h - 1;
  dir.ax = f.ax;
  dir.ay = f.ay;
  dir.bx = f.bx;
  dir.by = f.by;
  dir.aspx = f.aspx > 0 ? f.aspx : 1;
  dir.aspy = f.aspy > 0 ? f.aspy : 1;

  Pipeline& pipeline = pixels.pipeline();
  pipeline.set_pipeline(f.mask_mode, op_code::kTransparent);
  pipeline.set_transparency_denominator(100);
  int weight = -1;
  for (int i = 0; i < w; ++i) {
    if (column_check) column_check();
    for (int j = 0; j < h; ++j) {
      const std::uint32_t s = area[static_cast<std::size_t>(j) * w + i];
      if (s == f.background && f.move_mode != mode::kBlock) continue;
      const Projection p = project(dir, f.x0 + i, f.y0 + j);
      const int percent = fade_percentage(f, p.position, p.range, dither, random_state);
      if (percent != weight) {
        pipeline.set_transparency_numerator(percent);
        weight = percent;
      }
      pipeline.set_write_colour(s);
      pixels.put_pixel(f.x0 + i, f.y0 + j);
    }
  }
}

}  // namespace pictra

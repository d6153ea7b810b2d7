#include "image/fill.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/tga_io.hpp"
#include "outline/trig.hpp"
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
  // The test passes every pixel (no call needed).
  bool always() const { return pipeline_.mask_code() == test_code::kAlways; }

 private:
  Pipeline pipeline_;
};

// floor(a / b) for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// The transparent blend of the fading write with nothing passed over: the
// old pixel moved toward the source by the blend's weight, the source's
// mask bit kept.
std::uint32_t blend_every_pixel(const PipelineParams& p, std::uint32_t s, std::uint32_t d) {
  const auto one = [&](int dc, int sc) { return std::clamp(dc + p.blend[static_cast<std::size_t>(sc - dc + 255)], 0, 255); };
  return make_colour(one(red(d), red(s)), one(green(d), green(s)), one(blue(d), blue(s))) | (s & kMaskBit);
}

int rounded_sqrt(double v) { return static_cast<int>(std::lround(std::sqrt(std::max(v, 0.0)))); }

}  // namespace

bool fill_mask_passes(const FloodFill& fill, std::uint32_t v) { return MaskTester(fill).passes(v); }

namespace {

// The value half of the fillable test for one kind; `reference` is the
// seed's colour without the mask bit (kind 1) or the fill colour (kind 0).
template <FillKind K>
bool kind_value_passes(std::uint32_t v, std::uint32_t reference) {
  if constexpr (K == FillKind::kToColour) {
    return v != reference;
  } else if constexpr (K == FillKind::kSeedColour) {
    return (v & ~kMaskBit) == reference;
  } else if constexpr (K == FillKind::kUnmasked) {
    (void)reference;
    return (v & kMaskBit) == 0;
  } else {
    // A kind outside the three: no pixel passes.
    (void)v;
    (void)reference;
    return false;
  }
}

// The flood fill for one kind, `Always` when the mask test passes every
// pixel (the mask mode NONE).
template <FillKind K, bool Always>
FillEnd flood_fill_kind(Pixels& pixels, const FloodFill& fill, const MaskTester& tester, int sx, int sy,
                        FillCounts* counts) {
  Image& image = *pixels.target;
  const int w = image.width;
  const int h = image.height;
  const std::uint32_t reference = K == FillKind::kSeedColour ? fill.seed & ~kMaskBit : fill.fill_colour;

  // One bit per pixel of the target: set once the pixel is plotted.
  std::vector<std::uint64_t> plotted;
  std::vector<std::pair<int, int>> stack;
  // Where the runs beside a span start, 64 columns a word, on the row
  // above and the row below.
  std::vector<std::uint64_t> above_starts;
  std::vector<std::uint64_t> below_starts;
  try {
    plotted.assign((static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 63) / 64, 0);
    above_starts.resize(static_cast<std::size_t>(w) / 64 + 1);
    below_starts.resize(static_cast<std::size_t>(w) / 64 + 1);
  } catch (const std::bad_alloc&) {
    return FillEnd::kNoMemory;
  }
  const std::uint64_t* const bits = plotted.data();
  const std::size_t words = plotted.size();
  // The 64 plotted bits of pixels g .. g + 63 (g a pixel index), bit j
  // for pixel g + j; bits past the map's end read 0.
  const auto plotted_from = [bits, words](std::size_t g) {
    const std::size_t k = g >> 6;
    const unsigned s = static_cast<unsigned>(g & 63);
    std::uint64_t v = bits[k] >> s;
    if (s != 0 && k + 1 < words) v |= bits[k + 1] << (64 - s);
    return v;
  };
  // A pixel is fillable when it is unplotted and passes the kind and the
  // mask test; the tests only read the value, so the cheap ones go first.
  const auto passes = [&](std::uint32_t v) {
    if constexpr (Always) {
      return kind_value_passes<K>(v, reference);
    } else {
      return kind_value_passes<K>(v, reference) && tester.passes(v);
    }
  };
  const auto row_start = [w](int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };
  // The fillable pixels of `row` (row y) from i, n of them (1-64), as bits.
  const auto fillable_bits = [&](const std::uint32_t* row, int y, int i, int n) {
    std::uint64_t m = 0;
    for (int j = 0; j < n; ++j) m |= static_cast<std::uint64_t>(passes(row[i + j])) << j;
    const std::uint64_t inside = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    return m & ~plotted_from(row_start(y) + static_cast<std::size_t>(i)) & inside;
  };
  // Sets the plotted bits of pixels g1 .. g2, a word at a time.
  const auto mark_plotted = [&plotted](std::size_t g1, std::size_t g2) {
    std::size_t k1 = g1 >> 6;
    const std::size_t k2 = g2 >> 6;
    const std::uint64_t first = ~std::uint64_t{0} << (g1 & 63);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - (g2 & 63));
    if (k1 == k2) {
      plotted[k1] |= first & last;
      return;
    }
    plotted[k1++] |= first;
    for (; k1 < k2; ++k1) plotted[k1] = ~std::uint64_t{0};
    plotted[k2] |= last;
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
    const auto [x, y] = stack.back();
    stack.pop_back();
    if (counts) ++counts->seeds_popped;
    if (x < 0 || x >= w || y < 0 || y >= h) continue;
    // The span through the seed, found 64 pixels at a time. Row y is read
    // through one locate per pass over it: the pointer reaches the whole
    // row (a pool image's window holds a row), and nothing else is located
    // while it is used.
    int left = x;
    int right = x;
    {
      const std::uint32_t* row = image.locate(0, y);
      if (fillable_bits(row, y, x, 1) == 0) continue;
      // Pixel by pixel first, 64 at a time while the span goes on: most
      // spans of a detailed picture are short.
      const std::size_t base = row_start(y);
      const auto fillable = [&](int i) {
        return ((bits[(base + i) >> 6] >> ((base + i) & 63)) & 1) == 0 && passes(row[i]);
      };
      bool more = true;
      for (int k = 0; k < 8 && more; ++k) {
        more = left > 0 && fillable(left - 1);
        left -= more;
      }
      while (more && left > 0) {
        const int n = std::min(64, left);
        const std::uint64_t m = fillable_bits(row, y, left - n, n) << (64 - n);
        // The fillable pixels next to the span are the top bits.
        const int run = std::countl_one(m);
        left -= std::min(run, n);
        more = run >= n;
      }
      more = true;
      for (int k = 0; k < 8 && more; ++k) {
        more = right < w - 1 && fillable(right + 1);
        right += more;
      }
      while (more && right < w - 1) {
        const int n = std::min(64, w - 1 - right);
        const int run = std::countr_one(fillable_bits(row, y, right + 1, n));
        right += std::min(run, n);
        more = run >= n;
      }
    }
    // The span: plotting a pixel changes no other pixel of its row nor the
    // rows above and below, so the span is plotted as one run and the
    // looks above and below read the rows as they were.
    pixels.fill_span(left, y, right);
    mark_plotted(row_start(y) + static_cast<std::size_t>(left), row_start(y) + static_cast<std::size_t>(right));
    if (counts) counts->pixels_plotted += right - left + 1;
    // A seed where a run of fillable pixels starts, on the row above
    // (y + 1) and the row below, in column order and above first at one
    // column: both flags armed for every seed, a flag armed again by a
    // pixel that is not fillable. Each row's starts are found 64 pixels at
    // a time (one locate for the row), then taken column by column.
    const int chunks = (right - left) / 64 + 1;
    const auto starts_of = [&](int ny, std::uint64_t* starts) {
      if (ny < 0 || ny >= h) {
        std::fill_n(starts, chunks, std::uint64_t{0});
        return;
      }
      const std::uint32_t* row = image.locate(0, ny);
      std::uint64_t before = 0;  // the last pixel of the chunk before
      for (int c = 0; c < chunks; ++c) {
        const int i = left + 64 * c;
        const int n = std::min(64, right - i + 1);
        const std::uint64_t m = fillable_bits(row, ny, i, n);
        starts[c] = m & ~((m << 1) | before);
        before = (m >> (n - 1)) & 1;
      }
    };
    starts_of(y + 1, above_starts.data());
    starts_of(y - 1, below_starts.data());
    for (int c = 0; c < chunks; ++c) {
      const std::uint64_t above = above_starts[static_cast<std::size_t>(c)];
      const std::uint64_t below = below_starts[static_cast<std::size_t>(c)];
      for (std::uint64_t both = above | below; both != 0; both &= both - 1) {
        const int j = std::countr_zero(both);
        const std::uint64_t bit = std::uint64_t{1} << j;
        const int i = left + 64 * c + j;
        if ((above & bit) != 0 && !push(i, y + 1)) return FillEnd::kNoMemory;
        if ((below & bit) != 0 && !push(i, y - 1)) return FillEnd::kNoMemory;
      }
    }
  }
  return FillEnd::kDone;
}

template <FillKind K>
FillEnd flood_fill_kind(Pixels& pixels, const FloodFill& fill, const MaskTester& tester, int sx, int sy,
                        FillCounts* counts) {
  return tester.always() ? flood_fill_kind<K, true>(pixels, fill, tester, sx, sy, counts)
                         : flood_fill_kind<K, false>(pixels, fill, tester, sx, sy, counts);
}

}  // namespace

FillEnd flood_fill(Pixels& pixels, const FloodFill& fill, int sx, int sy, FillCounts* counts) {
  if (!has_pixels(*pixels.target)) return FillEnd::kDone;
  const MaskTester tester(fill);
  switch (fill.kind) {
    case FillKind::kToColour:
      return flood_fill_kind<FillKind::kToColour>(pixels, fill, tester, sx, sy, counts);
    case FillKind::kSeedColour:
      return flood_fill_kind<FillKind::kSeedColour>(pixels, fill, tester, sx, sy, counts);
    case FillKind::kUnmasked:
      return flood_fill_kind<FillKind::kUnmasked>(pixels, fill, tester, sx, sy, counts);
  }
  // A kind outside the three: its seed is taken and fills nothing.
  return flood_fill_kind<static_cast<FillKind>(-1)>(pixels, fill, tester, sx, sy, counts);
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

void fade_copy_rows(Pixels& pixels, Image& saved, const FadeCopy& f, bool dither, std::uint16_t& random_state,
                    const std::function<void()>& column_check) {
  if (!has_pixels(saved)) return;
  const int w = saved.width;
  const int h = saved.height;
  std::vector<std::uint32_t> area(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int j = 0; j < h; ++j) tga::get_span(saved, 0, j, w, area.data() + static_cast<std::size_t>(j) * w);

  const FadeProjection along(f.x0, f.y0, f.x0 + w - 1, f.y0 + h - 1, f.ax, f.ay, f.bx, f.by,
                             f.aspx > 0 ? f.aspx : 1, f.aspy > 0 ? f.aspy : 1);
  const bool xparent = f.move_mode == mode::kTransparent;

  Pipeline& pipeline = pixels.pipeline();
  pipeline.set_pipeline(f.mask_mode, op_code::kTransparent);
  pipeline.set_transparency_denominator(100);
  int weight = -1;
  for (int i = 0; i < w; ++i) {
    if (column_check) column_check();
    for (int j = 0; j < h; ++j) {
      const std::uint32_t s = area[static_cast<std::size_t>(j) * w + i];
      if (s == f.background && f.move_mode != mode::kBlock) continue;
      const int percent = fade_percentage(along.position(f.x0 + i, f.y0 + j), along.extent(), xparent,
                                          f.transparency, dither, random_state);
      if (percent != weight) {
        pipeline.set_transparency_numerator(percent);
        weight = percent;
      }
      pipeline.set_write_colour(s);
      pixels.put_pixel(f.x0 + i, f.y0 + j);
    }
  }
}

// ---- The fading kernels the cell tools share ----

int dithered(int q, int r, int range, bool dither, std::uint16_t& state) {
  if (!dither || range <= 0) return q;
  const int s = static_cast<int>(static_cast<std::int64_t>(next_random_byte(state)) * range / 255);
  return r > s ? q + 1 : q;
}

FadeProjection::FadeProjection(int x0, int y0, int x1, int y1, int ax, int ay, int bx, int by, int aspx, int aspy)
    : x0_(std::min(x0, x1)), y0_(std::min(y0, y1)), x1_(std::max(x0, x1)), y1_(std::max(y0, y1)), aspx_(aspx),
      aspy_(aspy) {
  dx_ = scale(bx - ax, aspy_, aspx_);
  dy_ = by - ay;
  if (dy_ == 0) {
    extent_ = x1_ - x0_;
  } else if (dx_ == 0) {
    extent_ = y1_ - y0_;
  } else {
    d_ = std::max(hypotenuse(dx_, dy_), 1);
    reference_row_ = static_cast<std::int64_t>(dx_) * dy_ <= 0 ? y1_ : y0_;
    const int other = reference_row_ == y1_ ? y0_ : y1_;
    extent_ = std::abs(scale(other - reference_row_, dy_, d_) + scale(scale(x1_ - x0_, aspy_, aspx_), dx_, d_));
  }
}

int FadeProjection::position(int i, int j) const {
  if (dy_ == 0) return dx_ < 0 ? x1_ - i : i - x0_;
  if (dx_ == 0) return dy_ < 0 ? y1_ - j : j - y0_;
  const int a = std::abs(scale(j - reference_row_, dy_, d_) + scale(scale(i - x0_, aspy_, aspx_), dx_, d_));
  return dx_ < 0 ? extent_ - a : a;
}

int fade_percentage(int m, int g, bool transparent_mode, int transparency, bool dither, std::uint16_t& state) {
  transparency = std::clamp(transparency, 0, 100);
  const int top = transparent_mode ? 255 * (100 - transparency) / 100 : 255;
  int o = 0;
  if (g > 0) {
    m = std::clamp(m, 0, g);
    const ScaledQuotient q = scale_trunc(top, m, g);
    o = std::min(dithered(q.quotient, q.remainder, g, dither, state), top);
  }
  // Rounded, so that the far side of a transparent fade comes to 0.
  int percent = 100 - scale(o, 100, 255);
  if (transparent_mode) percent -= transparency;
  return std::clamp(percent, 0, 100);
}

int ellipse_ring(int dx, int dy, int a, int b) {
  a = std::max(a, 1);
  b = std::max(b, 1);
  const int r = std::max(a, b);
  const std::int64_t x = scale_wide(dx, r, a);
  const std::int64_t y = scale_wide(dy, r, b);
  return isqrt(x * x + y * y);
}

int elliptical_percentage(int t, int r_max, int p, int full, bool dither, std::uint16_t& state) {
  full = std::clamp(full, 0, 100);
  if (t > r_max) return 0;
  const int inner = scale_trunc(r_max, std::clamp(p, 0, 100), 100).quotient;
  if (t < inner) return full;
  const int span = r_max - inner;
  if (span <= 0) return 0;
  const ScaledQuotient q = scale_trunc(full, r_max - t, span);
  return std::clamp(dithered(q.quotient, q.remainder, span, dither, state), 0, 100);
}

void fading_write(Pixels& pixels, Image& from, int fx, int fy, int x, int y, int percent) {
  Image* const source = pixels.source;
  pixels.source = &from;
  pixels.pipeline().set_transparency_numerator(std::clamp(percent, 0, 100));
  pixels.copy.source_x = fx;
  pixels.copy.source_y = fy;
  pixels.copy.count = 1;
  pixels.copy.mirror = false;
  pixels.copy_span(x, y);
  pixels.source = source;
}

void fade_preparation(Context& ctx) {
  const ModeSettings s = current_mode_settings(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  if (s.move_mode == mode::kBlock) {
    pipeline.set_pipeline(s.mask_mode, op_code::kCustom, CustomOperation{nullptr, blend_every_pixel});
  } else {
    pipeline.set_pipeline(s.mask_mode, op_code::kTransparent);
  }
  pipeline.set_write_colour(s.current_colour);
  pipeline.set_current_colour(s.current_colour);
  // The test colour, or the mask bit while the mask mode tests that.
  pipeline.set_reference_colour(s.mask_reference);
  pipeline.set_transparent_colour(pixels.background_colour);
  pipeline.set_tolerance(std::clamp(s.depth, 0, 255));
  pipeline.set_transparency_denominator(100);
}

}  // namespace pictra

#include "image/fill.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "outline/trig.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMaskBit = 0x80000000u;

// The transparent blend of the fading write with nothing passed over: the
// old pixel moved toward the source by the blend's weight, the source's
// mask bit kept.
std::uint32_t blend_every_pixel(const PipelineParams& p, std::uint32_t s, std::uint32_t d) {
  const auto one = [&](int dc, int sc) { return std::clamp(dc + p.blend[static_cast<std::size_t>(sc - dc + 255)], 0, 255); };
  return make_colour(one(red(d), red(s)), one(green(d), green(s)), one(blue(d), blue(s))) | (s & kMaskBit);
}

}  // namespace

int random_byte(std::uint16_t& state) {
  const auto next = [&state] {
    state = static_cast<std::uint16_t>(state * 8325u + 1u);
    return (state & 0xFF) ^ (state >> 8);
  };
  const int b = next();
  return b != 0 ? b : next();
}

int dithered(int q, int r, int range, bool dither, std::uint16_t& state) {
  if (!dither || range <= 0) return q;
  const int s = static_cast<int>(static_cast<std::int64_t>(random_byte(state)) * range / 255);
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

/*
 * Holds the arithmetic of the effect brushes as small functions that keep no state between calls.
 * The hint and tint operations take the write colour and the tolerance or step from the pipeline
 * parameters and hand one pixel to hint_pixel or tint_pixel; the guided forms pass it through
 * guide_cleaned first. For the density stipple the values chain: disc_distance2 gives the d2 of
 * stipple_level, whose result stipple_paints compares with a random byte.
 */
#include "paint/effects.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "paint/pipeline_hsv.hpp"

namespace pictra {

namespace {

int toward(int from, int to) { return from < to ? from + 1 : (from > to ? from - 1 : from); }

}  // namespace

Point drag_step(Point drag, Point pen) {
  const int dx = std::abs(pen.x - drag.x);
  const int dy = std::abs(pen.y - drag.y);
  Point moved = drag;
  // Halving drops the remainder: with dx 1 and dy 3 the test is 1 > 1 and only y moves, with dx 2
  // both move.
  if (dx > dy / 2) moved.x = toward(drag.x, pen.x);
  if (dy > dx / 2) moved.y = toward(drag.y, pen.y);
  return moved;
}

std::uint32_t hint_pixel(std::uint32_t p, std::uint32_t c, int depth) {
  const int largest = std::max({std::abs(red(p) - red(c)), std::abs(green(p) - green(c)), std::abs(blue(p) - blue(c))});
  if (largest <= depth) return p;
  return make_colour(toward(red(p), red(c)), toward(green(p), green(c)), toward(blue(p), blue(c)));
}

std::uint32_t hint_operation(const PipelineParams& p, std::uint32_t o) {
  return hint_pixel(o, p.write_colour, p.tolerance);
}

std::uint32_t hint_operation_guided(const PipelineParams& p, std::uint32_t o) {
  return hint_pixel(guide_cleaned(p, o), p.write_colour, p.tolerance);
}

std::uint32_t tint_pixel(std::uint32_t p, std::uint32_t c, int step) {
  const Hsv own = rgb_to_hsv(p);
  const Hsv colour = rgb_to_hsv(c);
  if (own.s == 0 || colour.s == 0 || own.h == colour.h) return p;
  // The short way round the circle, at most `step` degrees.
  int turn = wrap_mod(colour.h - own.h, 360);
  // From hue 10 to hue 350 the wrapped difference is 340, which becomes -20.
  if (turn > 180) turn -= 360;
  step = std::max(step, 1);
  turn = std::clamp(turn, -step, step);
  return hsv_to_rgb(own.h + turn, own.s, own.v);
}

std::uint32_t tint_operation(const PipelineParams& p, std::uint32_t o) {
  return tint_pixel(o, p.write_colour, p.step);
}

std::uint32_t tint_operation_guided(const PipelineParams& p, std::uint32_t o) {
  return tint_pixel(guide_cleaned(p, o), p.write_colour, p.step);
}

int stipple_offset(int four_byte_sum, int size) {
  size = std::clamp(size, kStippleMinSize, kStippleMaxSize);
  return (four_byte_sum - 510) >> (10 - size);
}

int stipple_count(int size) {
  size = std::clamp(size, kStippleMinSize, kStippleMaxSize);
  return size * size * size;
}

int stipple_density(int percent) { return scale(std::clamp(percent, 0, 100), 255, 100); }

int disc_distance2(int dx, int dy, int aspx, int aspy) {
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
  const int rows = aspect_y(dx, aspx, aspy);
  return rows * rows + dy * dy;
}

int stipple_level(int density, int d2, int r) {
  if (r <= 0) return density;
  // With d2 half of r squared the fall is 16, and a density of 200 gives 200 * 16 >> 5 = 100. From
  // the rim outward the fall is held at 32 and the level is 0.
  const int fall = div32(32 * static_cast<std::int64_t>(d2), static_cast<std::int64_t>(r) * r);
  return std::max(0, density * (32 - std::min(fall, 32))) >> 5;
}

bool stipple_paints(int level, int random_byte) { return level > 0 && level >= random_byte; }

}  // namespace pictra

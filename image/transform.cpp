/*
 * Resizes, pixelates and turns pictures held as packed colours, and turns a pen drag into one of
 * eight direction codes. The two line scalers work channel by channel on whole numbers, carrying
 * an accumulator along the line to decide when an output pixel is due; the picture scaler runs one
 * of them over all rows and then over all columns. Turning works backwards, from a target pixel to
 * the place in the source that it shows. Direction codes come from a drag or from a script being
 * played back, and a drag is recorded in the form that playback reads.
 */
#include "image/transform.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/pixels_layout.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "outline/trig.hpp"
#include "shapes/entry.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

using Channels = std::array<int, 3>;

Channels channels(std::uint32_t p) { return {red(p), green(p), blue(p)}; }
std::uint32_t colour_of(const Channels& c) { return make_colour(c[0], c[1], c[2]); }

}  // namespace

// The codes are sums of 1 (dx > 0), 2 (dy > 0), 4 (dx < 0) and 8 (dy < 0), as direction_code()
// gives them. Sums of opposite sides, such as 5 and 10, are no directions.
bool is_direction_code(int code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 6: case 8: case 9: case 12:
      return true;
    default:
      return false;
  }
}

// Codes along x set the first flag, those along y the second, and the diagonals both. Anything
// else, 0 included, sets neither.
MirrorFlags mirror_flags(int code) {
  if (code == 1 || code == 4) return {true, false};
  if (code == 2 || code == 8) return {false, true};
  if (is_direction_code(code)) return {true, true};
  return {};
}

// d is the last index of the result, not its length: the line returned has d + 1 pixels. An empty
// source or a negative d gives an empty line.
std::vector<std::uint32_t> resample_line(std::span<const std::uint32_t> source, int d) {
  std::vector<std::uint32_t> out;
  if (source.empty() || d < 0) return out;
  const int s = static_cast<int>(source.size()) - 1;
  const std::size_t want = static_cast<std::size_t>(d) + 1;
  out.reserve(want);
  if (s == 0) {
    // One source pixel never moves the stretch rule on: it fills the line.
    out.assign(want, colour_of(channels(source[0])));
    return out;
  }
  if (s >= d) {
    int acc = 0;
    int n = 0;
    Channels sum{};
    for (int i = 0; i <= s && out.size() < want; ++i) {
      const Channels c = channels(source[static_cast<std::size_t>(i)]);
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
      ++n;
      acc += d;
      // With 5 source pixels (s = 4) and d = 2, acc runs 2, 4, 6: the third pixel passes 4 and the
      // mean of pixels 0 to 2 goes out. acc goes on from 2, and pixels 3 and 4 make the second
      // mean.
      if (acc > s) {
        Channels mean{};
        for (int k = 0; k < 3; ++k) mean[k] = sum[k] / n;
        out.push_back(colour_of(mean));
        acc -= s;
        n = 0;
        sum = {};
      }
    }
    // For d of 1 or more the loop makes d pixels, so the last one comes from here. In the example
    // above nothing is left over, and it is the mean of the last pixel written and the last source
    // pixel. With d = 0 it is the mean of the whole line.
    if (out.size() < want) {
      Channels extra{};
      if (n > 0) {
        for (int k = 0; k < 3; ++k) extra[k] = sum[k] / n;
      } else {
        const Channels last = channels(source.back());
        const Channels written = out.empty() ? last : channels(out.back());
        for (int k = 0; k < 3; ++k) extra[k] = (written[k] + last[k]) / 2;
      }
      out.push_back(colour_of(extra));
    }
    return out;
  }
  // Stretch.
  Channels prev = channels(source[0]);
  std::size_t next_index = 0;
  int acc = 0;
  int n = 0;
  for (int j = 0; j <= d; ++j) {
    ++n;
    acc += s;
    // The n positions waiting are written only now, because the blend needs to know how many there
    // are.
    if (acc > d && next_index + 1 < source.size()) {
      const Channels next = channels(source[++next_index]);
      for (int k = 0; k < n; ++k) {
        Channels c{};
        for (int ch = 0; ch < 3; ++ch) {
          const int diff = next[ch] - prev[ch];
          // Takes the blend to just short of the next pixel: for a difference of 100 over 4
          // positions the steps are 24, 49, 74 and 99. For equal channels the numerator is -1, and
          // the max keeps the step at 0.
          const int step = std::max(0, ((k + 1) * std::abs(diff) - 1) / n);
          c[ch] = prev[ch] + (diff < 0 ? -step : step);
        }
        out.push_back(colour_of(c));
      }
      acc -= d;
      n = 0;
      prev = next;
    }
  }
  // Positions still pending at the end take the last source pixel reached.
  for (; n > 0; --n) out.push_back(colour_of(prev));
  return out;
}

// Here n is the length of the result, where resample_line() takes a last index. Equal lengths give
// a plain copy.
std::vector<std::uint32_t> remap_line(std::span<const std::uint32_t> source, int n) {
  std::vector<std::uint32_t> out;
  const int m = static_cast<int>(source.size());
  if (m < 1 || n < 1) return out;
  const std::size_t want = static_cast<std::size_t>(n);
  out.reserve(want);
  if (n <= m) {
    if (n == m) return {source.begin(), source.end()};
    // The half step at the start makes the loop give all n pixels when n is 2 or more: for 5
    // pixels to 2, acc runs 1, 3, 5, 7 and the first mean covers pixels 0 to 2, the second 3 and
    // 4. With n = 1 acc only reaches m, and the mean of the whole line is made after the loop.
    int acc = n / 2;
    int count = 0;
    Channels sum{};
    for (int i = 0; i < m && out.size() < want; ++i) {
      const Channels c = channels(source[static_cast<std::size_t>(i)]);
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
      ++count;
      acc += n;
      if (acc > m) {
        Channels mean{};
        for (int k = 0; k < 3; ++k) mean[k] = sum[k] / count;
        out.push_back(colour_of(mean));
        acc -= m;
        count = 0;
        sum = {};
      }
    }
    if (out.size() < want) {
      Channels mean = channels(source.back());
      if (count > 0) {
        for (int k = 0; k < 3; ++k) mean[k] = sum[k] / count;
      }
      out.push_back(colour_of(mean));
    }
    return out;
  }
  Channels prev = channels(source[0]);
  std::size_t next_index = 0;
  // Starting at -m delays each change by one position. For 2 pixels to 6, acc runs 0, 2, 4, 6, 8,
  // so five positions are blended and the sixth is left for the last source colour. A single
  // source pixel has no next one and fills the line.
  int acc = -m;
  int pending = 0;
  for (int j = 0; j < n; ++j) {
    ++pending;
    acc += m;
    if (acc > n && next_index + 1 < source.size()) {
      const Channels next = channels(source[++next_index]);
      for (int k = 0; k < pending; ++k) {
        Channels c{};
        for (int ch = 0; ch < 3; ++ch) {
          const int diff = next[ch] - prev[ch];
          const int step = std::max(0, ((k + 1) * std::abs(diff) - 1) / pending);
          c[ch] = prev[ch] + (diff < 0 ? -step : step);
        }
        out.push_back(colour_of(c));
      }
      acc -= n;
      pending = 0;
      prev = next;
    }
  }
  const std::uint32_t last = colour_of(channels(source.back()));
  for (; pending > 0; --pending) out.push_back(last);
  return out;
}

// All four sizes must be at least 1. resample_line() then returns exactly dw or dh pixels, which
// the copies below rely on without checking. The columns are made from the rows already scaled, so
// rounding happens twice.
std::vector<std::uint32_t> rescale(std::span<const std::uint32_t> source, int sw, int sh, int dw, int dh) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(dw) * static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    const auto line = resample_line(source.subspan(static_cast<std::size_t>(y) * sw, static_cast<std::size_t>(sw)), dw - 1);
    std::copy(line.begin(), line.end(), rows.begin() + static_cast<std::ptrdiff_t>(y) * dw);
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh));
  std::vector<std::uint32_t> column(static_cast<std::size_t>(sh));
  for (int x = 0; x < dw; ++x) {
    for (int y = 0; y < sh; ++y) column[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y) * dw + x];
    const auto line = resample_line(column, dh - 1);
    for (int y = 0; y < dh; ++y) out[static_cast<std::size_t>(y) * dw + x] = line[static_cast<std::size_t>(y)];
  }
  return out;
}

std::vector<std::uint32_t> enlarge(std::span<const std::uint32_t> source, int w, int h, int kx, int ky) {
  const int ow = w * kx;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(h * ky));
  for (int y = 0; y < h * ky; ++y) {
    for (int x = 0; x < ow; ++x) {
      out[static_cast<std::size_t>(y) * ow + x] = source[static_cast<std::size_t>(y / ky) * w + x / kx];
    }
  }
  return out;
}

void mosaic(std::span<std::uint32_t> pixels, int w, int h, int cw, int ch) {
  // A cell size of 0 would keep the loops below from moving on.
  if (cw < 1 || ch < 1) return;
  for (int y0 = 0; y0 < h; y0 += ch) {
    for (int x0 = 0; x0 < w; x0 += cw) {
      const int x1 = std::min(w, x0 + cw);
      const int y1 = std::min(h, y0 + ch);
      Channels sum{};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const Channels c = channels(pixels[static_cast<std::size_t>(y) * w + x]);
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
      }
      // Cells at the far edges are cut off, so the count is taken from the real cell: with w = 10
      // and cw = 4 the last one is 2 wide. The whole cell is summed before it is painted, as the
      // work is done in place.
      const int n = (x1 - x0) * (y1 - y0);
      Channels mean{};
      for (int k = 0; k < 3; ++k) mean[k] = div32(sum[k], n);
      const std::uint32_t colour = colour_of(mean);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y) * w + x] = colour;
      }
    }
  }
}

Turn turn_of_degrees(int degrees) {
  degrees %= 360;
  // The remainder keeps the sign of a negative angle: -450 gives -90, which becomes 270.
  if (degrees < 0) degrees += 360;
  // Sines of whole degrees in 32000ths, taken to 1000ths.
  return {scale(isin_degrees(degrees), 1000, 32000), scale(isin_degrees(degrees + 90), 1000, 32000)};
}

// Each target pixel looks up its own source position, so the turned picture has no holes.
// source.pixels must hold (w + 2) x (h + 2) pixels, a border of one all round; positions beyond it
// give the background.
std::uint32_t turned_pixel(const TurnSource& source, const Turn& turn, int x, int y, int aspx, int aspy) {
  if (aspx < 1 || aspy < 1) aspx = aspy = 1;
  const std::int64_t dx = x - source.cx;
  const std::int64_t dy = y - source.cy;
  // Turned back by the angle, in 1000ths of a pixel from the centre.
  const std::int64_t ux = scale_wide(dx * aspy * turn.cosine + dy * aspx * turn.sine, 1, aspy);
  const std::int64_t uy = scale_wide(-dx * aspy * turn.sine + dy * aspx * turn.cosine, 1, aspx);
  const std::int64_t px = source.cx * 1000LL + ux;
  const std::int64_t py = source.cy * 1000LL + uy;
  const int sx = static_cast<int>(px / 1000);
  const int sy = static_cast<int>(py / 1000);
  // Division and remainder both cut towards zero. At px = -300, sx is 0 and fx is -300, so the
  // neighbour to blend with is on the left, which is what ox and oy choose.
  const int fx = static_cast<int>(px % 1000);
  const int fy = static_cast<int>(py % 1000);
  const int bw = source.w + 2;
  const int bh = source.h + 2;
  const auto at = [&](int ax, int ay) -> std::uint32_t {
    const int bx = ax + 1;
    const int by = ay + 1;
    if (bx < 0 || by < 0 || bx >= bw || by >= bh) return source.background;
    return source.pixels[static_cast<std::size_t>(by) * bw + bx];
  };
  if (sx + 1 < 0 || sy + 1 < 0 || sx + 1 >= bw || sy + 1 >= bh) return source.background;
  const int ox = fx < 0 ? -1 : 1;
  const int oy = fy < 0 ? -1 : 1;
  const int ax = std::abs(fx);
  const int ay = std::abs(fy);
  const Channels p = channels(at(sx, sy));
  const Channels q = channels(at(sx + ox, sy));
  const Channels r = channels(at(sx, sy + oy));
  const Channels s = channels(at(sx + ox, sy + oy));
  Channels v{};
  for (int k = 0; k < 3; ++k) {
    // Bilinear blend of the four pixels, with the weights in 1000ths: p = 100 and q = 200 at ax =
    // 250, ay = 0 give 125. Each term is scaled by itself, hence the clamp.
    const int value = p[k] + scale(q[k] - p[k], ax, 1000) + scale(r[k] - p[k], ay, 1000) +
                      scale(scale(p[k] + s[k] - q[k] - r[k], ax, 1000), ay, 1000);
    v[k] = std::clamp(value, 0, 255);
  }
  return colour_of(v);
}


int direction_code(int dx, int dy) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  // A drag this short gives 0, no direction.
  if (ax + ay <= 9) return 0;
  // Along an axis only when one distance is more than three times the other: (30, 9) gives 1, but
  // (30, 10) is a diagonal and gives 3.
  if (3 * ay < ax) return dx > 0 ? 1 : 4;
  if (3 * ax < ay) return dy > 0 ? 2 : 8;
  // dx and dy are both non-zero here.
  if ((dx < 0) != (dy < 0)) return dx < 0 ? 6 : 9;
  return dx < 0 ? 12 : 3;
}

int pick_direction(Context& ctx, std::string_view prompt) {
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    // The tag must stay the same as the one record_printf() writes below, or recorded scripts no
    // longer play.
    if (next_tag(ctx) != "*rf") script_error(ctx);
    const int code = read_tag_int(ctx);
    if (!is_direction_code(code)) script_error(ctx);
    return code;
  }
  show(ctx, {prompt});
  // A pen still down from an earlier choice must not start the drag.
  wait_release(ctx);
  // The shape entries' band: the escape action takes it off.
  RubberBand& band = ctx.get<ShapeState>().band;
  const PenState& pen = ctx.get<PenState>();
  int code = 0;
  while (code == 0) {
    for (;;) {
      wait_press(ctx);
      if (hit_test(ctx) == -1) break;
      wait_release(ctx);
    }
    // pen is a reference and follows the pen during the drag, so the starting point is copied.
    const int x0 = pen.x, y0 = pen.y;
    while (read_pen(ctx) == kPenPressed) {
      std::vector<Point> line;
      add_line(line, x0, y0, pen.x, pen.y);
      band.show(ctx, std::move(line), kBandWhite);
    }
    band.erase(ctx);
    const Pixels& px = ctx.get<Pixels>();
    const int aspx = px.aspx > 0 ? px.aspx : 1;
    const int aspy = px.aspy > 0 ? px.aspy : 1;
    // The width is put through aspect_y() before it is compared with the height, so the screen's
    // pixel shape enters into the direction. A drag that is too short gives 0, and the loop waits
    // for another.
    code = direction_code(aspect_y(pen.x - x0, aspx, aspy), pen.y - y0);
  }
  record_printf(ctx, " *rf %d ", code);
  feedback(ctx);
  clear_prompt(ctx);
  return code;
}

}  // namespace pictra

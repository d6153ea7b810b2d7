/*
 * Computes new pixel colours from the pixels and numbers passed in, keeping no state between
 * calls. For the window filters, window_filter_row picks the instantiation of window_row that
 * slides three unpacked columns along three input rows. The direct filters and the emboss work out
 * one pixel per call, so the loop over the box is the caller's. The defocus runs over a whole box
 * itself, fetching and handing back rows through callbacks.
 */
#include "image/filters.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "core/arith.hpp"
#include "display/pixels_layout.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kAttributes = 0xFF000000u;

constexpr int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

std::uint32_t with_attributes(std::uint32_t from, int r, int g, int b) {
  return (from & kAttributes) | make_colour(r, g, b);
}

// scale(x, s, 16) for s of 1-16: the halves rounded away from zero as the
// scaled product rounds, without its division.
inline int scale16(int x, int s) {
  // Working on the magnitude keeps both signs symmetric: x = -10 at s = 4 gives 48 >> 4 = 3 and so
  // -3, just as +10 gives 3.
  const int m = (x < 0 ? -x : x) * s;
  const int q = (m + 8) >> 4;
  return x < 0 ? -q : q;
}

// One column of the window: the channels (red, green, blue) of its pixels
// in rows y + 1 (t), y (m) and y - 1 (b).
struct Column {
  int t[3];
  int m[3];
  int b[3];
};

inline void load(Column& c, std::uint32_t above, std::uint32_t row, std::uint32_t below) {
  c.t[0] = red(above);
  c.t[1] = green(above);
  c.t[2] = blue(above);
  c.m[0] = red(row);
  c.m[1] = green(row);
  c.m[2] = blue(row);
  c.b[0] = red(below);
  c.b[1] = green(below);
  c.b[2] = blue(below);
}

inline int column_sum(const Column& c, int ch) { return c.t[ch] + c.m[ch] + c.b[ch]; }

template <WindowKind Kind>
void window_row(const WindowParams& p, const std::uint32_t* above, const std::uint32_t* row,
                const std::uint32_t* below, int n, std::uint32_t* out) {
  // With s held to 1-16 a soften step cannot pass the neighbours' mean, and the threshold stays
  // within 15-255.
  const int s = std::clamp(p.strength, 1, 16);
  const int threshold = edge_threshold(s);
  Column left, mid, right;
  // Columns x - 1 and x are loaded ahead; the loop adds x + 1 and so reads up to index n + 1.
  load(left, above[0], row[0], below[0]);
  load(mid, above[1], row[1], below[1]);
  for (int i = 0; i < n; ++i) {
    load(right, above[i + 2], row[i + 2], below[i + 2]);
    const std::uint32_t centre = row[i + 1];
    int v[3];
    if constexpr (Kind == WindowKind::kSoften || Kind == WindowKind::kSharpen) {
      for (int ch = 0; ch < 3; ++ch) {
        const int c = mid.m[ch];
        const int neighbours = column_sum(left, ch) + column_sum(mid, ch) + column_sum(right, ch) - c;
        if constexpr (Kind == WindowKind::kSoften) {
          // The result lies between c and a, so it needs no clamp. For c = 100, neighbours = 640
          // and s = 4, a is 80, the step -5 and the result 95.
          const int a = (neighbours + 4) >> 3;
          v[ch] = c + scale16(a - c, s);
        } else {
          // This can overshoot the range, hence the clamp. For c = 100, neighbours = 760 and s = 4
          // the difference is 40, the step 160 >> 4 = 10 and the result 110.
          v[ch] = clamp255(c + ((s * (8 * c - neighbours)) >> 4));
        }
      }
      out[i] = with_attributes(centre, v[0], v[1], v[2]);
    } else {
      int vertical[3], horizontal[3], top[3], bottom[3], sides_l[3], sides_r[3];
      int sum_v = 0, sum_h = 0;
      for (int ch = 0; ch < 3; ++ch) {
        top[ch] = left.t[ch] + mid.t[ch] + right.t[ch];
        bottom[ch] = left.b[ch] + mid.b[ch] + right.b[ch];
        sides_l[ch] = column_sum(left, ch);
        sides_r[ch] = column_sum(right, ch);
        vertical[ch] = top[ch] - bottom[ch];
        horizontal[ch] = sides_r[ch] - sides_l[ch];
        sum_v += std::abs(vertical[ch]);
        sum_h += std::abs(horizontal[ch]);
      }
      // With sums of 150 and 100 and a threshold of 207 (s = 4), rule 2 sees an edge at 250, while
      // the other rules take 150 and leave the pixel alone.
      const int figure = p.rule == 2 ? sum_v + sum_h : std::max(sum_v, sum_h);
      if (figure < threshold) {
        out[i] = centre;
      } else if (p.rule != 3) {
        out[i] = p.edge_colour;
      } else {
        const bool across_columns = sum_h > sum_v;
        for (int ch = 0; ch < 3; ++ch) {
          const int c = mid.m[ch];
          const int d = across_columns ? horizontal[ch] : vertical[ch];
          const int sides = across_columns ? sides_l[ch] + sides_r[ch] : top[ch] + bottom[ch];
          // The sides are sums of three pixels: the centre against their
          // mean is 6c against their total.
          const int side = 6 * c - sides;
          // The divisor 300 covers both the three pixels in the sum and the percentage. For c =
          // 100, sides = 540, |d| = 120 and amount 50, side is 60 and move 20, giving 120.
          const int move = scale(std::abs(d), p.amount, 300);
          v[ch] = clamp255(side > 0 ? c + move : (side < 0 ? c - move : c));
        }
        out[i] = with_attributes(centre, v[0], v[1], v[2]);
      }
    }
    left = mid;
    mid = right;
  }
}

}  // namespace

int filter_strength(int level) { return std::max(1, scale(16, level, 100)); }

// A higher strength lowers the bar: 1 gives 255, 4 gives 207 and 16 gives 15, so fainter
// differences count as edges.
int edge_threshold(int strength) { return ((17 - strength) * 255) >> 4; }

void window_filter_row(const WindowParams& params, const std::uint32_t* above, const std::uint32_t* row,
                       const std::uint32_t* below, int n, std::uint32_t* out) {
  // Choosing the kind once per row lets window_row settle its kind tests at compile time, not at
  // each pixel.
  switch (params.kind) {
    case WindowKind::kSoften:
      window_row<WindowKind::kSoften>(params, above, row, below, n, out);
      break;
    case WindowKind::kSharpen:
      window_row<WindowKind::kSharpen>(params, above, row, below, n, out);
      break;
    case WindowKind::kEdges:
      window_row<WindowKind::kEdges>(params, above, row, below, n, out);
      break;
  }
}

std::uint32_t brighten(std::uint32_t pixel, int change) { return colour_filter(pixel, change, change, change); }

std::uint32_t colour_filter(std::uint32_t pixel, int red_change, int green_change, int blue_change) {
  // The change is a percentage of the channel itself, so 0 stays 0; 200 becomes 100 at -50, and at
  // 50 it reaches 300 and is held to 255.
  const auto one = [](int v, int k) { return clamp255(v + scale(v, k, 100)); };
  return with_attributes(pixel, one(red(pixel), red_change), one(green(pixel), green_change),
                         one(blue(pixel), blue_change));
}

std::uint32_t posterise(std::uint32_t pixel, int bits) {
  bits = std::clamp(bits, 0, PixelLayout::component_bits - 1);
  // For bits = 4 low is 15, so a channel of 200 (0xC8) becomes 192 (0xC0): values are cut down,
  // not rounded.
  const std::uint32_t low = (1u << bits) - 1u;
  const std::uint32_t keep = PixelLayout::colour_bits & ~(low | (low << 8) | (low << 16));
  return pixel & keep;
}

int largest_channel(std::uint32_t pixel) { return std::max({red(pixel), green(pixel), blue(pixel)}); }

std::uint32_t grey(std::uint32_t pixel) {
  const int g = (red(pixel) + green(pixel) + blue(pixel)) / 3;
  return with_attributes(pixel, g, g, g);
}

StretchRanges stretch_ranges(std::uint32_t from_a, std::uint32_t from_b, std::uint32_t to_a, std::uint32_t to_b) {
  const int fa = largest_channel(from_a), fb = largest_channel(from_b);
  const int ta = largest_channel(to_a), tb = largest_channel(to_b);
  return StretchRanges{std::min(fa, fb), std::max(fa, fb), std::min(ta, tb), std::max(ta, tb)};
}

std::uint32_t stretch(std::uint32_t pixel, const StretchRanges& r) {
  const int v = largest_channel(pixel);
  // An empty source range counts 1: it splits the values at its low end.
  const int high = std::max(r.from_high, r.from_low + 1);
  // For a source range of 100 to 100 high is 101, so values up to 100 land on to_low and those
  // above on to_high.
  const int held = std::clamp(v, r.from_low, high);
  const int span = high - r.from_low;
  // From 50-150 onto 50-250, v = 100 maps to 50 + 50 * 200 / 100 = 150, and the pixel (100, 50, 0)
  // becomes (150, 75, 0).
  const int mapped = clamp255(r.to_low + scale(held - r.from_low, r.to_high - r.to_low, span));
  if (mapped == v) return pixel;
  // Black must be caught before the final scaling, where v is the divisor.
  if (v == 0) return with_attributes(pixel, mapped, mapped, mapped);
  return with_attributes(pixel, scale(red(pixel), mapped, v), scale(green(pixel), mapped, v),
                         scale(blue(pixel), mapped, v));
}

Offset light_neighbour(int direction) {
  Offset o;
  if (direction & 1) o.dx = -1;
  if (direction & 4) o.dx = 1;
  if (direction & 2) o.dy = -1;
  if (direction & 8) o.dy = 1;
  return o;
}

std::uint32_t emboss_pixel(std::uint32_t pixel, std::uint32_t neighbour, const EmbossParams& params) {
  // Whole division moves the factor in steps: level 25 gives 3, and a level below 8 gives 0, which
  // leaves no relief.
  const int factor = params.level / 8;
  HsvTriple hsv;
  int intensity = 0;
  if (params.own_colours) {
    hsv = colour_to_hsv(pixel & PixelLayout::colour_bits);
    intensity = hsv.v + (hsv.v - largest_channel(neighbour)) * factor;
  } else {
    hsv = colour_to_hsv(params.colour & PixelLayout::colour_bits);
    intensity = (largest_channel(pixel) - largest_channel(neighbour)) * factor + hsv.v;
  }
  intensity = std::max(0, intensity);
  const int glare = scale(255, 15, 10);
  // This must come before intensity is held to 255, or the excess would be lost: 400 is 17 over
  // 383 and takes 17 off the saturation.
  if (intensity > glare) hsv.s = std::max(0, hsv.s - (intensity - glare));
  if (intensity > 255) intensity = 255;
  return (pixel & kAttributes) | hsv_to_colour(hsv.h, hsv.s, intensity);
}

void defocus(int width, int height, int radius, int aspx, int aspy, const DefocusRows& rows) {
  if (width <= 0 || height <= 0) return;
  const std::vector<int> half = disc_half_widths(radius, aspx, aspy);
  // The disc extends reach rows to either side of its centre, which sets how far ahead rows are
  // loaded and how late they are written.
  const int reach = static_cast<int>(half.size()) - 1;
  // The result rows first .. first + size - 1, each starting as the box.
  std::deque<std::vector<std::uint32_t>> window;
  int first = 0;
  const auto load_through = [&](int last) {
    last = std::min(last, height - 1);
    while (first + static_cast<int>(window.size()) <= last) {
      std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
      rows.read(first + static_cast<int>(window.size()), row.data());
      window.push_back(std::move(row));
    }
  };
  const auto flush_below = [&](int keep_from) {
    while (!window.empty() && first < keep_from) {
      rows.write(first, window.front().data());
      window.pop_front();
      ++first;
    }
  };
  std::vector<std::uint32_t> source(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    if (rows.each_row) rows.each_row();
    load_through(y + reach);
    // Row y is read again because its copy in the window may already carry discs of earlier rows.
    // Both reads come before row y is written, so they see the box unchanged even if write stores
    // into it.
    rows.read(y, source.data());
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = source[static_cast<std::size_t>(x)];
      const int weight = red(c) + green(c) + blue(c);
      if (weight == 0) continue;
      const int cr = red(c), cg = green(c), cb = blue(c);
      for_each_disc_row(half, [&](int dy, int w) {
        const int yy = y + dy;
        if (yy < first || yy >= first + static_cast<int>(window.size())) return;
        std::vector<std::uint32_t>& out = window[static_cast<std::size_t>(yy - first)];
        const int from = std::max(0, x - w), to = std::min(width - 1, x + w);
        for (int xx = from; xx <= to; ++xx) {
          std::uint32_t& o = out[static_cast<std::size_t>(xx)];
          const int r = red(o), g = green(o), b = blue(o);
          // A pure red of 255 weighs 255 / 765, a third, and adds 85 over black; white replaces
          // what it covers. Later discs blend over earlier ones, so the scan order shapes the
          // result.
          o = with_attributes(o, r + scale(cr - r, weight, 765), g + scale(cg - g, weight, 765),
                              b + scale(cb - b, weight, 765));
        }
      });
    }
    // The next source row reaches back to y + 1 - reach, so the rows before that are final. With a
    // reach of 2, row 0 goes out after y = 2.
    flush_below(y + 1 - reach);
  }
  flush_below(height);
}

}  // namespace pictra

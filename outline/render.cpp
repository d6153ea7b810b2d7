// The kernels of the outline renderer: the edge walk, the coverage mask,
// the composite and the stroke weights. No dialogue here; the renderers
// that read the settings are in render_outline.cpp.
#include "outline/render.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/arith.hpp"
#include "display/pixels.hpp"
#include "outline/trig.hpp"

namespace pictra {

namespace {

// ---- Areas of a pixel cut by lines, exact to 1/256 pixel ----

struct P64 {
  std::int64_t x;
  std::int64_t y;
};

struct Poly {
  std::array<P64, 10> p{};
  int n = 0;
};

// A half-plane: points p with cross(d, p - o) <= 0, the right of a line
// through o in direction d.
struct HalfPlane {
  P64 o;
  P64 d;
  std::int64_t f(P64 p) const { return d.x * (p.y - o.y) - d.y * (p.x - o.x); }
};

// Rounded quotient of an exact product; b is never 0 here (the two sides
// of a cut differ in sign).
std::int64_t round_div(std::int64_t a, std::int64_t b) {
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

Poly clip(const Poly& in, const HalfPlane& h) {
  Poly out;
  for (int i = 0; i < in.n; ++i) {
    const P64 p = in.p[static_cast<std::size_t>(i)];
    const P64 q = in.p[static_cast<std::size_t>((i + 1) % in.n)];
    const std::int64_t fp = h.f(p);
    const std::int64_t fq = h.f(q);
    if (fp <= 0) out.p[static_cast<std::size_t>(out.n++)] = p;
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const std::int64_t den = fp - fq;
      out.p[static_cast<std::size_t>(out.n++)] = {p.x + round_div((q.x - p.x) * fp, den),
                                                  p.y + round_div((q.y - p.y) * fp, den)};
    }
  }
  return out;
}

std::int64_t twice_area(const Poly& poly) {
  std::int64_t a = 0;
  for (int i = 0; i < poly.n; ++i) {
    const P64 p = poly.p[static_cast<std::size_t>(i)];
    const P64 q = poly.p[static_cast<std::size_t>((i + 1) % poly.n)];
    a += p.x * q.y - q.x * p.y;
  }
  return std::llabs(a);
}

// The pixel as a square about its centre, in 1/256 pixel.
Poly pixel_square() {
  Poly s;
  constexpr std::int64_t h = kSubPixel / 2;
  s.p[0] = {-h, -h};
  s.p[1] = {h, -h};
  s.p[2] = {h, h};
  s.p[3] = {-h, h};
  s.n = 4;
  return s;
}

// Twice the area, in 1/65536 of a pixel, to 128ths.
int to_128ths(std::int64_t area2) {
  constexpr std::int64_t full2 = 2LL * kSubPixel * kSubPixel;
  return static_cast<int>(std::clamp<std::int64_t>((area2 * 128 + full2 / 2) / full2, 0, 128));
}

HalfPlane line_at(int px, int py, SubPoint a, SubPoint d) {
  return {{static_cast<std::int64_t>(a.x) - static_cast<std::int64_t>(px) * kSubPixel,
           static_cast<std::int64_t>(a.y) - static_cast<std::int64_t>(py) * kSubPixel},
          {d.x, d.y}};
}

// The vertex table of walk_edge.
int vertex_coverage(int px, int py, SubPoint v, SubPoint in, SubPoint out, const WalkOptions& options) {
  const HalfPlane h2 = line_at(px, py, v, out);
  if (!options.has_incoming) return to_128ths(twice_area(clip(pixel_square(), h2)));
  if (in.x == 0 && in.y == 0) {
    // A vertex whose edge before it has no direction. Say so, take the
    // pixel by its own edge and go on.
    if (options.diagnostic) options.diagnostic("This shouldn't happen\n");
    return to_128ths(twice_area(clip(pixel_square(), h2)));
  }
  const HalfPlane h1 = line_at(px, py, v, in);
  const std::int64_t cross = static_cast<std::int64_t>(in.x) * out.y - static_cast<std::int64_t>(in.y) * out.x;
  const std::int64_t dot = static_cast<std::int64_t>(in.x) * out.x + static_cast<std::int64_t>(in.y) * out.y;
  const Poly square = pixel_square();
  const std::int64_t both = twice_area(clip(clip(square, h1), h2));
  if (cross < 0) return to_128ths(both);
  if (cross > 0) return to_128ths(twice_area(clip(square, h1)) + twice_area(clip(square, h2)) - both);
  if (dot > 0) return to_128ths(twice_area(clip(square, h2)));
  return 0;
}

}  // namespace

SubPoint place_point(const PolygonHeader& header, int x, int y, int dx, int dy) {
  // The scaled product at 1/256 pixel: x x scalen / scaled, halves away
  // from zero.
  const auto place = [&](int v, int shift) {
    const std::int64_t a = static_cast<std::int64_t>(v) * header.scalen * kSubPixel;
    const std::int64_t c = header.scaled;
    std::int64_t q;
    if (c == 0) {
      q = static_cast<std::int64_t>(a < 0 ? -kDivideOverflow : kDivideOverflow) * kSubPixel;
    } else {
      const std::int64_t ua = a < 0 ? -a : a;
      const std::int64_t uc = c < 0 ? -c : c;
      q = div32(2 * ua + uc, 2 * uc);
      if ((a < 0) != (c < 0)) q = -q;
    }
    // Picture coordinates are 16-bit: a point placed beyond them stays at
    // their end.
    const std::int64_t placed = q + static_cast<std::int64_t>(shift) * kSubPixel;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(placed, -32768LL * kSubPixel, 32767LL * kSubPixel));
  };
  return {place(x, header.xlatex + dx), place(y, header.xlatey + dy)};
}

int right_coverage(int px, int py, SubPoint a, SubPoint d) {
  return to_128ths(twice_area(clip(pixel_square(), line_at(px, py, a, d))));
}

void walk_edge(SubPoint a, SubPoint b, const WalkOptions& options, const std::function<void(const WalkStep&)>& plot) {
  const int ax = pixel_of(a.x), ay = pixel_of(a.y);
  const int bx = pixel_of(b.x), by = pixel_of(b.y);
  if (ax == bx && ay == by) return;
  const SubPoint d{b.x - a.x, b.y - a.y};
  WalkStep step;
  step.sx = d.x < 0 ? -1 : 1;
  step.sy = d.y < 0 ? -1 : 1;
  step.x_major = std::abs(static_cast<std::int64_t>(d.x)) > std::abs(static_cast<std::int64_t>(d.y));
  bool first = true;
  const auto emit = [&](int x, int y, bool double_step, bool last) {
    if (last && options.skip_last) return;
    step.x = x;
    step.y = y;
    step.double_step = double_step;
    step.vertex = first;
    if (options.anti_alias) {
      step.coverage = first ? vertex_coverage(x, y, a, options.incoming, d, options) : right_coverage(x, y, a, d);
    }
    first = false;
    plot(step);
  };
  // Along the major axis, one slab of pixels at a time: where the edge
  // enters and leaves the slab gives the one or two pixels of the minor
  // axis it passes there.
  const std::int32_t a_major = step.x_major ? a.x : a.y;
  const std::int32_t a_minor = step.x_major ? a.y : a.x;
  const std::int64_t d_major = step.x_major ? d.x : d.y;
  const std::int64_t d_minor = step.x_major ? d.y : d.x;
  const int s = step.x_major ? step.sx : step.sy;
  const int from = step.x_major ? ax : ay;
  const int to = step.x_major ? bx : by;
  const std::int32_t end_major = step.x_major ? b.x : b.y;
  const auto minor_at = [&](std::int64_t m) {
    return static_cast<std::int32_t>(a_minor + round_div((m - a_major) * d_minor, d_major));
  };
  for (int p = from;; p += s) {
    // The slab's far side in the direction of travel, or the edge's end.
    const std::int64_t enter =
        p == from ? a_major : static_cast<std::int64_t>(p) * kSubPixel - s * (kSubPixel / 2);
    const std::int64_t leave =
        p == to ? end_major : static_cast<std::int64_t>(p) * kSubPixel + s * (kSubPixel / 2);
    int m0 = pixel_of(p == from ? a_minor : minor_at(enter));
    const int m1 = pixel_of(p == to ? (step.x_major ? b.y : b.x) : minor_at(leave));
    const int ms = m1 > m0 ? 1 : -1;
    bool again = false;
    for (;;) {
      const bool last = p == to && m0 == m1;
      if (step.x_major) {
        emit(p, m0, again, last);
      } else {
        emit(m0, p, again, last);
      }
      if (m0 == m1) break;
      m0 += ms;
      again = true;
    }
    if (p == to) break;
  }
}

// ---- The coverage mask ----

namespace {

// Marks of the parity fill are multiples of this; the edge placeholder of
// the anti-aliased walk is 1.
constexpr std::uint32_t kMark = 10;
constexpr std::uint32_t kPlaceholder = 1;
constexpr std::uint32_t kFull = 128;
// How far the probe of the coverage step looks across an edge.
constexpr int kProbeReach = 3;

// Orders items by their row (0 .. rows - 1), keeping the order within a row.
template <class T>
void order_by_row(std::vector<T>& items, int rows) {
  std::vector<std::size_t> start(static_cast<std::size_t>(rows) + 1, 0);
  for (const T& t : items) ++start[static_cast<std::size_t>(t.y) + 1];
  for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  std::vector<T> out(items.size());
  for (const T& t : items) out[start[static_cast<std::size_t>(t.y)]++] = t;
  items.swap(out);
}

struct MaskWrite {
  int x;
  int y;
  std::uint32_t value;
};

// A polygon's contours as placed sub-pixel points, each closed.
std::vector<std::vector<SubPoint>> placed_contours(const PolygonHeader& header, int dx, int dy) {
  std::vector<std::vector<SubPoint>> out;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    std::vector<SubPoint> pts;
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      pts.push_back(place_point(header, p->x, p->y, dx, dy));
    }
    if (!pts.empty()) out.push_back(std::move(pts));
  }
  return out;
}

// The direction of the last edge of a closed contour that leaves its pixel,
// for the vertex of its first edge.
SubPoint closing_direction(const std::vector<SubPoint>& pts) {
  const std::size_t n = pts.size();
  for (std::size_t k = n; k-- > 0;) {
    const SubPoint a = pts[k];
    const SubPoint b = pts[(k + 1) % n];
    if (pixel_of(a.x) != pixel_of(b.x) || pixel_of(a.y) != pixel_of(b.y)) return {b.x - a.x, b.y - a.y};
  }
  return {};
}

// Walks a closed contour edge by edge, each vertex pixel once.
void walk_closed(const std::vector<SubPoint>& pts, bool anti_alias, const std::function<void(const char*)>& diagnostic,
                 const std::function<void(const WalkStep&)>& plot) {
  WalkOptions options;
  options.anti_alias = anti_alias;
  options.skip_last = true;
  options.diagnostic = diagnostic;
  options.has_incoming = true;
  options.incoming = closing_direction(pts);
  const std::size_t n = pts.size();
  for (std::size_t k = 0; k < n; ++k) {
    const SubPoint a = pts[k];
    const SubPoint b = pts[(k + 1) % n];
    if (pixel_of(a.x) == pixel_of(b.x) && pixel_of(a.y) == pixel_of(b.y)) continue;
    walk_edge(a, b, options, plot);
    options.incoming = {b.x - a.x, b.y - a.y};
  }
}

}  // namespace

int CoverageMask::at(int x, int y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return 0;
  return static_cast<int>(*pixel(x, y));
}

void CoverageMask::copy_row(int y, std::vector<std::uint32_t>& out) const {
  out.resize(static_cast<std::size_t>(width()));
  if (y < 0 || y >= height()) {
    std::fill(out.begin(), out.end(), 0u);
    return;
  }
  const std::uint32_t* row = pixel(0, y);
  std::copy_n(row, width(), out.begin());
}

std::int64_t CoverageMask::sum() const {
  std::int64_t total = 0;
  for (int y = 0; y < height(); ++y) {
    const std::uint32_t* row = pixel(0, y);
    for (int x = 0; x < width(); ++x) total += row[x];
  }
  return total;
}

bool CoverageMask::build(ImageStore& store, const PolygonHeader& header, int width, int height, bool aliasing,
                         int dx, int dy, const std::function<void(const char*)>& diagnostic) {
  image_.reset();
  const std::vector<std::vector<SubPoint>> contours = placed_contours(header, dx, dy);
  // 1. The bounding box of the pixels the outline touches, on the picture.
  bool any = false;
  int left = 0, right = 0, bottom = 0, top = 0;
  for (const auto& pts : contours) {
    for (const SubPoint& p : pts) {
      const int x = pixel_of(p.x), y = pixel_of(p.y);
      if (!any) {
        left = right = x;
        bottom = top = y;
        any = true;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
  }
  if (!any || left > width - 1 || right < 0 || bottom > height - 1 || top < 0) return false;
  left = std::max(left, 0);
  bottom = std::max(bottom, 0);
  right = std::min(right, width - 1);
  top = std::min(top, height - 1);
  // 2. A margin all round as wide as the probe of step 7 reaches, so that
  // what the probe reads beside the picture's edge is what it would read
  // were the outline not clipped.
  image_ = store.make(right - left + 1 + 2 * kProbeReach, top - bottom + 1 + 2 * kProbeReach);
  if (!image_) return false;
  origin_x_ = left - kProbeReach;
  origin_y_ = bottom - kProbeReach;
  const int w = image_->width;
  const int h = image_->height;
  // 3. Clear.
  for (int y = 0; y < h; ++y) std::fill_n(pixel(0, y), w, 0u);

  // The mask's pixels are reached a row at a time: the walks gather what
  // they write (and what the probe reads), and each batch is then applied
  // in row order with one locate per row, so a walk that runs up and down
  // the mask does not bring the pool's pages in again for every pixel.
  std::vector<MaskWrite> writes;
  const auto apply = [&](auto&& op) {
    order_by_row(writes, h);
    for (std::size_t i = 0; i < writes.size();) {
      std::uint32_t* row = pixel(0, writes[i].y);
      const int y = writes[i].y;
      for (; i < writes.size() && writes[i].y == y; ++i) op(row[writes[i].x], writes[i].value);
    }
    writes.clear();
  };
  const auto in_mask = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };

  // 4. Edge marks, one per scanline the contour passes, and two where it
  // turns up or down. Marks left of the mask go to its first column (they
  // still count for the rows' parity); marks right of, above or below it
  // are dropped.
  const auto add_mark = [&](int x, int y) {
    const int mx = std::max(x - origin_x_, 0);
    const int my = y - origin_y_;
    if (mx >= w || my < 0 || my >= h) return;
    writes.push_back({mx, my, kMark});
  };
  // Every contour is walked once; the steps serve all the passes below.
  std::vector<std::vector<WalkStep>> walks(contours.size());
  for (std::size_t k = 0; k < contours.size(); ++k) {
    walk_closed(contours[k], aliasing, diagnostic, [&](const WalkStep& s) { walks[k].push_back(s); });
  }
  for (const std::vector<WalkStep>& walk : walks) {
    bool started = false;
    int start_x = 0, start_y = 0;
    int last_x = 0, last_y = 0;
    int first_direction = 0, direction = 0;
    const std::size_t first_write = writes.size();
    const auto visit = [&](int x, int y) {
      if (!started) {
        started = true;
        start_x = last_x = x;
        start_y = last_y = y;
        add_mark(x, y);
        return;
      }
      if (y == last_y) return;
      const int now = y > last_y ? 1 : -1;
      if (first_direction == 0) {
        first_direction = now;
      } else if (now != direction) {
        add_mark(last_x, last_y);
      }
      direction = now;
      last_x = x;
      last_y = y;
      add_mark(x, y);
    };
    for (const WalkStep& s : walk) visit(s.x, s.y);
    if (!started) continue;
    if (first_direction == 0) {
      // The whole contour lies on one scanline: its one mark is taken back.
      writes.resize(first_write);
      continue;
    }
    // The walk ends on its start pixel (left to the first edge, so it is
    // visited here). Through its start without turning, the start pixel
    // counts once more: with its first mark and the arrival's that makes
    // an odd count, while a turn there leaves it even.
    visit(start_x, start_y);
    if (first_direction == direction) add_mark(start_x, start_y);
  }
  apply([](std::uint32_t& p, std::uint32_t v) { p += v; });

  // 5. Parity: each mark toggles the row's inside flag.
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = pixel(0, y);
    bool inside = false;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t marks = (row[x] + kMark - 1) / kMark;
      if (marks & 1) inside = !inside;
      row[x] = inside ? kFull : 0;
    }
  }

  // 6. Edge pixels: inside without aliasing, placeholders with it.
  const std::uint32_t edge_value = aliasing ? kPlaceholder : kFull;
  for (const std::vector<WalkStep>& walk : walks) {
    for (const WalkStep& s : walk) {
      const int mx = s.x - origin_x_, my = s.y - origin_y_;
      if (in_mask(mx, my)) writes.push_back({mx, my, edge_value});
    }
  }
  apply([](std::uint32_t& p, std::uint32_t v) { p = v; });
  if (!aliasing) return true;

  // 7. Coverages. A probe first finds the side of the inside, before
  // any coverage is written: for each pixel of the walk, the nearest pixels
  // across the minor axis that are not edge pixels, left and right of the
  // direction of travel (at most three away, inside the mask only). Where
  // one is inside and the other outside they tell the side there; where
  // they do not, the count over the whole contour does. A contour that
  // crosses itself has its inside on the left along some stretches and on
  // the right along others, so one side for all of it would not do.
  struct Probe {
    int x, y;      // the walk's pixel, mask coordinates
    int lx, ly;    // one step to the left of travel
    std::array<std::uint32_t, 2 * kProbeReach> seen;  // left 1..3, right 1..3; kOutside off the mask
  };
  constexpr std::uint32_t kOutside = 0xFFFFFFFFu;
  std::vector<std::vector<Probe>> probes(contours.size());
  struct Read {
    int y, x;
    std::size_t contour, step, slot;
  };
  std::vector<Read> reads;
  for (std::size_t k = 0; k < contours.size(); ++k) {
    for (const WalkStep& s : walks[k]) {
      Probe p{s.x - origin_x_, s.y - origin_y_, s.x_major ? 0 : -s.sy, s.x_major ? s.sx : 0, {}};
      p.seen.fill(kOutside);
      for (int d = 1; d <= kProbeReach; ++d) {
        for (int side = 0; side < 2; ++side) {
          const int sign = side == 0 ? 1 : -1;
          const int px = p.x + sign * d * p.lx, py = p.y + sign * d * p.ly;
          if (in_mask(px, py)) {
            reads.push_back({py, px, k, probes[k].size(), static_cast<std::size_t>(side * kProbeReach + d - 1)});
          }
        }
      }
      probes[k].push_back(p);
    }
  }
  order_by_row(reads, h);
  for (std::size_t i = 0; i < reads.size();) {
    const std::uint32_t* row = pixel(0, reads[i].y);
    const int y = reads[i].y;
    for (; i < reads.size() && reads[i].y == y; ++i) {
      probes[reads[i].contour][reads[i].step].seen[reads[i].slot] = row[reads[i].x];
    }
  }
  std::vector<std::vector<std::int8_t>> sides(contours.size());
  std::vector<bool> inside_left(contours.size());
  for (std::size_t k = 0; k < contours.size(); ++k) {
    long count = 0;
    for (const Probe& p : probes[k]) {
      // The first pixel on each side that is not an edge pixel.
      const auto first = [&](int side) -> std::uint32_t {
        for (int d = 0; d < kProbeReach; ++d) {
          const std::uint32_t v = p.seen[static_cast<std::size_t>(side * kProbeReach + d)];
          if (v == kOutside) return kOutside;
          if (v == 0 || v == kFull) return v;
        }
        return kOutside;
      };
      const std::uint32_t left = first(0);
      const std::uint32_t right = first(1);
      std::int8_t side = 0;
      if (left == kFull && right == 0) side = 1;
      if (left == 0 && right == kFull) side = -1;
      count += side;
      sides[k].push_back(side);
    }
    inside_left[k] = count > 0;
  }
  for (std::size_t k = 0; k < contours.size(); ++k) {
    for (std::size_t i = 0; i < walks[k].size(); ++i) {
      const WalkStep& s = walks[k][i];
      const int mx = s.x - origin_x_, my = s.y - origin_y_;
      if (!in_mask(mx, my)) continue;
      const bool left = sides[k][i] != 0 ? sides[k][i] > 0 : inside_left[k];
      writes.push_back({mx, my, static_cast<std::uint32_t>(left ? 128 - s.coverage : s.coverage)});
    }
  }
  // A placeholder takes the coverage; a pixel an edge has covered already
  // (two edges through one pixel) takes the sum, less a whole pixel when
  // that is more than one.
  apply([](std::uint32_t& p, std::uint32_t c) {
    if (p == kPlaceholder) {
      p = c;
    } else {
      const std::uint32_t v = p + c;
      p = v > kFull ? v - kFull : v;
    }
  });
  return true;
}

std::uint32_t coverage_blend(int g, std::uint32_t src, std::uint32_t dst) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int s = static_cast<int>((src >> shift) & 0xFF);
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    const int v = g * s / 128 + (128 - g) * d / 128;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out | (dst & 0xFF000000u);
}

void composite_mask(const CoverageMask& mask, Pixels& pixels, const CompositeFunctions& f) {
  Image& target = *pixels.target;
  Pipeline& pipeline = pixels.pipeline();
  const int x_from = std::max(0, -mask.origin_x());
  const int x_to = std::min(mask.width(), target.width - mask.origin_x());
  const int y_from = std::max(0, -mask.origin_y());
  const int y_to = std::min(mask.height(), target.height - mask.origin_y());
  // The mask row is copied out first: the span functions may locate other
  // pool images (a buffer), which would move the mask's window.
  std::vector<std::uint32_t> row;
  for (int my = y_from; my < y_to; ++my) {
    const int y = my + mask.origin_y();
    mask.copy_row(my, row);
    int run = -1;
    const auto flush = [&](int end_x) {
      if (run >= 0) f.span(run, y, end_x - 1);
      run = -1;
    };
    for (int mx = x_from; mx < x_to; ++mx) {
      const int x = mx + mask.origin_x();
      const int g = static_cast<int>(row[static_cast<std::size_t>(mx)]);
      if (g >= 128) {
        if (run < 0) run = x;
        continue;
      }
      flush(x);
      if (g == 0) continue;
      pipeline.set_write_colour(coverage_blend(g, f.source(x, y), pixels.get_pixel(x, y)));
      pixels.put_pixel(x, y);
    }
    flush(x_to + mask.origin_x());
  }
}

ThinWeights thin_weights(int c) {
  const int m = c > 64 ? 192 - c : c + 64;
  const int w1 = isqrt(128 * m);
  return {w1, isqrt(128 * (128 - w1))};
}

}  // namespace pictra

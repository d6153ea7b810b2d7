// The kernels of the outline renderer: the edge walk, the coverage mask,
// the composite and the stroke weights. No dialogue here; the renderers
// that read the settings are in render_outline.cpp.
#include "outline/render.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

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

// The part of `in` right of h: the corners kept in order, with a cut point
// between two corners on opposite sides (a corner on the line is kept and
// makes no cut).
Poly clip(const Poly& in, const HalfPlane& h) {
  std::array<std::int64_t, 10> f{};
  bool any_out = false;
  bool any_in = false;
  for (int i = 0; i < in.n; ++i) {
    const std::int64_t v = h.f(in.p[static_cast<std::size_t>(i)]);
    f[static_cast<std::size_t>(i)] = v;
    any_out = any_out || v > 0;
    any_in = any_in || v <= 0;
  }
  if (!any_out) return in;
  Poly out;
  if (!any_in) return out;
  for (int i = 0; i < in.n; ++i) {
    const int j = i + 1 == in.n ? 0 : i + 1;
    const P64 p = in.p[static_cast<std::size_t>(i)];
    const std::int64_t fp = f[static_cast<std::size_t>(i)];
    const std::int64_t fq = f[static_cast<std::size_t>(j)];
    if (fp <= 0) out.p[static_cast<std::size_t>(out.n++)] = p;
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const P64 q = in.p[static_cast<std::size_t>(j)];
      const std::int64_t den = fp - fq;
      // A side along an axis moves in one coordinate only.
      const std::int64_t ex = q.x - p.x;
      const std::int64_t ey = q.y - p.y;
      out.p[static_cast<std::size_t>(out.n++)] = {p.x + (ex == 0 ? 0 : round_div(ex * fp, den)),
                                                  p.y + (ey == 0 ? 0 : round_div(ey * fp, den))};
    }
  }
  return out;
}

std::int64_t twice_area(const Poly& poly) {
  std::int64_t a = 0;
  for (int i = 0; i < poly.n; ++i) {
    const P64 p = poly.p[static_cast<std::size_t>(i)];
    const P64 q = poly.p[static_cast<std::size_t>(i + 1 == poly.n ? 0 : i + 1)];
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

// Where a line cuts a side of the pixel square: the offset along the side
// from its first corner p, round_div(e x fp, fp - fq) for a side of
// length e (+-256) along one axis. There fp - fq is e x m (m is d.y along
// x, -d.x along y), so the offset is fp / m rounded half away from zero
// (round_div's rounding), a value within the side (|offset| <= 256). While |fp|
// is below 2^53 and |m| below 2^26, fp and m are exact doubles and the
// quotient is never within 2^-27 of a half it does not equal, far more
// than a double quotient's error (2^-45 below 256), so the double
// quotient rounds as the exact one does; outside that, the integers do it.
std::int64_t side_cut(std::int64_t e, std::int64_t fp, std::int64_t fq, std::int64_t m) {
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  constexpr std::int64_t kSmall = std::int64_t{1} << 26;
  if (fp > -kExact && fp < kExact && m > -kSmall && m < kSmall) {
    const double q = static_cast<double>(fp) / static_cast<double>(m);
    return static_cast<std::int64_t>(std::trunc(q + (q < 0 ? -0.5 : 0.5)));
  }
  return round_div(e * fp, fp - fq);
}

// twice_area(clip(pixel_square(), h)) without building the polygons: the
// same corners and cut points in the same order, the area summed as they
// come.
std::int64_t square_right_area2(const HalfPlane& h) {
  constexpr std::int64_t s = kSubPixel / 2;
  constexpr std::array<P64, 4> c{{{-s, -s}, {s, -s}, {s, s}, {-s, s}}};
  std::array<std::int64_t, 4> f{};
  bool any_out = false;
  bool any_in = false;
  for (std::size_t i = 0; i < 4; ++i) {
    f[i] = h.f(c[i]);
    any_out = any_out || f[i] > 0;
    any_in = any_in || f[i] <= 0;
  }
  if (!any_out) return 2 * kSubPixel * kSubPixel;
  if (!any_in) return 0;
  std::int64_t a = 0;
  P64 first{};
  P64 previous{};
  bool started = false;
  const auto add = [&](P64 p) {
    if (started) {
      a += previous.x * p.y - p.x * previous.y;
    } else {
      first = p;
      started = true;
    }
    previous = p;
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) & 3;
    const std::int64_t fp = f[i];
    const std::int64_t fq = f[j];
    if (fp <= 0) add(c[i]);
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      // Sides 0 and 2 run along x (fp - fq = e x d.y), sides 1 and 3
      // along y (fp - fq = e x -d.x).
      if ((i & 1) == 0) {
        const std::int64_t e = c[j].x - c[i].x;
        add({c[i].x + side_cut(e, fp, fq, h.d.y), c[i].y});
      } else {
        const std::int64_t e = c[j].y - c[i].y;
        add({c[i].x, c[i].y + side_cut(e, fp, fq, -h.d.x)});
      }
    }
  }
  a += previous.x * first.y - first.x * previous.y;
  return std::llabs(a);
}

// The vertex table of walk_edge.
int vertex_coverage(int px, int py, SubPoint v, SubPoint in, SubPoint out, const WalkOptions& options) {
  const HalfPlane h2 = line_at(px, py, v, out);
  if (!options.has_incoming) return to_128ths(square_right_area2(h2));
  if (in.x == 0 && in.y == 0) {
    // A vertex whose edge before it has no direction. Say so, take the
    // pixel by its own edge and go on.
    if (options.diagnostic) options.diagnostic("This shouldn't happen\n");
    return to_128ths(square_right_area2(h2));
  }
  const HalfPlane h1 = line_at(px, py, v, in);
  const std::int64_t cross = static_cast<std::int64_t>(in.x) * out.y - static_cast<std::int64_t>(in.y) * out.x;
  const std::int64_t dot = static_cast<std::int64_t>(in.x) * out.x + static_cast<std::int64_t>(in.y) * out.y;
  if (cross == 0) return dot > 0 ? to_128ths(square_right_area2(h2)) : 0;
  const std::int64_t both = twice_area(clip(clip(pixel_square(), h1), h2));
  if (cross < 0) return to_128ths(both);
  return to_128ths(square_right_area2(h1) + square_right_area2(h2) - both);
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
  return to_128ths(square_right_area2(line_at(px, py, a, d)));
}

namespace {

// The walk with the plot function inlined (the mask builder's walks).
template <class Plot>
void walk_edge_with(SubPoint a, SubPoint b, const WalkOptions& options, Plot&& plot) {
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

}  // namespace

void walk_edge(SubPoint a, SubPoint b, const WalkOptions& options, const std::function<void(const WalkStep&)>& plot) {
  walk_edge_with(a, b, options, plot);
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
template <class Plot>
void walk_closed(const std::vector<SubPoint>& pts, bool anti_alias, const std::function<void(const char*)>& diagnostic,
                 Plot&& plot) {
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
    walk_edge_with(a, b, options, plot);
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
  // 3. The steps work on a cleared copy of the mask in plain memory, in the
  // order they would work on the mask itself; the rows go to the mask once,
  // at the end. So a walk that runs up and down the outline touches no
  // pool page, and the pool's window is moved once per page.
  std::vector<std::uint32_t> work;
  try {
    work.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
  } catch (const std::bad_alloc&) {
    image_.reset();
    return false;
  }
  const auto cell = [&](int x, int y) -> std::uint32_t& {
    return work[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  const auto in_mask = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };

  // 4. Edge marks, one per scanline the contour passes, and two where it
  // turns up or down. Marks left of the mask go to its first column (they
  // still count for the rows' parity); marks right of, above or below it
  // are dropped. A contour's marks are gathered first: a contour on one
  // scanline takes its one mark back.
  std::vector<std::pair<int, int>> marks;
  const auto add_mark = [&](int x, int y) {
    const int mx = std::max(x - origin_x_, 0);
    const int my = y - origin_y_;
    if (mx >= w || my < 0 || my >= h) return;
    marks.emplace_back(mx, my);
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
    marks.clear();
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
    // A contour that lies on one scanline leaves no mark.
    if (!started || first_direction == 0) continue;
    // The walk ends on its start pixel (left to the first edge, so it is
    // visited here). Through its start without turning, the start pixel
    // counts once more: with its first mark and the arrival's that makes
    // an odd count, while a turn there leaves it even.
    visit(start_x, start_y);
    if (first_direction == direction) add_mark(start_x, start_y);
    for (const auto& [mx, my] : marks) cell(mx, my) += kMark;
  }

  // 5. Parity: each mark toggles the row's inside flag. Marks are few, so
  // the stretches between them are filled whole.
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = &cell(0, y);
    std::uint32_t* const end = row + w;
    bool inside = false;
    for (std::uint32_t* x = row; x != end;) {
      std::uint32_t* const mark = std::find_if(x, end, [](std::uint32_t v) { return v != 0; });
      std::fill(x, mark, inside ? kFull : 0u);
      if (mark == end) break;
      if ((*mark / kMark) & 1) inside = !inside;
      *mark = inside ? kFull : 0;
      x = mark + 1;
    }
  }

  // 6. Edge pixels: inside without aliasing, placeholders with it.
  const std::uint32_t edge_value = aliasing ? kPlaceholder : kFull;
  for (const std::vector<WalkStep>& walk : walks) {
    for (const WalkStep& s : walk) {
      const int mx = s.x - origin_x_, my = s.y - origin_y_;
      if (in_mask(mx, my)) cell(mx, my) = edge_value;
    }
  }

  if (aliasing) {
    // 7. Coverages. A probe first finds the side of the inside, before
    // any coverage is written: for each pixel of the walk, the nearest
    // pixels across the minor axis that are not edge pixels, left and
    // right of the direction of travel (at most three away, inside the
    // mask only). Where one is inside and the other outside they tell the
    // side there; where they do not, the count over the whole contour
    // does. A contour that crosses itself has its inside on the left along
    // some stretches and on the right along others, so one side for all
    // of it would not do.
    constexpr std::uint32_t kOutside = 0xFFFFFFFFu;
    std::vector<std::vector<std::int8_t>> sides(contours.size());
    std::vector<bool> inside_left(contours.size());
    for (std::size_t k = 0; k < contours.size(); ++k) {
      long count = 0;
      sides[k].reserve(walks[k].size());
      for (const WalkStep& s : walks[k]) {
        const int x = s.x - origin_x_, y = s.y - origin_y_;
        const int lx = s.x_major ? 0 : -s.sy, ly = s.x_major ? s.sx : 0;
        // The first pixel on each side that is not an edge pixel.
        const auto first = [&](int sign) -> std::uint32_t {
          for (int d = 1; d <= kProbeReach; ++d) {
            const int px = x + sign * d * lx, py = y + sign * d * ly;
            if (!in_mask(px, py)) return kOutside;
            const std::uint32_t v = cell(px, py);
            if (v == 0 || v == kFull) return v;
          }
          return kOutside;
        };
        const std::uint32_t left = first(1);
        const std::uint32_t right = first(-1);
        std::int8_t side = 0;
        if (left == kFull && right == 0) side = 1;
        if (left == 0 && right == kFull) side = -1;
        count += side;
        sides[k].push_back(side);
      }
      inside_left[k] = count > 0;
    }
    // A placeholder takes the coverage; a pixel an edge has covered
    // already (two edges through one pixel) takes the sum, less a whole
    // pixel when that is more than one.
    for (std::size_t k = 0; k < contours.size(); ++k) {
      for (std::size_t i = 0; i < walks[k].size(); ++i) {
        const WalkStep& s = walks[k][i];
        const int mx = s.x - origin_x_, my = s.y - origin_y_;
        if (!in_mask(mx, my)) continue;
        const bool left = sides[k][i] != 0 ? sides[k][i] > 0 : inside_left[k];
        const std::uint32_t c = static_cast<std::uint32_t>(left ? 128 - s.coverage : s.coverage);
        std::uint32_t& p = cell(mx, my);
        if (p == kPlaceholder) {
          p = c;
        } else {
          const std::uint32_t v = p + c;
          p = v > kFull ? v - kFull : v;
        }
      }
    }
  }

  // 8. The rows to the mask, one locate each.
  for (int y = 0; y < h; ++y) std::copy_n(&cell(0, y), w, pixel(0, y));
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
  // pool images (a buffer), which would move the mask's window. A target
  // outside the pool (the screen, conventional memory) never moves, so its
  // row is located once; a pool target is located pixel by pixel.
  const bool fixed_rows = has_pixels(target) && target.storage != Storage::kPool;
  std::vector<std::uint32_t> row;
  for (int my = y_from; my < y_to; ++my) {
    const int y = my + mask.origin_y();
    mask.copy_row(my, row);
    std::uint32_t* const target_row = fixed_rows ? target.locate(0, y) : nullptr;
    const std::uint32_t* const g_row = row.data();
    const auto coverage = [g_row](int mx) { return static_cast<int>(g_row[mx]); };
    // Runs of full pixels go to `span` whole, runs of empty ones are
    // passed over, and a partly covered pixel is blended where it lies,
    // all from left to right.
    for (int mx = x_from; mx < x_to;) {
      const int g = coverage(mx);
      if (g >= 128) {
        const int start = mx;
        while (mx < x_to && coverage(mx) >= 128) ++mx;
        f.span(start + mask.origin_x(), y, mx - 1 + mask.origin_x());
        continue;
      }
      if (g == 0) {
        while (mx < x_to && coverage(mx) == 0) ++mx;
        continue;
      }
      const int x = mx + mask.origin_x();
      const std::uint32_t src = f.source(x, y);
      if (target_row != nullptr) {
        std::uint32_t* const p = target_row + x;
        pipeline.set_write_colour(coverage_blend(g, src, *p));
        pipeline.put(p);
      } else {
        pipeline.set_write_colour(coverage_blend(g, src, pixels.get_pixel(x, y)));
        pixels.put_pixel(x, y);
      }
      ++mx;
    }
  }
}

ThinWeights thin_weights(int c) {
  const int m = c > 64 ? 192 - c : c + 64;
  const int w1 = isqrt(128 * m);
  return {w1, isqrt(128 * (128 - w1))};
}

}  // namespace pictra

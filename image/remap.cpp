/*
 * Bends the picture inside one outline into the shape of another, using covers: byte maps of the
 * pixels the polygon filler reports within a box. The caller builds B's cover with cover_of and
 * passes it in; remap_area gets A's through stretched_cover, which rebuilds the outline at B's
 * height as a LocalPolygon and hands it to cover_of. The passes work on local vectors, so the
 * outlines and the input picture stay unchanged.
 */
#include "image/remap.hpp"

#include <algorithm>
#include <cstddef>

#include "core/arith.hpp"
#include "image/transform.hpp"
#include "outline/render.hpp"
#include "outline/scanline_fill.hpp"

namespace pictra {

namespace {

// The stretched copy of an outline is held at 1/32 pixel from its box's
// corner: 16 bits then reach 1023 pixels, more than a screen.
constexpr int kStretchUnits = 32;
constexpr int kToStretch = kSubPixel / kStretchUnits;

// A polygon whose records live in vectors, for a copy that no record store
// needs to see.
class LocalPolygon {
 public:
  // Takes only the record counts from `like`; contours and points are added later. Adding more
  // than were counted could move the vectors' storage and leave the links dangling.
  explicit LocalPolygon(const PolygonHeader& like) {
    std::size_t points = 0;
    std::size_t contours = 0;
    for (const Contour* c = like.first; c != nullptr; c = c->next) {
      ++contours;
      for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) ++points;
    }
    // Reserved whole, so that the links stay valid.
    contours_.reserve(contours);
    points_.reserve(points);
  }
  PolygonHeader header;
  void add_contour() {
    contours_.emplace_back();
    Contour* c = &contours_.back();
    if (header.last != nullptr) {
      header.last->next = c;
      c->previous = header.last;
    } else {
      header.first = c;
    }
    header.last = c;
  }
  // Appends to the last contour, so add_contour must come first.
  void add_point(int x, int y) {
    points_.push_back({nullptr, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    OutlinePoint* p = &points_.back();
    Contour* c = header.last;
    if (c->last != nullptr) {
      c->last->next = p;
    } else {
      c->first = p;
    }
    c->last = p;
  }

 private:
  std::vector<Contour> contours_;
  std::vector<OutlinePoint> points_;
};

// Adding half a unit before the shift rounds to the nearest: 12 gives 16 >> 3 = 2. The shift by 3
// relies on the ratio asserted below.
int to_stretch_units(std::int32_t sub) { return (sub + kToStretch / 2) >> 3; }
static_assert(kToStretch == 8);

}  // namespace

PixelBox outline_box(const PolygonHeader& header) {
  PixelBox box{0, 0, -1, -1};
  bool any = false;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      const SubPoint s = place_point(header, p->x, p->y);
      const int x = pixel_of(s.x);
      const int y = pixel_of(s.y);
      // The first point replaces the empty box; otherwise the starting corners 0 and -1 would be
      // drawn into the result.
      if (!any) {
        box = {x, y, x, y};
        any = true;
      }
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

int contour_count(const PolygonHeader& header) {
  int n = 0;
  for (const Contour* c = header.first; c != nullptr; c = c->next) ++n;
  return n;
}

// Counts bytes equal to 1, so it agrees with at() only while the map holds just 0 and 1, as
// cover_of writes it.
int OutlineCover::row_count(int y) const {
  const auto row = inside.begin() + static_cast<std::ptrdiff_t>(y) * box.width();
  return static_cast<int>(std::count(row, row + box.width(), std::uint8_t{1}));
}

long OutlineCover::count() const { return static_cast<long>(std::count(inside.begin(), inside.end(), std::uint8_t{1})); }

OutlineCover cover_of(const PolygonHeader& header, const PixelBox& box) {
  OutlineCover cover;
  cover.box = box;
  if (box.empty()) return cover;
  cover.inside.assign(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()), 0);
  // Clips to the box before writing, since `inside` has no room beyond it. A pixel reported twice
  // is just set again, so overlaps do not raise the counts.
  const auto mark = [&cover, &box](int x1, int y, int x2) {
    if (y < box.y0 || y > box.y1) return;
    x1 = std::max(x1, box.x0);
    x2 = std::min(x2, box.x1);
    for (int x = x1; x <= x2; ++x) {
      cover.inside[static_cast<std::size_t>(y - box.y0) * box.width() + (x - box.x0)] = 1;
    }
  };
  ScanlineFunctions f;
  f.edge_pixel = [&mark](int x, int y, int numerator, int) {
    if (numerator > 0) mark(x, y, x);
  };
  f.span = mark;
  f.odd_edges = [] {};
  scanline_fill(header, f);
  return cover;
}

OutlineCover stretched_cover(const PolygonHeader& header, const PixelBox& box, int height) {
  const int ha = box.height();
  // Equal heights keep the outline's full precision, and they keep a one-row box away from the
  // divisor ha - 1 = 0 below.
  if (height == ha) return cover_of(header, box);
  LocalPolygon stretched(header);
  stretched.header.scalen = 1;
  stretched.header.scaled = kStretchUnits;
  stretched.header.xlatex = static_cast<std::int16_t>(box.x0);
  stretched.header.xlatey = static_cast<std::int16_t>(box.y0);
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    stretched.add_contour();
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      const SubPoint s = place_point(header, p->x, p->y);
      const int x = to_stretch_units(s.x - box.x0 * kSubPixel);
      const int y = to_stretch_units(s.y - box.y0 * kSubPixel);
      // The bottom row stays and the top row goes to the new top: from 11 rows to 21, a point 5
      // pixels up is 160 units and becomes 160 * 20 / 10 = 320, or 10 pixels.
      stretched.add_point(x, scale(y, height - 1, ha - 1));
    }
  }
  return cover_of(stretched.header, PixelBox{box.x0, box.y0, box.x1, box.y0 + height - 1});
}

std::vector<std::uint32_t> remap_area(std::span<const std::uint32_t> area, const PolygonHeader& a,
                                      const PixelBox& a_box, const OutlineCover& b, std::uint32_t background) {
  const int wa = a_box.width();
  const int ha = a_box.height();
  const int hb = b.box.height();
  const int wb = b.box.width();
  // A one-row A cannot be stretched, as HA - 1 would be 0, so it passes only when B is one row
  // high too.
  if (a_box.empty() || b.box.empty() || (ha < 2 && ha != hb)) return {};
  if (area.size() != static_cast<std::size_t>(wa) * static_cast<std::size_t>(ha)) return {};
  // The vertical pass: A's columns from ha rows to hb.
  std::vector<std::uint32_t> columns(static_cast<std::size_t>(wa) * static_cast<std::size_t>(hb));
  std::vector<std::uint32_t> column(static_cast<std::size_t>(ha));
  for (int x = 0; x < wa; ++x) {
    for (int y = 0; y < ha; ++y) column[static_cast<std::size_t>(y)] = area[static_cast<std::size_t>(y) * wa + x];
    const std::vector<std::uint32_t> line = remap_line(column, hb);
    for (int y = 0; y < hb; ++y) columns[static_cast<std::size_t>(y) * wa + x] = line[static_cast<std::size_t>(y)];
  }
  const OutlineCover cover = stretched_cover(a, a_box, hb);
  // Packing, left to right.
  std::vector<std::vector<std::uint32_t>> packed(static_cast<std::size_t>(hb));
  for (int y = 0; y < hb; ++y) {
    for (int x = 0; x < wa; ++x) {
      if (cover.at(x, y)) packed[static_cast<std::size_t>(y)].push_back(columns[static_cast<std::size_t>(y) * wa + x]);
    }
  }
  // The search in source_row has no other end, so at least one packed row must hold pixels.
  if (std::all_of(packed.begin(), packed.end(), [](const auto& row) { return row.empty(); })) return {};
  // The nearest packed row that has pixels, the lower one on a tie.
  const auto source_row = [&packed, hb](int y) -> const std::vector<std::uint32_t>& {
    // Tries the row itself first, then outward, below before above: for y = 5 with only rows 3 and
    // 7 filled, d = 2 gives row 3.
    for (int d = 0;; ++d) {
      if (y - d >= 0 && !packed[static_cast<std::size_t>(y - d)].empty()) return packed[static_cast<std::size_t>(y - d)];
      if (y + d < hb && !packed[static_cast<std::size_t>(y + d)].empty()) return packed[static_cast<std::size_t>(y + d)];
    }
  };
  // The horizontal pass and the dealing, left to right.
  std::vector<std::uint32_t> result(static_cast<std::size_t>(wb) * static_cast<std::size_t>(hb), background);
  for (int y = 0; y < hb; ++y) {
    // remap_line gives n pixels and b.at is true n times on this row, so `next` stays inside
    // `row`. A row where B has no pixels keeps the background.
    const int n = b.row_count(y);
    if (n == 0) continue;
    const std::vector<std::uint32_t> row = remap_line(source_row(y), n);
    std::size_t next = 0;
    for (int x = 0; x < wb; ++x) {
      if (b.at(x, y)) result[static_cast<std::size_t>(y) * wb + x] = row[next++];
    }
  }
  return result;
}

}  // namespace pictra

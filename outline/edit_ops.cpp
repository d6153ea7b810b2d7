/*
 * Edits outline contours, which are linked lists of 16-bit points placed on the picture by their
 * polygon's scale and translation. Moves, conversions, scaling and turning hand a per-point
 * formula to change_points, and convert_coordinate carries a coordinate between two transforms.
 * Edits to the structure take new records from the RecordStore first and relink afterwards,
 * keeping the first and last pointers of contour and polygon in step with the chain. Nothing is
 * remembered between calls except in a PointSnapshot, which must be taken before the preview it is
 * to undo. Unfolding only reads the records and returns its own point lists.
 */
#include "outline/edit_ops.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "outline/groups.hpp"
#include "outline/trig.hpp"

namespace pictra {

namespace {

constexpr bool fits16(std::int64_t v) { return v >= -32768 && v <= 32767; }

// a / b rounded to nearest, halves away from zero.
std::int64_t round_div(std::int64_t a, std::int64_t b) { return scale_wide(a, 1, b); }

std::int16_t clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

// Tests a square, not a distance: each axis may differ by up to t on its own, and t = 0 accepts
// only equal points.
bool within(const OutlinePoint& a, const OutlinePoint& b, int t) {
  return std::abs(a.x - b.x) <= t && std::abs(a.y - b.y) <= t;
}

// Every point of the contours, in order.
template <class F>
void for_each_point(std::span<Contour* const> contours, F&& f) {
  for (Contour* c : contours) {
    for (OutlinePoint* p = c->first; p != nullptr; p = p->next) f(*p);
  }
}

// Computes every point's new coordinates first and writes them only when
// all of them fit.
template <class F>
EditResult change_points(std::span<Contour* const> contours, F&& compute) {
  // Holds x and y alternately in visiting order. The second walk reads them back by position, so
  // both walks must see the same contours in the same order. Because compute sees only old
  // coordinates, a contour listed twice is still changed once.
  std::vector<std::int16_t> out;
  bool ok = true;
  for_each_point(contours, [&](OutlinePoint& p) {
    // for_each_point cannot be stopped early, so after the first failure the remaining points are
    // passed over here.
    if (!ok) return;
    const std::optional<Point> q = compute(p);
    if (!q || !fits16(q->x) || !fits16(q->y)) {
      ok = false;
      return;
    }
    out.push_back(static_cast<std::int16_t>(q->x));
    out.push_back(static_cast<std::int16_t>(q->y));
  });
  if (!ok) return EditResult::kOutOfRange;
  std::size_t i = 0;
  for_each_point(contours, [&](OutlinePoint& p) {
    p.x = out[i++];
    p.y = out[i++];
  });
  return EditResult::kDone;
}

}  // namespace

OutlineTransform transform_of(const PolygonHeader& h) { return {h.scalen, h.scaled, h.xlatex, h.xlatey}; }

// Values outside 16 bits stick at the nearest limit instead of wrapping. move_polygon_to checks
// the range beforehand, because a clamped transform would no longer match the converted points.
void set_transform(PolygonHeader& h, const OutlineTransform& t) {
  h.scalen = clamp16(t.scalen);
  h.scaled = clamp16(t.scaled);
  h.xlatex = clamp16(t.xlatex);
  h.xlatey = clamp16(t.xlatey);
}

// Null means "no polygon here", and the loops over a list skip such entries. A non-null result
// also proves that entry->look() is non-null, which move_all relies on.
PolygonHeader* polygon_of(const ListNode* entry) {
  if (entry == nullptr || entry->kind == RecordKind::kReference || entry->look() == nullptr) return nullptr;
  return entry->look()->polygon;
}

// Inverse of placing a point. With scale 1/2 and xlatex 10, pixel 15 gives dx = 5 and so 5 x 2 / 1
// = 10 units.
std::optional<Point> outline_units(const PolygonHeader& h, Point pixel) {
  const std::int64_t dx = pixel.x - h.xlatex;
  const std::int64_t dy = pixel.y - h.xlatey;
  if (h.scalen <= 0 || h.scaled <= 0) return std::nullopt;
  const std::int64_t x = h.scalen == h.scaled ? dx : scale_wide(dx, h.scaled, h.scalen);
  const std::int64_t y = h.scalen == h.scaled ? dy : scale_wide(dy, h.scaled, h.scalen);
  if (!fits16(x) || !fits16(y)) return std::nullopt;
  return Point{static_cast<int>(x), static_cast<int>(y)};
}

// ---- Point conversion ----

std::optional<int> convert_coordinate(int p, int n1, int d1, int t1, int n2, int d2, int t2) {
  if (n1 <= 0 || d1 <= 0 || n2 <= 0 || d2 <= 0) return std::nullopt;
  // Both terms are brought to the common denominator d1 x n2, so there is a single division.
  // Example: p = 10 under 1/2 and translation 100 lies at 105; going to 1/4 and 90 gives num = 10
  // x 1 x 4 + 10 x 2 x 4 = 120, divided by 2 x 1 is 60, and 60 / 4 + 90 is 105 again.
  const std::int64_t num = static_cast<std::int64_t>(p) * n1 * d2 + static_cast<std::int64_t>(t1 - t2) * d1 * d2;
  const std::int64_t v = round_div(num, static_cast<std::int64_t>(d1) * n2);
  if (!fits16(v)) return std::nullopt;
  return static_cast<int>(v);
}

EditResult convert_contours(std::span<Contour* const> contours, const OutlineTransform& from,
                            const OutlineTransform& to) {
  // Equal transforms return before any arithmetic, so the points stay exactly as they are, and
  // this succeeds even when the scale is not positive.
  if (from == to) return EditResult::kDone;
  return change_points(contours, [&](const OutlinePoint& p) -> std::optional<Point> {
    const auto x = convert_coordinate(p.x, from.scalen, from.scaled, from.xlatex, to.scalen, to.scaled, to.xlatex);
    const auto y = convert_coordinate(p.y, from.scalen, from.scaled, from.xlatey, to.scalen, to.scaled, to.xlatey);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
  });
}

std::vector<Contour*> contours_of(const PolygonHeader& header) {
  std::vector<Contour*> out;
  for (Contour* c = header.first; c != nullptr; c = c->next) out.push_back(c);
  return out;
}

// The header is rewritten only after all points were converted, since the conversion reads the old
// transform from it. A refusal therefore leaves points and header still matching each other.
EditResult move_polygon_to(PolygonHeader& header, const OutlineTransform& to) {
  if (to.scalen <= 0 || to.scaled <= 0 || !fits16(to.scalen) || !fits16(to.scaled) || !fits16(to.xlatex) ||
      !fits16(to.xlatey)) {
    return EditResult::kOutOfRange;
  }
  const std::vector<Contour*> all = contours_of(header);
  const EditResult r = convert_contours(all, transform_of(header), to);
  if (r == EditResult::kDone) set_transform(header, to);
  return r;
}

void unify_transforms(ListNode* list) {
  const PolygonHeader* first = nullptr;
  for (ListNode* e = list; e != nullptr; e = e->next) {
    PolygonHeader* h = polygon_of(e);
    if (h == nullptr) continue;
    if (first == nullptr) {
      first = h;
      continue;
    }
    // The first outline is never altered in this loop, so every later one gets the same target.
    const OutlineTransform target = transform_of(*first);
    if (move_polygon_to(*h, target) == EditResult::kDone) continue;
    // Second choice: the outline's own scale with the shared translation. This needs only a shift
    // of the points, without the growth that a finer scale would bring.
    OutlineTransform own = transform_of(*h);
    own.xlatex = target.xlatex;
    own.xlatey = target.xlatey;
    move_polygon_to(*h, own);  // when even this does not fit, the outline stays as it is
  }
}

void move_all(ListNode* list, int dx, int dy) {
  const PolygonHeader* first = nullptr;
  for (ListNode* e = list; e != nullptr && first == nullptr; e = e->next) first = polygon_of(e);
  if (first == nullptr) return;
  // The target is fixed before the loop, because the loop overwrites the first outline's
  // translation too; reading it again later would add the offset twice. An outline whose
  // translation differed from the first's is brought to the same value, which is why
  // unify_transforms has to run earlier if nothing is to jump.
  const std::int64_t tx = first->xlatex + static_cast<std::int64_t>(dx);
  const std::int64_t ty = first->xlatey + static_cast<std::int64_t>(dy);
  for (ListNode* e = list; e != nullptr; e = e->next) {
    PolygonHeader* h = polygon_of(e);
    if (h == nullptr) continue;
    h->xlatex = clamp16(tx);
    h->xlatey = clamp16(ty);
    LookRecord& look = *e->look();
    // An all-zero box is left at zero, so it does not turn into a box that merely holds the
    // offset.
    if (look.left != 0 || look.top != 0 || look.right != 0 || look.bottom != 0) {
      look.left = clamp16(look.left + static_cast<std::int64_t>(dx));
      look.right = clamp16(look.right + static_cast<std::int64_t>(dx));
      look.top = clamp16(look.top + static_cast<std::int64_t>(dy));
      look.bottom = clamp16(look.bottom + static_cast<std::int64_t>(dy));
    }
  }
}

EditResult move_contours(const PolygonHeader& header, std::span<Contour* const> contours, int dx, int dy) {
  if (header.scalen <= 0 || header.scaled <= 0) return EditResult::kOutOfRange;
  // The offset is converted once and added to every point, so rounding cannot distort the shape.
  // At scale 1/2 a dx of 3 pixels becomes 6 units.
  const std::int64_t ux = scale_wide(dx, header.scaled, header.scalen);
  const std::int64_t uy = scale_wide(dy, header.scaled, header.scalen);
  return change_points(contours, [&](const OutlinePoint& p) -> std::optional<Point> {
    const std::int64_t x = p.x + ux;
    const std::int64_t y = p.y + uy;
    // Checked while still in 64 bits: change_points tests the range again, but only after the
    // value has been narrowed to int.
    if (!fits16(x) || !fits16(y)) return std::nullopt;
    return Point{static_cast<int>(x), static_cast<int>(y)};
  });
}

// ---- The inside test ----

Inside inside_test(const PolygonHeader& header, int px, int py) {
  int crossings = 0;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      // The last point is joined back to the first. In a closed contour that edge has no length
      // and can never add a crossing.
      const OutlinePoint* q = p->next != nullptr ? p->next : c->first;
      const Point a = placed_point(header, p->x, p->y);
      const Point b = placed_point(header, q->x, q->y);
      if (a.x == px && a.y == py) return Inside::kBoundary;
      // A level edge on the row has no single crossing point, so it is settled here by its x range
      // and kept out of the sign test below.
      if (a.y == py && b.y == py) {
        if (std::min(a.x, b.x) <= px && px <= std::max(a.x, b.x)) return Inside::kBoundary;
        continue;
      }
      // An end exactly on the row is grouped with the ends below it, since a.y > py is false for
      // it. A contour passing from below through a vertex on the row is thus counted only on its
      // upper edge, once in all.
      if ((a.y > py) == (b.y > py)) continue;
      // Where the edge meets the row, against the pen: the sign of
      // (px - crossing x) times (b.y - a.y).
      const std::int64_t d = static_cast<std::int64_t>(px - a.x) * (b.y - a.y) -
                             static_cast<std::int64_t>(py - a.y) * (b.x - a.x);
      if (d == 0) return Inside::kBoundary;
      // Comparing signs makes the result independent of the edge's direction. For the pen (5, 5),
      // the edge (0, 0)-(0, 10) gives d = 50 with b.y > a.y, and the reversed edge gives d = -50
      // with b.y < a.y; both count.
      if ((d > 0) == (b.y > a.y)) ++crossings;
    }
  }
  return crossings % 2 == 1 ? Inside::kInside : Inside::kOutside;
}

// ---- Copies ----

EditResult copy_contour_into(RecordStore& store, const Contour& contour, const OutlineTransform& from,
                             PolygonHeader& to) {
  // The copy stays outside the receiving polygon until its points have been converted, so each
  // failure only has to free the copy.
  Contour* copy = store.new_contour();
  if (copy == nullptr) return EditResult::kNoMemory;
  if (contour.first != nullptr) {
    copy->first = store.copy_points(contour.first);
    if (copy->first == nullptr) {
      store.free_contours(copy);
      return EditResult::kNoMemory;
    }
    copy->last = copy->first;
    while (copy->last->next != nullptr) copy->last = copy->last->next;
  }
  Contour* one[] = {copy};
  if (convert_contours(one, from, transform_of(to)) != EditResult::kDone) {
    store.free_contours(copy);
    return EditResult::kOutOfRange;
  }
  link_contour_after(to, nullptr, copy);
  return EditResult::kDone;
}

// ---- Saving points ----

PointSnapshot::PointSnapshot(std::span<PolygonHeader* const> polygons) {
  // Keeps bare header pointers and a flat list of x and y per polygon. The headers must outlive
  // the snapshot, and the order of contours and points must not change before put_back.
  for (PolygonHeader* h : polygons) {
    Saved s{h, transform_of(*h), {}};
    for (const Contour* c = h->first; c != nullptr; c = c->next) {
      for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
        s.coordinates.push_back(p->x);
        s.coordinates.push_back(p->y);
      }
    }
    saved_.push_back(std::move(s));
  }
}

// Writes the coordinates back by position, not by record. The saved values are not used up, so one
// snapshot can serve several previews in turn.
void PointSnapshot::put_back() const {
  for (const Saved& s : saved_) {
    set_transform(*s.header, s.transform);
    std::size_t i = 0;
    for (Contour* c = s.header->first; c != nullptr; c = c->next) {
      // Ends the walk when the saved pairs run out, so a longer chain is not read past the end of
      // the list.
      for (OutlinePoint* p = c->first; p != nullptr && i + 1 < s.coordinates.size(); p = p->next) {
        p->x = s.coordinates[i++];
        p->y = s.coordinates[i++];
      }
    }
  }
}

// ---- Scaling, stretching and rotating ----

int uniform_scale_value(const PolygonHeader& h) {
  if (h.scaled <= 0) return 10000;
  return static_cast<int>(std::clamp<std::int64_t>(scale_wide(10000, h.scalen, h.scaled), 1, 10000));
}

void refine_scale(PolygonHeader& h) {
  if (h.scalen <= 0 || h.scaled <= 0) return;
  // Only a scale above 1 goes through move_polygon_to. If the multiplied points do not fit, the
  // scale stays, and the step below still refines it: 3/2 then becomes 1500/1000.
  if (h.scalen > h.scaled) {
    OutlineTransform unit = transform_of(h);
    unit.scalen = 1;
    unit.scaled = 1;
    move_polygon_to(h, unit);
  }
  if (h.scaled < 1000) {
    // k is the largest whole factor that keeps scaled at 1000 or less and both numbers within 16
    // bits, so the casts below lose nothing. Example: 1/3 gives k = 333 and the equal scale
    // 333/999.
    int k = 1000 / h.scaled;
    k = std::min(k, 32767 / h.scalen);
    k = std::min(k, 32767 / h.scaled);
    if (k > 1) {
      h.scalen = static_cast<std::int16_t>(h.scalen * k);
      h.scaled = static_cast<std::int16_t>(h.scaled * k);
    }
  }
}

void set_uniform_scale(PolygonHeader& h, int v) {
  // Only scalen changes, so the steps on offer are as fine as scaled allows: 1000 with v = 2500
  // gives 250, but a scaled of 3 knows only thirds. That is the reason to call refine_scale first.
  // The minimum of 1 keeps the scale positive, which the other operations demand.
  h.scalen = static_cast<std::int16_t>(std::max(1, scale(h.scaled, v, 10000)));
}

EditResult scale_about(const PolygonHeader& h, std::span<Contour* const> contours, Point centre, int axes, int num,
                       int den) {
  if (h.scalen <= 0 || h.scaled <= 0 || den <= 0) return EditResult::kOutOfRange;
  const std::int64_t n = h.scalen;
  const std::int64_t d = h.scaled;
  // Takes one coordinate c with its centre m and translation t. With scale 1/1, t = 0, m = 4 and a
  // factor of 2/1, c = 10 gives 10 x 2 + 4 x (1 - 2) = 16, which is 4 + 6 x 2. A negative num
  // mirrors about the centre; den must be positive.
  auto one = [&](int c, int m, int t) {
    return round_div(c * n * num + static_cast<std::int64_t>(m - t) * (den - num) * d, n * den);
  };
  return change_points(contours, [&](const OutlinePoint& p) -> std::optional<Point> {
    // An axis that was not chosen keeps its stored value unrounded.
    const std::int64_t x = (axes & kAxisX) != 0 ? one(p.x, centre.x, h.xlatex) : p.x;
    const std::int64_t y = (axes & kAxisY) != 0 ? one(p.y, centre.y, h.xlatey) : p.y;
    if (!fits16(x) || !fits16(y)) return std::nullopt;
    return Point{static_cast<int>(x), static_cast<int>(y)};
  });
}

Rotation rotation_for(int degrees) {
  Rotation r;
  r.s = isin_degrees(-degrees);
  // The root is never negative, so the sign of c is set separately below. That test does not take
  // off whole turns, so degrees has to lie within one turn either way.
  r.c = isqrt(static_cast<std::int64_t>(32000) * 32000 - static_cast<std::int64_t>(r.s) * r.s);
  const int a = std::abs(degrees);
  if (a > 90 && a < 270) r.c = -r.c;
  return r;
}

std::optional<Point> rotate_point(Point p, Rotation r, int aspx, int aspy) {
  if (aspx <= 0 || aspy <= 0) aspx = aspy = 1;
  // y is turned first and then stretched to horizontal pixels, while x is shrunk to vertical ones
  // before turning. With aspx = 2, aspy = 1, s = -32000 and c = 0, (0, 10) goes to (-20, 0) and
  // from there to (0, -10), so two quarter turns make a half turn.
  const std::int64_t x = scale_wide(scale_wide(p.y, r.s, 32000), aspx, aspy) + scale_wide(p.x, r.c, 32000);
  const std::int64_t y = scale_wide(p.y, r.c, 32000) - scale_wide(scale_wide(p.x, aspy, aspx), r.s, 32000);
  if (!fits16(x) || !fits16(y)) return std::nullopt;
  return Point{static_cast<int>(x), static_cast<int>(y)};
}

EditResult rotate_about(const PolygonHeader& h, std::span<Contour* const> contours, Point centre, Rotation r,
                        int aspx, int aspy) {
  const OutlineTransform own = transform_of(h);
  // The same scale with its origin at the centre, so a coordinate converted to it is the offset
  // from the centre in outline units. With scale 1/2, xlatex 0 and centre 10, coordinate 30 (pixel
  // 15) becomes 10 units, which are 5 pixels.
  OutlineTransform at = own;
  at.xlatex = centre.x;
  at.xlatey = centre.y;
  return change_points(contours, [&](const OutlinePoint& p) -> std::optional<Point> {
    const auto x = convert_coordinate(p.x, own.scalen, own.scaled, own.xlatex, at.scalen, at.scaled, at.xlatex);
    const auto y = convert_coordinate(p.y, own.scalen, own.scaled, own.xlatey, at.scalen, at.scaled, at.xlatey);
    // The intermediate coordinates must fit 16 bits as well, so a point far from the centre can be
    // refused even if its final place would fit.
    if (!x || !y) return std::nullopt;
    const auto turned = rotate_point(Point{*x, *y}, r, aspx, aspy);
    if (!turned) return std::nullopt;
    const auto bx = convert_coordinate(turned->x, at.scalen, at.scaled, at.xlatex, own.scalen, own.scaled, own.xlatex);
    const auto by = convert_coordinate(turned->y, at.scalen, at.scaled, at.xlatey, own.scalen, own.scaled, own.xlatey);
    if (!bx || !by) return std::nullopt;
    return Point{*bx, *by};
  });
}

// ---- Simplify ----

void simplify_contour(RecordStore& store, Contour& contour) {
  const std::size_t n = point_count(contour);
  // Guarantees at least one step, so that n - 1 is not zero and the loop below may read p->next of
  // the first point.
  if (n < 2) return;
  std::int64_t sum = 0;
  for (const OutlinePoint* p = contour.first; p->next != nullptr; p = p->next) {
    sum += std::abs(p->x - p->next->x) + std::abs(p->y - p->next->y);
  }
  const std::int64_t m = div32(sum, static_cast<std::int64_t>(n - 1));
  // Decided before any removal, since the passes below relink the points.
  const bool closed = contour_closed(contour);

  // First pass: successors within m go.
  OutlinePoint* q = contour.first;
  while (q != nullptr && q->next != nullptr) {
    OutlinePoint* r = q->next;
    // Evenly spaced points lie exactly m apart and so count as near. For x = 0, 10, 20, 30, 40 on
    // one row m is 10; this pass drops 10 and 30 and leaves 0, 20, 40.
    if (std::abs(q->x - r->x) + std::abs(q->y - r->y) > m) {
      q = r;
      continue;
    }
    if (r == contour.last) {
      // Not removing the last point next to the first keeps at least two points, and keeping it in
      // a closed contour preserves the closing.
      if (q != contour.first && !closed) {
        q->next = nullptr;
        contour.last = q;
        store.free_points(r);
      }
      break;
    }
    q->next = r->next;
    // Cut off from its successors before freeing, because free_points takes a whole chain.
    r->next = nullptr;
    store.free_points(r);
    // Goes on to the point after the removed one without testing it against q, so a run of close
    // points is thinned and does not collapse into q.
    q = q->next;
  }

  // Second pass: a point whose next step continues the step before goes.
  q = contour.first;
  while (q != nullptr && q->next != nullptr && q->next->next != nullptr) {
    OutlinePoint* s = q->next;
    const OutlinePoint* u = s->next;
    const int dx0 = s->x - q->x;
    const int dy0 = s->y - q->y;
    const int dx1 = u->x - s->x;
    const int dy1 = u->y - s->y;
    // In line and going on the same way: a step that turns back (a spike)
    // is no continuation, and removing its tip would fold the contour.
    const bool same_way = static_cast<std::int64_t>(dx0) * dx1 + static_cast<std::int64_t>(dy0) * dy1 > 0;
    // Tests whether the new step has the slope of the old one, rounded to whole units: after a
    // step of (4, 2), a step of (2, 1) is in line, as 2 x 2 / 4 = 1. The vertical case is apart
    // because dx0 would be the divisor.
    const bool in_line = same_way && (dx0 == 0 ? dx1 == 0 : scale(dx1, dy0, dx0) == dy1);
    if (in_line) {
      // q stays in place, so the next point is measured against the merged, longer step. The
      // removed point always has a successor, hence contour.last remains valid.
      q->next = s->next;
      s->next = nullptr;
      store.free_points(s);
    } else {
      q = s;
    }
  }
}

// ---- Points ----

std::size_t point_count(const Contour& contour) {
  std::size_t n = 0;
  for (const OutlinePoint* p = contour.first; p != nullptr; p = p->next) ++n;
  return n;
}

bool contour_closed(const Contour& c) {
  // first and last are compared as records before their coordinates, so a single point does not
  // count as closed.
  return c.first != nullptr && c.last != nullptr && c.first != c.last && c.first->x == c.last->x &&
         c.first->y == c.last->y;
}

// Walks from the start, as points carry no backward link. Null comes back both for the first point
// and for a point that is not on the contour; remove_point tells the two apart by looking at
// contour.first.
OutlinePoint* point_before(const Contour& contour, const OutlinePoint* point) {
  for (OutlinePoint* p = contour.first; p != nullptr; p = p->next) {
    if (p->next == point) return p;
  }
  return nullptr;
}

EditResult insert_point_after(RecordStore& store, Contour& contour, OutlinePoint* after, int x, int y) {
  OutlinePoint* p = store.new_point(x, y);
  if (p == nullptr) return EditResult::kNoMemory;
  // A null after puts the point at the front, unlike link_contour_after, where null means the end.
  if (after == nullptr) {
    p->next = contour.first;
    contour.first = p;
    if (contour.last == nullptr) contour.last = p;
  } else {
    p->next = after->next;
    after->next = p;
    if (contour.last == after) contour.last = p;
  }
  return EditResult::kDone;
}

bool remove_point(RecordStore& store, Contour& contour, OutlinePoint* point) {
  OutlinePoint* before = point_before(contour, point);
  // The point is not on this contour: nothing is unlinked or freed, and only the emptiness is
  // reported.
  if (before == nullptr && contour.first != point) return contour.first == nullptr;
  (before != nullptr ? before->next : contour.first) = point->next;
  // When the only point goes, before is null, so first and last both become null.
  if (contour.last == point) contour.last = before;
  point->next = nullptr;
  store.free_points(point);
  return contour.first == nullptr;
}

void unlink_contour(PolygonHeader& header, Contour* contour) {
  Contour* before = nullptr;
  for (Contour* c = header.first; c != nullptr && c != contour; c = c->next) before = c;
  // A contour that does not belong to this polygon is left alone.
  if (before == nullptr && header.first != contour) return;
  (before != nullptr ? before->next : header.first) = contour->next;
  if (contour->next != nullptr) contour->next->previous = before;
  if (header.last == contour) header.last = before;
  // Clearing both links separates the contour from its former neighbours before the caller frees
  // or relinks it.
  contour->next = nullptr;
  contour->previous = nullptr;
}

void link_contour_after(PolygonHeader& header, Contour* after, Contour* contour) {
  if (after == nullptr) after = header.last;
  contour->previous = after;
  if (after == nullptr) {
    contour->next = header.first;
    header.first = contour;
  } else {
    contour->next = after->next;
    after->next = contour;
  }
  if (contour->next != nullptr) contour->next->previous = contour;
  // Also covers the empty polygon: after and header.last are then both null, and the new contour
  // becomes first and last.
  if (header.last == after) header.last = contour;
}

// ---- Start point and direction ----

EditResult set_start_point(RecordStore& store, const ContourPick& pick, Point units) {
  Contour* c = pick.contour;
  if (c == nullptr || pick.point == nullptr || c->first == nullptr) return EditResult::kNoChange;
  const bool closed = contour_closed(*c);
  if (pick.kind == PickKind::kFirst) return EditResult::kNoChange;
  // A new start on the first edge or on the closing edge is ruled out here, so a made point always
  // falls between two later points of the chain.
  if (pick.kind == PickKind::kEdge && (pick.point == c->first || pick.point == c->last)) return EditResult::kNoChange;
  if (pick.kind == PickKind::kLast && closed) return EditResult::kNoChange;
  if (pick.point == c->first) return EditResult::kNoChange;

  // Every record first, so that running out changes nothing.
  OutlinePoint* made = nullptr;
  if (pick.kind == PickKind::kEdge) {
    made = store.new_point(units.x, units.y);
    if (made == nullptr) return EditResult::kNoMemory;
  }
  if (made != nullptr) {
    made->next = pick.point->next;
    pick.point->next = made;
    if (c->last == pick.point) c->last = made;
  }
  OutlinePoint* target = made != nullptr ? made : pick.point;
  if (closed) {
    // The old closing point becomes the new one.
    OutlinePoint* closing = c->last;
    // Example with A B C A' and target B: A' is taken off, C is linked on to A, the chain is
    // opened before B to give B C A, and A' returns at the end with B's coordinates. No record is
    // made or freed for the closing point.
    OutlinePoint* before = point_before(*c, closing);
    before->next = nullptr;
    c->last = before;
    OutlinePoint* prev = point_before(*c, target);
    c->last->next = c->first;
    c->first = target;
    prev->next = nullptr;
    c->last = prev;
    closing->x = target->x;
    closing->y = target->y;
    c->last->next = closing;
    c->last = closing;
    return EditResult::kDone;
  }
  // In an open contour the chain is only rotated: A B C D with target C becomes C D A B. The
  // target is not the first point, so prev exists.
  OutlinePoint* prev = point_before(*c, target);
  c->last->next = c->first;
  c->first = target;
  prev->next = nullptr;
  c->last = prev;
  return EditResult::kDone;
}

void reverse_contour(Contour& contour) {
  OutlinePoint* reversed = nullptr;
  OutlinePoint* p = contour.first;
  // The old first point ends the reversed chain. An empty contour leaves both pointers null, and a
  // closed one stays closed.
  contour.last = p;
  while (p != nullptr) {
    OutlinePoint* next = p->next;
    p->next = reversed;
    reversed = p;
    p = next;
  }
  contour.first = reversed;
}

// ---- Cut and join ----

EditResult cut_contour(RecordStore& store, PolygonHeader& header, const ContourPick& pick, Point units) {
  Contour* c = pick.contour;
  if (c == nullptr || pick.point == nullptr) return EditResult::kNoChange;
  if (pick.kind == PickKind::kFirst || pick.kind == PickKind::kLast || pick.on_closing_edge()) {
    return EditResult::kNoChange;
  }
  if (pick.kind == PickKind::kInner && (pick.point == c->first || pick.point == c->last)) {
    return EditResult::kNoChange;
  }
  Contour* second = store.new_contour();
  if (second == nullptr) return EditResult::kNoMemory;
  OutlinePoint* end = nullptr;  // the new end of the first part (edge cuts)
  if (pick.kind == PickKind::kEdge) {
    end = store.new_point(units.x, units.y);
    if (end == nullptr) {
      store.free_contours(second);
      return EditResult::kNoMemory;
    }
  }
  // Read only for its coordinates: both parts need a record of their own at the cut.
  const OutlinePoint& at = end != nullptr ? *end : *pick.point;
  OutlinePoint* start = store.new_point(at.x, at.y);
  if (start == nullptr) {
    store.free_points(end);
    store.free_contours(second);
    return EditResult::kNoMemory;
  }
  // Neither the last point nor the closing edge gets this far, so rest is not null and the old
  // last point can end the second part. A B C D cut at B gives A B and B' C D; cut at X on the
  // edge B-C it gives A B X and X' C D.
  OutlinePoint* rest = pick.point->next;
  start->next = rest;
  second->first = start;
  second->last = c->last;
  if (end != nullptr) {
    pick.point->next = end;
    c->last = end;
  } else {
    pick.point->next = nullptr;
    c->last = pick.point;
  }
  link_contour_after(header, c, second);
  return EditResult::kDone;
}

JoinResult join_contours(RecordStore& store, PolygonHeader& a_header, Contour* a, PolygonHeader& b_header,
                         const ContourPick& b, bool turned) {
  JoinResult out;
  Contour* bc = b.contour;
  if (a == nullptr || bc == nullptr || a == bc || b.point == nullptr || a->first == nullptr) return out;
  Contour* one[] = {a};
  // The last step that can fail, and it changes nothing when it does. What follows only relinks
  // and removes records, so a join never stops halfway.
  if (convert_contours(one, transform_of(a_header), transform_of(b_header)) != EditResult::kDone) {
    out.result = EditResult::kOutOfRange;
    return out;
  }
  if (turned) reverse_contour(*a);

  // The B points A meets: the one before A's first, the one after A's last.
  OutlinePoint* before = nullptr;
  OutlinePoint* after = nullptr;
  switch (b.kind) {
    case PickKind::kFirst:
      after = bc->first;
      break;
    case PickKind::kLast:
      before = bc->last;
      break;
    default:
      // Serves inner points and edges alike. On the closing edge after is null, and A is added at
      // the end of B.
      before = b.point;
      after = b.point->next;
      break;
  }
  // At scale 1/2 three pixels are 6 units. The limit is taken in B's units because A's points have
  // already been converted to them.
  const int t = b_header.scalen > 0 ? std::max(0, scale(3, b_header.scaled, b_header.scalen)) : 0;
  if (after != nullptr && within(*a->last, *after, t)) remove_point(store, *a, a->last);
  // The removal above may have taken A's only point, so a->first is tested again.
  if (before != nullptr && a->first != nullptr && within(*a->first, *before, t)) remove_point(store, *a, a->first);

  if (a->first != nullptr) {
    // Only a pick at B's first point leaves before null; A's chain then goes in front and bc->last
    // stays right.
    if (before == nullptr) {
      a->last->next = bc->first;
      bc->first = a->first;
    } else {
      a->last->next = before->next;
      before->next = a->first;
      if (bc->last == before) bc->last = a->last;
    }
  }
  // The points now belong to B, or none are left, so they are detached from A before its contour
  // is freed. Unlinking has to come before freeing, since it still reads A's links.
  a->first = a->last = nullptr;
  unlink_contour(a_header, a);
  store.free_contours(a, false);
  out.result = EditResult::kDone;
  out.a_emptied = a_header.first == nullptr;
  return out;
}

// ---- The curve bend ----

namespace {

// The contour's points as a ring: a closed contour's closing point is left
// out (it stands for the first).
struct Ring {
  std::vector<OutlinePoint*> nodes;
  bool closed = false;
  OutlinePoint* closing = nullptr;

  explicit Ring(const Contour& c) {
    closed = contour_closed(c);
    for (OutlinePoint* p = c.first; p != nullptr; p = p->next) nodes.push_back(p);
    if (closed) {
      closing = nodes.back();
      nodes.pop_back();
    }
  }
  // A node's place on the ring; the closing point is the first.
  std::ptrdiff_t index(const OutlinePoint* p) const {
    // The closing point shares its place with the first, so a caller may pass either and gets
    // index 0. A point not on the contour gives -1.
    if (closed && p == closing) return 0;
    const auto it = std::find(nodes.begin(), nodes.end(), p);
    return it == nodes.end() ? -1 : it - nodes.begin();
  }
  std::size_t size() const { return nodes.size(); }
};

}  // namespace

bool pick_on_forward_run(const Contour& contour, const OutlinePoint* s, const OutlinePoint* e,
                         const ContourPick& pick) {
  const Ring ring(contour);
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(ring.size());
  const std::ptrdiff_t is = ring.index(s);
  const std::ptrdiff_t ie = ring.index(e);
  const std::ptrdiff_t ip = ring.index(pick.point);
  if (n == 0 || is < 0 || ie < 0 || ip < 0) return false;
  // Steps forward from S to the pick and to E.
  const std::ptrdiff_t to_pick = ((ip - is) % n + n) % n;
  const std::ptrdiff_t to_e = ((ie - is) % n + n) % n;
  // The edge starting at S belongs to the run and the one starting at E does not. If S and E are
  // the same point, to_e is 0 and no pick qualifies.
  if (pick.kind == PickKind::kEdge) return to_pick < to_e;
  return to_pick > 0 && to_pick < to_e;
}

EditResult bend_run(RecordStore& store, const PolygonHeader& header, Contour& contour, OutlinePoint* s,
                    OutlinePoint* e, std::span<const Point> pixels) {
  Ring ring(contour);
  const std::ptrdiff_t is = ring.index(s);
  const std::ptrdiff_t ie = ring.index(e);
  if (is < 0 || ie < 0 || is == ie) return EditResult::kNoChange;
  // Replaces a closing point passed as S or E by the ring's first point, so that the later steps
  // deal with one record per place.
  s = ring.nodes[static_cast<std::size_t>(is)];
  e = ring.nodes[static_cast<std::size_t>(ie)];

  // The curve's inner pixels as points, made before anything changes.
  std::vector<Point> units;
  for (std::size_t i = 1; i + 1 < pixels.size(); ++i) {
    const std::optional<Point> u = outline_units(header, pixels[i]);
    if (!u) return EditResult::kOutOfRange;
    // Several pixels can round to the same unit at a coarse scale; comparing with the point
    // before, starting from S, avoids steps of no length.
    const Point last = units.empty() ? Point{s->x, s->y} : units.back();
    if (*u != last) units.push_back(*u);
  }
  while (!units.empty() && units.back() == Point{e->x, e->y}) units.pop_back();
  // Only a holder for the new chain, not part of any polygon, so a failed allocation can free it
  // in one call.
  Contour curve;
  for (const Point& u : units) {
    OutlinePoint* p = store.new_point(u.x, u.y);
    if (p == nullptr) {
      store.free_points(curve.first);
      return EditResult::kNoMemory;
    }
    (curve.last != nullptr ? curve.last->next : curve.first) = p;
    curve.last = p;
  }

  // The new order: non-wrapping, the ring up to S, the curve, E onwards;
  // wrapping, E up to S, then the curve.
  const std::size_t n = ring.size();
  std::vector<OutlinePoint*> order;
  std::vector<OutlinePoint*> removed;
  const std::size_t s_at = static_cast<std::size_t>(is);
  const std::size_t e_at = static_cast<std::size_t>(ie);
  auto add_curve = [&] {
    for (OutlinePoint* p = curve.first; p != nullptr; p = p->next) order.push_back(p);
  };
  // On a ring of nodes 0 to 5, S = 1 and E = 4 keep 0 1, curve, 4 5 and drop 2 3. S = 4 and E = 1
  // keep 1 2 3 4, curve and drop 5 and 0.
  if (s_at < e_at) {
    for (std::size_t i = 0; i <= s_at; ++i) order.push_back(ring.nodes[i]);
    add_curve();
    for (std::size_t i = e_at; i < n; ++i) order.push_back(ring.nodes[i]);
    for (std::size_t i = s_at + 1; i < e_at; ++i) removed.push_back(ring.nodes[i]);
  } else {
    for (std::size_t i = e_at; i <= s_at; ++i) order.push_back(ring.nodes[i]);
    add_curve();
    for (std::size_t i = s_at + 1; i < n; ++i) removed.push_back(ring.nodes[i]);
    for (std::size_t i = 0; i < e_at; ++i) removed.push_back(ring.nodes[i]);
  }
  if (ring.closed) {
    // The ring leaves the closing point out, so it is added again here and moved to whichever
    // point is now first. After a wrapping run that is E, which completes the curve's last step.
    ring.closing->x = order.front()->x;
    ring.closing->y = order.front()->y;
    order.push_back(ring.closing);
  }
  // All links are rewritten from the list before any dropped point is freed, so no kept point
  // refers to a freed one.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) order[i]->next = order[i + 1];
  order.back()->next = nullptr;
  contour.first = order.front();
  contour.last = order.back();
  for (OutlinePoint* p : removed) {
    p->next = nullptr;
    store.free_points(p);
  }
  return EditResult::kDone;
}

// ---- Unfolding ----

namespace {

// Rounded for each step. contour_length and visible_part both add up this same value, so positions
// along the path agree with the total length.
std::int64_t step_length(const PolygonHeader& h, const OutlinePoint& a, const OutlinePoint& b) {
  return scale_wide(std::abs(a.x - b.x) + std::abs(a.y - b.y), h.scalen, h.scaled);
}

std::int64_t contour_length(const PolygonHeader& h, const Contour& c) {
  std::int64_t n = 0;
  // Only steps between stored points count; an open contour's edge back to its first point adds no
  // length.
  for (const OutlinePoint* p = c.first; p != nullptr && p->next != nullptr; p = p->next) n += step_length(h, *p, *p->next);
  return n;
}

// d and len are pixels but serve only as a ratio, so the result stays in outline units: from x = 0
// to 10 with d = 3 and len = 5 it is 6.
Point between(const OutlinePoint& a, const OutlinePoint& b, std::int64_t d, std::int64_t len) {
  return Point{a.x + static_cast<int>(scale_wide(b.x - a.x, d, len)), a.y + static_cast<int>(scale_wide(b.y - a.y, d, len))};
}

// The part of the contour between positions from and to (pixels along the
// unit), the contour starting at `start`.
std::vector<Point> visible_part(const PolygonHeader& h, const Contour& c, std::int64_t start, std::int64_t from,
                                std::int64_t to) {
  std::vector<Point> out;
  auto add = [&](Point p) {
    // A step's end is also the next step's start, and this keeps it from being listed twice.
    if (out.empty() || out.back() != p) out.push_back(p);
  };
  std::int64_t at = start;
  for (const OutlinePoint* p = c.first; p != nullptr && p->next != nullptr; p = p->next) {
    const OutlinePoint& q = *p->next;
    const std::int64_t len = step_length(h, *p, q);
    const std::int64_t end = at + len;
    // Steps that merely touch the window are left out. For (0, 0), (10, 0), (10, 10) at scale 1/1
    // with start 0 and the window 5 to 15, the first step gives (5, 0) and (10, 0), and the second
    // adds (10, 5).
    if (len > 0 && end > from && at < to) {
      add(at >= from ? Point{p->x, p->y} : between(*p, q, from - at, len));
      add(end <= to ? Point{q.x, q.y} : between(*p, q, to - at, len));
    }
    at = end;
  }
  return out;
}

}  // namespace

std::vector<UnfoldRun> unfold_runs(const ListNode* list, UnfoldUnit unit, int h, int t) {
  std::vector<UnfoldRun> runs;
  if (h <= 0) return runs;
  auto window = [&](std::int64_t length) {
    // With h = 500, t = 200 and a length of 1000 the window is 300 to 500. If t exceeds h the
    // lower end is negative and the part simply begins at the start; if h exceeds 1000 the window
    // runs off the end and only the tail remains.
    return std::pair<std::int64_t, std::int64_t>{scale_wide(h - t, length, 1000), scale_wide(h, length, 1000)};
  };
  // The whole list is measured in advance, because the group's window depends on the total length
  // before the first contour can be cut.
  std::int64_t group_length = 0;
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    const PolygonHeader* ph = polygon_of(e);
    if (ph == nullptr) continue;
    for (const Contour* c = ph->first; c != nullptr; c = c->next) group_length += contour_length(*ph, *c);
  }
  std::int64_t group_at = 0;
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    const PolygonHeader* ph = polygon_of(e);
    if (ph == nullptr) continue;
    std::int64_t shape_length = 0;
    for (const Contour* c = ph->first; c != nullptr; c = c->next) shape_length += contour_length(*ph, *c);
    std::int64_t shape_at = 0;
    for (const Contour* c = ph->first; c != nullptr; c = c->next) {
      const std::int64_t length = contour_length(*ph, *c);
      // start is where this contour begins on its unit's path. It stays 0 when each contour is a
      // unit of its own, so all of them unfold together; otherwise they follow one another.
      std::int64_t start = 0;
      std::pair<std::int64_t, std::int64_t> w;
      switch (unit) {
        case UnfoldUnit::kContour: w = window(length); break;
        case UnfoldUnit::kShape:
          start = shape_at;
          w = window(shape_length);
          break;
        case UnfoldUnit::kGroup:
          start = group_at;
          w = window(group_length);
          break;
      }
      std::vector<Point> part = visible_part(*ph, *c, start, w.first, w.second);
      // Fewer than two points make no line, so such a part gives no run. The run keeps pointers to
      // the entry and contour and is valid only while those records exist.
      if (part.size() >= 2) runs.push_back(UnfoldRun{e, c, std::move(part)});
      shape_at += length;
      group_at += length;
    }
  }
  return runs;
}

}  // namespace pictra

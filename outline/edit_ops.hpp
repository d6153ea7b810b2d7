// The outline editor's kernels: geometry on outline records, with no
// dialogue. The editor's panels (outline/editor.hpp) ask the artist and
// call these.
//
// Where things are. A point (x, y) of a polygon lies on the picture at
// (scale(x, scalen, scaled) + xlatex, ...), the scaled product's rounding.
// Operations that change points compute in 64 bits with one rounding and
// refuse a result that leaves 16 bits: they then leave every record as it
// was and say so (kOutOfRange). Operations that make records take them all
// first, so that running out of memory (kNoMemory) also changes nothing.
//
// Rows count upward (row 0 at the bottom of the picture), so a positive
// rotation angle turns anticlockwise on the board: (1, 0) turned by 90
// degrees goes to (0, 1), the point above.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "outline/records.hpp"
#include "shapes/point.hpp"

namespace pictra {

enum class EditResult {
  kDone,
  kNoChange,    // the press asks for nothing (a start point on the first point, ...)
  kNoMemory,    // a record could not be made; nothing changed
  kOutOfRange,  // a point would leave 16 bits; nothing changed
};

// A polygon's scale and translation.
struct OutlineTransform {
  int scalen = 1;
  int scaled = 1;
  int xlatex = 0;
  int xlatey = 0;
  friend bool operator==(const OutlineTransform&, const OutlineTransform&) = default;
};
OutlineTransform transform_of(const PolygonHeader& header);
void set_transform(PolygonHeader& header, const OutlineTransform& t);

// The polygon of an outline entry; null for an entry without a look (a
// reference entry read from a file).
PolygonHeader* polygon_of(const ListNode* entry);

// A picture position in the polygon's units: (p - T) x scaled / scalen,
// or p - T when the scale is 1; nothing when it leaves 16 bits.
std::optional<Point> outline_units(const PolygonHeader& header, Point pixel);

// ---- Point conversion ----
//
// A coordinate p under (T1, n1/d1) is given the coordinate under
// (T2, n2/d2) that keeps its place on the picture:
//   p' = (p n1 d2 + (T1 - T2) d1 d2) / (d1 n2)
// in 64 bits, one rounding (halves away from zero). Nothing when it leaves
// 16 bits or a scale is not positive.
std::optional<int> convert_coordinate(int p, int n1, int d1, int t1, int n2, int d2, int t2);
// The contours' points from one transform to the other: all or nothing.
EditResult convert_contours(std::span<Contour* const> contours, const OutlineTransform& from,
                            const OutlineTransform& to);
// Every contour of the polygon converted and the header given `to`.
EditResult move_polygon_to(PolygonHeader& header, const OutlineTransform& to);
// The polygon's contours as a list of pointers (for the conversions).
std::vector<Contour*> contours_of(const PolygonHeader& header);

// At the start of an edit every outline takes the first outline's scale
// and translation, nothing moving on the picture. An outline whose points
// would leave 16 bits at that scale keeps its scale and takes only the
// translation (and, when even that does not fit, stays as it is). So
// moving all outlines, which gives every translation the first's plus an
// offset, moves every outline by the same offset.
void unify_transforms(ListNode* list);

// Moves every outline by (dx, dy) pixels: each translation becomes the
// first outline's plus the offset; each bounding box that is not all zero
// moves by the offset.
void move_all(ListNode* list, int dx, int dy);
// Moves every point of the contours by (dx, dy) pixels converted to the
// polygon's units (offset x scaled / scalen).
EditResult move_contours(const PolygonHeader& header, std::span<Contour* const> contours, int dx, int dy);

// ---- The inside test ----
//
// Even-odd on the pen's row over every edge of every contour, the closing
// edge included. An edge counts when it crosses the row, its ends taken
// half-open (an end on the row counts as lying above it), so a vertex on
// the row counts once where the contour passes through and twice or not at
// all where it turns back; horizontal edges never count. A pen exactly on
// an edge is on the boundary.
enum class Inside { kOutside, kInside, kBoundary };
Inside inside_test(const PolygonHeader& header, int px, int py);

// ---- Copies ----

// A copy of the contour converted from `from` to the receiving polygon's
// transform and appended to it.
EditResult copy_contour_into(RecordStore& store, const Contour& contour, const OutlineTransform& from,
                             PolygonHeader& to);

// ---- Saving points for a preview ----
//
// The points and transforms of some polygons, put back when a preview is
// cancelled. The operations under preview change points and transforms but
// not the records' structure.
class PointSnapshot {
 public:
  PointSnapshot() = default;
  explicit PointSnapshot(std::span<PolygonHeader* const> polygons);
  void put_back() const;

 private:
  struct Saved {
    PolygonHeader* header;
    OutlineTransform transform;
    std::vector<std::int16_t> coordinates;
  };
  std::vector<Saved> saved_;
};

// ---- Scaling, stretching and rotating ----

// The uniform scale of an outline in ten-thousandths: 10000 x scalen /
// scaled, at most 10000 (what the number entry offers).
int uniform_scale_value(const PolygonHeader& header);
// Makes the polygon's scale fine enough for the uniform scale: a scale above
// 1 becomes 1/1 with the points multiplied (when they fit), and a
// denominator below 1000 is multiplied up with its numerator (the points do
// not change). Nothing moves on the picture.
void refine_scale(PolygonHeader& header);
// scalen = scaled x v / 10000, at least 1.
void set_uniform_scale(PolygonHeader& header, int v);

// Every point of the contours scaled about the centre by num / den on the
// chosen axes, on the picture: M + (position - M) x num / den.
//   c' = (c n num + (M - T) (den - num) d) / (n den)
enum Axes { kAxisX = 1, kAxisY = 2, kAxesBoth = 3 };
EditResult scale_about(const PolygonHeader& header, std::span<Contour* const> contours, Point centre, int axes,
                       int num, int den);

// The sine and cosine of a rotation by `degrees` (whole degrees): s is the
// whole-degree sine of -degrees, c = isqrt(32000^2 - s^2), negative when
// 90 < |degrees| < 270.
struct Rotation {
  int s = 0;
  int c = 32000;
  friend bool operator==(const Rotation&, const Rotation&) = default;
};
Rotation rotation_for(int degrees);
// One point, relative to the rotation's centre, in outline units:
//   x' = aspect(y s / 32000) + x c / 32000
//   y' = y c / 32000 - (x aspy / aspx) s / 32000
// (scaled products, in 64 bits); nothing when it leaves 16 bits.
std::optional<Point> rotate_point(Point p, Rotation r, int aspx, int aspy);
// The contours' points turned about the centre (pixels). Each point is
// taken to the centre's coordinates, turned and brought back; the polygon's
// transform stays.
EditResult rotate_about(const PolygonHeader& header, std::span<Contour* const> contours, Point centre,
                        Rotation r, int aspx, int aspy);

// ---- Simplify ----
//
// With m the mean of |dx| + |dy| over consecutive points: a first pass
// removes each successor within m of the current point (the last point
// only when the current one is not the first, and never a last point equal
// to the first, which closes the contour); a second pass removes each point
// whose next step continues the step before the same way (in line by the
// scaled product, or two vertical steps; never the tip of a spike).
// Contours of fewer than two points stay.
void simplify_contour(RecordStore& store, Contour& contour);

// ---- Points ----

// Inserts (x, y) after `after`; kNoMemory when it cannot be made.
EditResult insert_point_after(RecordStore& store, Contour& contour, OutlinePoint* after, int x, int y);
// Removes the point from its contour. True when the contour is left empty.
bool remove_point(RecordStore& store, Contour& contour, OutlinePoint* point);
// Unlinks the contour from its polygon (the caller frees it).
void unlink_contour(PolygonHeader& header, Contour* contour);
// Links `contour` into the polygon after `after` (at the end when null).
void link_contour_after(PolygonHeader& header, Contour* after, Contour* contour);
// The point before `point` on its contour (null for the first).
OutlinePoint* point_before(const Contour& contour, const OutlinePoint* point);
// A contour whose last point equals its first (two points at least).
bool contour_closed(const Contour& contour);
std::size_t point_count(const Contour& contour);

// Where a press fell on a contour: on a point, or on the edge that starts
// at a point (the closing edge, back to the first point, starts at the last).
enum class PickKind { kFirst, kLast, kInner, kEdge };
struct ContourPick {
  Contour* contour = nullptr;
  OutlinePoint* point = nullptr;
  PickKind kind = PickKind::kInner;
  bool on_closing_edge() const { return kind == PickKind::kEdge && contour != nullptr && point == contour->last; }
};

// ---- Start point and direction ----

// The contour starts at the picked point, or at a new point made at
// `units` (the press in outline units) after the picked edge's start.
// A pick on the first point, on the edge that starts there, or on the
// closing edge changes nothing. A closed contour stays closed: its old
// closing point goes and a copy of the new first point ends it.
EditResult set_start_point(RecordStore& store, const ContourPick& pick, Point units);
// The order of the points reversed.
void reverse_contour(Contour& contour);

// ---- Cut and join ----

// Cuts the contour at an inner point (the first part ends there, the new
// contour starts with a copy of it) or on an edge (a new point at `units`
// ends the first part and a copy of it starts the new one). The new
// contour follows the cut one in the polygon. A pick on the first or last
// point, or on the closing edge, changes nothing.
EditResult cut_contour(RecordStore& store, PolygonHeader& header, const ContourPick& pick, Point units);

// Joins contour A of polygon `a_header` into the contour of `b` (of
// `b_header`, which may be the same polygon): A's points are converted to
// B's transform when they differ, reversed when `turned`, and linked in:
// before B's first point (picked at its first point), after its last
// (picked at its last), or after the picked point or edge start. At each
// junction A's end point goes when it lies within three pixels (in B's
// units: 3 x scaled / scalen) of the B point it meets. A's contour node is
// then unlinked from its polygon and freed; `a_emptied` tells whether that
// polygon has no contour left.
struct JoinResult {
  EditResult result = EditResult::kNoChange;
  bool a_emptied = false;
};
JoinResult join_contours(RecordStore& store, PolygonHeader& a_header, Contour* a, PolygonHeader& b_header,
                         const ContourPick& b, bool turned);

// ---- The curve bend ----
//
// Replaces the run of the contour from S forward to E (wrapping at the end
// of the point list) by the plotted pixels of a curve from S to E, each
// converted to the polygon's units. The curve's first pixel (S's own) and
// its last (E's) are dropped: S and E stay as the points they were, so
// the contour still passes exactly through both. A run that wraps makes E
// the first point; a closed contour (last point equal to the first) stays
// closed. An empty `pixels` gives the straight connection S-E.
EditResult bend_run(RecordStore& store, const PolygonHeader& header, Contour& contour, OutlinePoint* s,
                    OutlinePoint* e, std::span<const Point> pixels);
// Whether the pick lies on the run forward from S to E: a point strictly
// inside it, or an edge starting at S or inside it. The curve panel swaps S
// and E when it does not.
bool pick_on_forward_run(const Contour& contour, const OutlinePoint* s, const OutlinePoint* e,
                         const ContourPick& pick);

// ---- Unfolding ----
//
// Path lengths in pixels: each step between consecutive points counts
// (|dx| + |dy|) x scalen / scaled. A unit of length L (each contour by
// itself, each outline, or the whole list) shows the part of its path from
// (h - t) x L / 1000 to h x L / 1000 (h and t in thousandths; nothing when
// h is 0); a step partly inside is cut at the interpolated point.
enum class UnfoldUnit { kContour, kShape, kGroup };
struct UnfoldRun {
  const ListNode* entry = nullptr;
  const Contour* contour = nullptr;
  std::vector<Point> points;  // outline units of the entry's polygon
};
std::vector<UnfoldRun> unfold_runs(const ListNode* list, UnfoldUnit unit, int h, int t);

}  // namespace pictra

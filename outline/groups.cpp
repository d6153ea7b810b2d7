/*
 * Keeps the list of outline groups, works out and stores the extents of outlines, finds the
 * outline under the pen and highlights groups until one is picked. The boxes, the hit test and the
 * highlight place points through placed_point, so what is drawn and what can be hit agree unless a
 * preview is set. The hit test consults the box stored in the look first, so update_bounds has to
 * run after a change to an outline's points, scale or translation. Picking joins the parts:
 * highlight a group's entries, read a press, test it, then return the group or go on.
 */
#include "outline/groups.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

// The store is fetched here and kept as a reference because the destructor hands the groups back
// to it; the store has to outlive this object.
OutlineGroups::OutlineGroups(Context& ctx) : store(ctx.get<RecordStore>()) {}

OutlineGroups::~OutlineGroups() { store.free_list(groups, RecordKind::kGroup, true); }

int OutlineGroups::count() const {
  int n = 0;
  for (const ListNode* g = groups; g != nullptr; g = g->next) ++n;
  return n;
}

ListNode* new_group(Context& ctx) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  // A failed allocation leaves the list as it was, and the caller gets the null. The list owns the
  // node once it is appended, so the caller must not free it.
  ListNode* group = state.store.new_node(RecordKind::kGroup);
  if (group != nullptr) state.store.append_to_list(state.groups, group);
  return group;
}

void append_groups(Context& ctx, ListNode* groups) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  while (groups != nullptr) {
    // The link is read before the append, because append_to_list takes the node itself and may
    // rewrite its next pointer.
    ListNode* next = groups->next;
    state.store.append_to_list(state.groups, groups);
    groups = next;
  }
}

void delete_group(Context& ctx, ListNode* group) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  // Cleared before the node is freed; otherwise current_list() would go on reading the entries of
  // a freed group.
  if (state.current == group) state.current = nullptr;
  remove_outline_node(ctx, state.groups, group, RecordKind::kGroup);
}

void delete_all_groups(Context& ctx) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  state.current = nullptr;
  state.store.free_list(state.groups, RecordKind::kGroup, true);
}

Point placed_point(const PolygonHeader& header, int x, int y) {
  // With the scale 100/1000 and xlatex 40, a stored x of 250 lands on pixel 250 * 100 / 1000 + 40
  // = 65.
  return {scale(x, header.scalen, header.scaled) + header.xlatex,
          scale(y, header.scalen, header.scaled) + header.xlatey};
}

void OutlineBox::add(Point p) {
  // The first point sets all four sides. Growing from the initial zeros instead would pull the
  // picture's origin into every box.
  if (empty) {
    left = right = p.x;
    top = bottom = p.y;
    empty = false;
    return;
  }
  left = std::min(left, p.x);
  right = std::max(right, p.x);
  top = std::min(top, p.y);
  bottom = std::max(bottom, p.y);
}

void OutlineBox::merge(const OutlineBox& other) {
  // An empty box still holds zeros in its sides, so it must be skipped, or it would add the point
  // 0, 0. Two opposite corners are enough to cover the other box.
  if (other.empty) return;
  add({other.left, other.top});
  add({other.right, other.bottom});
}

OutlineBox contour_box(const PolygonHeader& header, const Contour& contour) {
  OutlineBox box;
  for (const OutlinePoint* p = contour.first; p != nullptr; p = p->next) box.add(placed_point(header, p->x, p->y));
  return box;
}

namespace {

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and turn
// the box inside out.
std::int16_t to_short(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

void update_bounds(LookRecord& look) {
  OutlineBox box;
  if (look.polygon != nullptr) {
    for (const Contour* c = look.polygon->first; c != nullptr; c = c->next) {
      box.merge(contour_box(*look.polygon, *c));
    }
  }
  // Without a polygon or points the box is still at its initial zeros, and these are what
  // stored_bounds reads back as empty.
  look.left = to_short(box.left);
  look.top = to_short(box.top);
  look.right = to_short(box.right);
  look.bottom = to_short(box.bottom);
}

OutlineBox stored_bounds(const LookRecord& look) {
  OutlineBox box;
  box.left = look.left;
  box.top = look.top;
  box.right = look.right;
  box.bottom = look.bottom;
  // The look has no flag for an empty box, so four zeros stand for it, and holds() then refuses
  // any pen position.
  box.empty = look.left == 0 && look.top == 0 && look.right == 0 && look.bottom == 0;
  return box;
}

// ---- The hit test ----

namespace {

bool near_point(Point pen, Point p, int t) { return std::abs(pen.x - p.x) <= t && std::abs(pen.y - p.y) <= t; }

// The edge a -> b: the pen strictly within t of the edge's box, and less
// than t across the line, measured at the pen's place along the longer
// axis. A zero-length edge is no edge.
bool near_edge(Point pen, Point a, Point b, int t) {
  // This test also protects the divisions below: once the points differ, the longer of dx and dy
  // cannot be zero.
  if (a == b) return false;
  if (pen.x <= std::min(a.x, b.x) - t || pen.x >= std::max(a.x, b.x) + t) return false;
  if (pen.y <= std::min(a.y, b.y) - t || pen.y >= std::max(a.y, b.y) + t) return false;
  const int dx = b.x - a.x;
  const int dy = b.y - a.y;
  if (std::abs(dx) >= std::abs(dy)) {
    // For the edge (0, 0) to (10, 5) and the pen at (4, 4), the line's y at x 4 is 4 * 5 / 10 = 2.
    // The pen is 2 away, which is a hit with t = 3 and a miss with t = 2.
    const int line_y = a.y + scale(pen.x - a.x, dy, dx);
    return std::abs(pen.y - line_y) < t;
  }
  const int line_x = a.x + scale(pen.y - a.y, dx, dy);
  return std::abs(pen.x - line_x) < t;
}

}  // namespace

OutlineHit hit_outline(const ListNode* list, int x, int y, int tolerance) {
  const Point pen{x, y};
  // A negative tolerance counts as 0. At 0 a point must be met exactly, and no edge can be hit,
  // since its distance must be less than 0.
  const int t = std::max(tolerance, 0);
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    LookRecord* look = e->look();
    if (look == nullptr || look->polygon == nullptr) continue;
    if (!stored_bounds(*look).holds(x, y, t)) continue;
    const PolygonHeader& header = *look->polygon;
    const auto hit = [&](HitKind kind, Contour* c, OutlinePoint* p) {
      // The list is only read here, but callers get an entry they may change, hence the cast.
      return OutlineHit{kind, const_cast<ListNode*>(e), c, p};
    };
    for (Contour* c = header.first; c != nullptr; c = c->next) {
      if (c->first == nullptr) continue;
      const Point first = placed_point(header, c->first->x, c->first->y);
      // A contour of one point is reported as kFirstPoint, not kLastPoint, because this test comes
      // first.
      if (near_point(pen, first, t)) return hit(HitKind::kFirstPoint, c, c->first);
      OutlinePoint* previous = c->first;
      Point from = first;
      for (OutlinePoint* p = c->first->next; p != nullptr; p = p->next) {
        const Point to = placed_point(header, p->x, p->y);
        // The point goes before the edge that ends at it; otherwise a pen on a corner would
        // usually be reported as on the edge.
        if (near_point(pen, to, t)) return hit(p->next == nullptr ? HitKind::kLastPoint : HitKind::kInnerPoint, c, p);
        if (near_edge(pen, from, to, t)) return hit(HitKind::kEdge, c, previous);
        previous = p;
        from = to;
      }
      // When the last point repeats the first, or is the first, this edge has no length and
      // near_edge turns it down.
      if (near_edge(pen, from, first, t)) return hit(HitKind::kEdge, c, previous);
    }
  }
  return {};
}

// ---- The highlight ----

namespace {

Point highlight_point(const OutlineDisplay& display, const PolygonHeader& header, const OutlinePoint& p) {
  // The preview changes what is drawn and nothing else: the stored boxes and the hit test go on
  // using the header's own placement.
  return display.preview ? display.preview(header, p.x, p.y) : placed_point(header, p.x, p.y);
}

}  // namespace

void add_contour_highlight(Context& ctx, const PolygonHeader& header, const Contour& contour,
                           std::vector<Point>& out) {
  const OutlineDisplay& display = ctx.get<OutlineDisplay>();
  const Pixels& px = ctx.get<Pixels>();
  std::vector<Point> points;
  for (const OutlinePoint* p = contour.first; p != nullptr; p = p->next) {
    points.push_back(highlight_point(display, header, *p));
  }
  if (points.empty()) return;
  if (display.show_lines) {
    std::vector<Point> line;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Point a = points[k];
      // The modulo leads from the last point back to the first: with 4 points, k = 3 joins point 3
      // to point 0.
      const Point b = points[(k + 1) % points.size()];
      add_line(line, a.x, a.y, b.x, b.y);
    }
    if (display.selected) {
      for (const Point& p : line) add_disc(out, p.x, p.y, 1, px.aspx, px.aspy);
    } else {
      out.insert(out.end(), line.begin(), line.end());
    }
  } else if (!display.show_points) {
    // Plain dots are needed only when neither flag is set, since the discs below already cover the
    // points.
    out.insert(out.end(), points.begin(), points.end());
  }
  if (display.show_points) {
    for (std::size_t k = 0; k < points.size(); ++k) {
      add_disc(out, points[k].x, points[k].y, k == 0 ? 3 : 1, px.aspx, px.aspy);
    }
  }
}

void add_outline_highlight(Context& ctx, const LookRecord& look, std::vector<Point>& out) {
  if (look.polygon == nullptr) return;
  for (const Contour* c = look.polygon->first; c != nullptr; c = c->next) {
    add_contour_highlight(ctx, *look.polygon, *c, out);
  }
}

void add_list_highlight(Context& ctx, const ListNode* list, std::vector<Point>& out) {
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    if (e->look() != nullptr) add_outline_highlight(ctx, *e->look(), out);
  }
}

void OutlineHighlight::show_list(const ListNode* list) {
  std::vector<Point> points;
  add_list_highlight(ctx_, list, points);
  show_points(std::move(points));
}

void OutlineHighlight::show_outline(const LookRecord& look) {
  std::vector<Point> points;
  add_outline_highlight(ctx_, look, points);
  show_points(std::move(points));
}

void OutlineHighlight::show_contour(const PolygonHeader& header, const Contour& contour) {
  std::vector<Point> points;
  add_contour_highlight(ctx_, header, contour, points);
  show_points(std::move(points));
}

void OutlineHighlight::show_points(std::vector<Point> points) { band_.show(ctx_, std::move(points), kBandWhite); }

// ---- Picking a group ----

int outline_press(Context& ctx) {
  // Without this wait, a pen still held down from the last press could be taken as the next answer
  // and run through several groups.
  if (script_mode(ctx) != kPlayback) wait_release(ctx);
  return read_answer(ctx);
}

ListNode* pick_group(Context& ctx, std::string_view prompt) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  if (state.groups == nullptr) {
    show_and_wait(ctx, {"~plyha"});
    return nullptr;
  }
  OutlineHighlight highlight(ctx);
  show_unless_playback(ctx, {prompt});
  ListNode* shown = state.groups;
  for (;;) {
    highlight.show_list(shown->entries());
    const int region = outline_press(ctx);
    const PenEvent& pen = pen_event(ctx);
    // Other lines of the prompt fall through to the next group, as does a press on the pad that
    // misses.
    if (region == kPromptRegion && pen.item == 8) break;
    if (region == kPadArea && hit_outline(shown->entries(), pen.x, pen.y, kPickTolerance)) {
      clear_prompt(ctx);
      // The group stays in the list, which still owns it. The highlight comes off as its object is
      // destroyed on return.
      return shown;
    }
    shown = shown->next != nullptr ? shown->next : state.groups;
  }
  clear_prompt(ctx);
  return nullptr;
}

}  // namespace pictra

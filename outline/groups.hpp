// The outline groups and what the outline tools share to show and pick
// them: the group list, the current group, the display flags and the
// highlight, the bounding boxes and the outline hit test, and picking a
// group.
//
// Ownership. The group list owns its groups (kind 9 nodes, in order of
// creation), each group its entry list (kinds 6/7 outline entries, kind 8
// reference entries), each entry its look record. The current group is one
// group of the list (or none); its entries are the current outline list
// the editor and the tracer work on. The state frees every group when the
// run ends.
//
// Entries without a look (kind 8 entries read from a file carry none) are
// passed over by every walker here, as by the list renderer.
//
// Bounding boxes. Bytes 26-33 of a look record hold the outline's extent on
// the picture in pixels, each point placed with the polygon's scale and
// translation: left and top the smallest x and y, right and bottom the
// largest (the names are the look record's; rows count upward, so "top" is
// the lowest row). A box is made per contour and the contours' boxes are
// merged; an outline without points has the box 0, 0, 0, 0.
//
// The highlight draws outlines by exclusive-or with white on the screen
// (the draw operation COMPLMT, mask mode NONE), each pixel once however
// often the lines meet, so drawing it again takes it off. Nothing is drawn
// while a script plays, and a highlight knows whether it is on the picture:
// taking off one that was never drawn changes nothing. What it draws
// follows the display flags:
//   show lines   on: each contour as connected lines, the closing edge
//                from its last point back to its first included (the hit
//                test counts that edge too); off: its points as dots;
//   show points  every point marked with a disc of radius 1, the first
//                point with a disc of radius 3;
//   selected     lines drawn with a disc of radius 1 instead of single
//                pixels (one picked outline).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "outline/records.hpp"
#include "shapes/point.hpp"
#include "shapes/rubber_band.hpp"

namespace pictra {

class Context;

// ---- The group list ----

struct OutlineGroups {
  OutlineGroups() = delete;
  explicit OutlineGroups(Context& ctx);
  ~OutlineGroups();
  OutlineGroups(const OutlineGroups&) = delete;
  OutlineGroups& operator=(const OutlineGroups&) = delete;

  RecordStore& store;
  ListNode* groups = nullptr;   // kind 9, owned
  ListNode* current = nullptr;  // a group of the list, or null

  // The current outline list: the current group's entries.
  ListNode* current_list() const { return current != nullptr ? current->entries() : nullptr; }
  int count() const;
};

// A new empty group appended to the group list; null when the memory is
// not there.
ListNode* new_group(Context& ctx);
// Appends a list of groups (kind 9 nodes) to the group list.
void append_groups(Context& ctx, ListNode* groups);
// Unlinks the group from the list and frees it with its entries; the
// current group is cleared when it goes.
void delete_group(Context& ctx, ListNode* group);
void delete_all_groups(Context& ctx);

// ---- Placing points and the bounding boxes ----

// A point of the polygon on the picture: scale(x, scalen, scaled) + xlatex,
// and the same for y.
Point placed_point(const PolygonHeader& header, int x, int y);

struct OutlineBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty = true;
  void add(Point p);
  void merge(const OutlineBox& other);
  bool holds(int x, int y, int grow) const {
    return !empty && x >= left - grow && x <= right + grow && y >= top - grow && y <= bottom + grow;
  }
};
OutlineBox contour_box(const PolygonHeader& header, const Contour& contour);
// Recomputes bytes 26-33 of the look from its polygon's contours.
void update_bounds(LookRecord& look);
// The box the look holds (empty when it is all zero).
OutlineBox stored_bounds(const LookRecord& look);

// ---- The outline hit test ----

enum class HitKind { kNone, kFirstPoint, kLastPoint, kInnerPoint, kEdge };

struct OutlineHit {
  HitKind kind = HitKind::kNone;
  ListNode* entry = nullptr;
  Contour* contour = nullptr;
  // The point hit, or for an edge its start point (the last point for the
  // closing edge).
  OutlinePoint* point = nullptr;
  explicit operator bool() const { return kind != HitKind::kNone; }
};

// Outlines in list order, each passed over when the pen lies outside its
// stored bounding box grown by the tolerance; then its contours in order:
// the first point, then each following point and, when the point misses,
// the edge that ends at it; last the closing edge. A point within the
// tolerance on both axes is a hit; an edge is a hit when the pen lies
// strictly within the tolerance of the edge's box and, along the edge's
// longer axis, less than the tolerance across it from the edge's line.
// Edges of zero length are passed over. The first hit ends the search.
// Tolerances: 3 for picking outlines and contours, 2 for points and edges.
OutlineHit hit_outline(const ListNode* list, int x, int y, int tolerance);
constexpr int kPickTolerance = 3;
constexpr int kPointTolerance = 2;

// ---- The display flags and the highlight ----

struct OutlineDisplay {
  bool show_lines = false;
  bool show_points = false;
  bool selected = false;
  // While set, the highlight places points through it instead of the
  // polygon's scale and translation (the editor's preview of a scale,
  // stretch or rotation).
  std::function<Point(const PolygonHeader& header, int x, int y)> preview;
};

// The pixels the highlight of a contour, an outline or a list flips, with
// the display flags as they are now.
void add_contour_highlight(Context& ctx, const PolygonHeader& header, const Contour& contour,
                           std::vector<Point>& out);
void add_outline_highlight(Context& ctx, const LookRecord& look, std::vector<Point>& out);
void add_list_highlight(Context& ctx, const ListNode* list, std::vector<Point>& out);

// One highlight on the picture. It remembers what it flipped, so that it
// comes off exactly even when the flags or the outlines changed since; it
// comes off when it is destroyed, also when an escape unwinds.
class OutlineHighlight {
 public:
  explicit OutlineHighlight(Context& ctx) : ctx_(ctx) {}
  ~OutlineHighlight() { erase(); }
  OutlineHighlight(const OutlineHighlight&) = delete;
  OutlineHighlight& operator=(const OutlineHighlight&) = delete;

  // Each takes the old highlight off first.
  void show_list(const ListNode* list);
  void show_outline(const LookRecord& look);
  void show_contour(const PolygonHeader& header, const Contour& contour);
  void show_points(std::vector<Point> points);
  void erase() { band_.erase(ctx_); }
  bool drawn() const { return band_.drawn(); }

 private:
  Context& ctx_;
  RubberBand band_;
};

// ---- Picking a group ----

// A press the outline dialogues wait for: the pen let go first (not in
// playback), then read as "*phit".
int outline_press(Context& ctx);

// Shows the prompt and each group's outlines highlighted in turn: a press
// on an outline of the group shown (tolerance 3) picks it, a press on text
// line 8 gives none, any other press shows the next group. "~plyha" and
// none when there are no groups. The presses are recorded as "*phit".
ListNode* pick_group(Context& ctx, std::string_view prompt);

}  // namespace pictra

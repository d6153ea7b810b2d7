// The halo dialogues. The region dialogue: the artist traces, draws or
// takes the outline a tool works on (texfill, putcel2, remap). The shape
// dialogue: `newshap` and line 6 of the outline editor's main panel trace,
// draw or take contours into the current outline list. Both share the
// contour makers and the storing of contours.
//
// How a tool calls it:
//
//   TracedOutlines outlines = region_dialogue(ctx, "~cellan");
//   if (!outlines) return;                      // nothing kept: no outline
//   const PolygonHeader& first = *outlines.first()->look()->polygon;
//   ...                                         // the tool may change or free
//                                               // the list: it owns a copy
//
// The prompt text (a message code or a literal line) stands on the first
// row of the prompt box, above the dialogue's own lines. The result is the
// list of outline entries made in the run (scale 100/1000, points in tenths
// of a pixel), kept only when its first outline has a contour of at least
// 3 points. The dialogue keeps its own copy as the last traced list, which
// "take again" (row 5) offers in a later run; the caller's copy is its own.
//
// Rows of the dialogue: 4 the mode (by pen column: trace, freehand,
// shapes), 5 take the last traced list again, 6 done and edit (the outline
// editor's edit panel on the result), 7 take the last contour away, 8 done;
// in shape mode rows 2 and 3 pick a last figure.
// While a script is recorded or played back the dialogue stays in freehand
// mode; every contour made is recorded as "*plyhal" with its points, and
// played back from it.
#pragma once

#include <string_view>
#include <vector>

#include "outline/edge_tracer.hpp"
#include "outline/records.hpp"
#include "shapes/point.hpp"

namespace pictra {

class Context;

// An outline list the holder owns, freed with it.
class TracedOutlines {
 public:
  TracedOutlines() = default;
  TracedOutlines(Context& ctx, ListNode* list) : ctx_(&ctx), list_(list) {}
  ~TracedOutlines() { reset(); }
  TracedOutlines(TracedOutlines&& o) noexcept : ctx_(o.ctx_), list_(o.list_) { o.list_ = nullptr; }
  TracedOutlines& operator=(TracedOutlines&& o) noexcept;
  TracedOutlines(const TracedOutlines&) = delete;
  TracedOutlines& operator=(const TracedOutlines&) = delete;

  explicit operator bool() const { return list_ != nullptr; }
  ListNode* first() const { return list_; }
  // Gives the list up to the caller, who frees it with the record store.
  ListNode* release() {
    ListNode* l = list_;
    list_ = nullptr;
    return l;
  }
  void reset();

 private:
  Context* ctx_ = nullptr;
  ListNode* list_ = nullptr;
};

TracedOutlines region_dialogue(Context& ctx, std::string_view prompt);

// The shape dialogue on the current outline list (the current group's
// entries, outline/groups.hpp), shown with the outline editor's highlight.
// Rows: 3 the seek and trace options (trace mode), 4 the mode, 5 the
// editor's contour copy, 6 a new outline, 7 the delete panel, 8 done; in
// shape mode rows 1 and 2 pick a last figure. Each run starts without a
// current outline, so its first contour makes a new outline; at the end
// the outlines it made and left without a contour go, and every outline
// takes the first one's scale and translation.
void shape_dialogue(Context& ctx);

// The halo modes, shared by both dialogues.
enum class HaloMode { kTrace = 0, kFreehand = 1, kShape = 2 };

struct HaloState {
  ~HaloState();
  Context* ctx = nullptr;  // the run whose record store holds the lists
  // The mode of both dialogues; while a script is recorded or played each
  // dialogue starts in freehand.
  HaloMode mode = HaloMode::kFreehand;
  // The shape dialogue's options (the region dialogue seeks left and
  // traces down).
  Seek seek = Seek::kLeft;
  TraceDirection direction = TraceDirection::kDown;
  // The result of the last region dialogue that kept one (owned).
  ListNode* last_traced = nullptr;
};

// The run's halo state (its record store made first, so that it outlives
// the lists the state holds).
HaloState& halo_state(Context& ctx);

// What freeit gives up: the last traced list and the current tween.
void release_halo_memory(Context& ctx);

// ---- Kernels and steps shared with the shape dialogue ----

// The most steps a trace of the picture takes: no closed boundary of a
// w x h picture is longer than 8 w h steps, so only a fault reaches it.
long trace_budget(int width, int height);

// The contour of the colour region under (x, y) on the screen, simplified;
// empty when the trace does not close within the budget.
std::vector<ChainPoint> trace_contour(Context& ctx, int x, int y, Seek seek, TraceDirection direction);

// Records the contour as "*plyhal" while recording; in playback replaces
// it by the one read from the script (a missing tag, a count outside
// 0 .. 32767 or a coordinate outside 16 bits is a script error).
void record_or_play_contour(Context& ctx, std::vector<ChainPoint>& points);

// Appends the points (pixels) as a contour of the last entry of the list,
// made first when there is none (the current look, scale 100/1000, points
// times 10). False when the memory is not there (nothing left half made).
bool store_contour(Context& ctx, ListNode*& list, const std::vector<ChainPoint>& points, bool close);
// The same into `entry` of the list, made first and appended when it is
// null (and then left there).
bool store_contour_into(Context& ctx, ListNode*& list, ListNode*& entry, const std::vector<ChainPoint>& points,
                        bool close);
// A new outline entry without contours: the current look, scale 100/1000,
// the shadow offset in those units. Null when the memory is not there.
ListNode* new_traced_entry(Context& ctx);

// The freehand contour maker: the pen followed from `start` while it is
// pressed, a point each time it is more than one pixel from the last, with
// a white band of lines meanwhile. One point when it did not move; just
// the start in playback (the contour is in the script).
std::vector<ChainPoint> freehand_contour(Context& ctx, Point start);

// A last figure as points in pixels: `row` 0 is the first figure row (box,
// circle, arc, ellipse by pen column g < 10, 10-18, 19-27, above), 1 the
// second (polygon, curve). Empty when there is no such figure. The circle
// and the ellipse are sampled over the full turn and not closed.
std::vector<ChainPoint> figure_points(Context& ctx, int row, int column);
// The tween figure: a contour per contour of the current tween's start
// shapes; none and "~tweene" when there is no tween.
std::vector<std::vector<ChainPoint>> tween_figure(Context& ctx);

}  // namespace pictra

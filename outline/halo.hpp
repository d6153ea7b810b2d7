// The region dialogue: the artist traces, draws or takes the outline a tool
// works on (texfill, putcel2, remap), and the contour makers and contour
// storing it shares with the shape dialogue.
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
// shapes), 5 take the last traced list again, 6 done and edit, 7 take the
// last contour away, 8 done; in shape mode rows 2 and 3 pick a last figure.
// While a script is recorded or played back the dialogue stays in freehand
// mode; every contour made is recorded as "*plyhal" with its points, and
// played back from it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "outline/edge_tracer.hpp"
#include "outline/records.hpp"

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

// The halo modes, shared by both dialogues.
enum class HaloMode { kTrace = 0, kFreehand = 1, kShape = 2 };

struct HaloState {
  ~HaloState();
  Context* ctx = nullptr;  // the run whose record store holds the lists
  HaloMode region_mode = HaloMode::kFreehand;
  // The shape dialogue's options (the region dialogue seeks left and
  // traces down).
  Seek seek = Seek::kLeft;
  TraceDirection direction = TraceDirection::kDown;
  // The result of the last region dialogue that kept one (owned).
  ListNode* last_traced = nullptr;
  // Row 6's edit: the outline editor's edit panel on the kept list. Empty
  // until the editor sets it; the dialogue then returns the list as it is.
  std::function<void(Context&, ListNode*&)> edit_panel;
};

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

}  // namespace pictra

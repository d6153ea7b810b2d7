// The shape entries: the dialogues in which the artist places a figure on
// the picture before a tool acts on it. Presses in the picture place
// points, a rubber band follows the pen between presses, presses on the
// numbered lines of the prompt box choose variants, and a last press takes
// the figure.
//
// How to call one (the escape action unwinds out of an entry as out of any
// tool, taking its rubber band off first):
//
//   const BoxFigure box = enter_box(ctx);                 // the box entry
//   const BoxFigure at = enter_box_move(ctx, w, h, "~copy"); // a w x h box
//                                                         // placed with one press
//
// Every entry leaves its figure in the ShapeState too (`box`, ...), and the
// accepted figures of most kinds as the last figures the same-as-last-time
// choices offer. Presses are read as tool input: recorded as "*phit" and
// played back from the script, where nothing is drawn and nothing is shown.
//
// The pen's actions while an entry waits: the motion action is the
// cursor-move hook (the rubber band and the readout follow the pen); the
// cancel action runs from the abort hooks when the entry is left by an
// escape (it takes the band off and puts the last figure back); the back
// action is the Backspace key (recorded as "*back", and taken again where
// playback finds it), which returns the entry to its starting step or
// undoes the step in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shapes/point.hpp"
#include "shapes/rubber_band.hpp"

namespace pictra {

class Context;

// A box: corners (x1, y1) and (x2, y2), x1 <= x2 and y1 <= y2 once
// accepted (the smaller y is the lower row), and its centre.
struct BoxFigure {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int cx = 0;
  int cy = 0;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  friend bool operator==(const BoxFigure&, const BoxFigure&) = default;
};

// The message sets of the box entry: the shape tools', the tape
// controller's area, the video boxes' and the symmetry tool's.
enum class BoxMessages { kDefault = 0, kTape = 1, kVideo = 2, kSymmetry = 3 };

struct ShapeState {
  BoxFigure box;
  BoxFigure last_box;
  // The band of the entry that runs (one at a time).
  RubberBand band;
};

// The box entry. Returns the accepted box (also ShapeState::box and
// last_box).
BoxFigure enter_box(Context& ctx, BoxMessages messages = BoxMessages::kDefault);
// The box entry with the far corner kept within `limit` pixels of the
// first in x and in y (the custom cursor's box).
BoxFigure enter_box_limited(Context& ctx, int limit);
// The box move: a box of w x h pixels follows the pen, centred on it, and a
// press in the picture places it there. `message` (a code or a literal
// line) is shown while it moves; none when empty. Returns the placed box
// (also ShapeState::box; the last box is left alone).
BoxFigure enter_box_move(Context& ctx, int w, int h, std::string_view message = {});

// ---- For the entries ----

// The box's corners ordered and its centre set (integer halves).
BoxFigure ordered_box(BoxFigure b);
// The readout numbers of a box being dragged: signed height and width,
// each |delta| + 1 with the sign of the drag.
int drag_extent(int from, int to);

}  // namespace pictra

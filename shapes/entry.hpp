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

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "shapes/curves.hpp"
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

// A circle: centre and radius in rows; its horizontal radius is
// aspect(r) columns.
struct CircleFigure {
  int cx = 0;
  int cy = 0;
  int r = 1;
  friend bool operator==(const CircleFigure&, const CircleFigure&) = default;
};

struct LineFigure {
  int x1 = 128;
  int y1 = 200;
  int x2 = 128;
  int y2 = 100;
  friend bool operator==(const LineFigure&, const LineFigure&) = default;
};

// An ellipse: the circle's centre and radius (one semi-axis), the axis
// point that fixed the other, and its conic.
struct EllipseFigure {
  int cx = 0;
  int cy = 0;
  int r = 1;
  int ax = 0;
  int ay = 0;
  EllipseCoefficients k;
  int half_width = 0;  // as the tracker last found them
  int half_height = 0;
};

// A rotated box: P0 the reference corner, P1 along the width, P3 along the
// height, P2 opposite; width and height in rows (aspect-corrected), the
// angle in whole degrees and its sine and cosine (in 32000ths).
struct RotatedBox {
  std::array<Point, 4> p{};
  int width = 0;
  int height = 0;
  int angle = 0;
  int sine = 0;
  int cosine = 32000;
};

// A polygon's points (a curve's control points) and whether it is closed.
struct PointList {
  std::vector<Point> points;
  bool closed = false;
  friend bool operator==(const PointList&, const PointList&) = default;
};

struct CurveFigure {
  PointList list;
  int tension = 50;
  friend bool operator==(const CurveFigure&, const CurveFigure&) = default;
};

// An arc from its start to its end about its centre, direction +1
// counter-clockwise; `straight` when the three points were in line.
struct ArcFigure {
  Point start;
  Point end;
  Point third;
  Point centre;
  int radius = 0;
  int direction = 1;
  bool straight = false;
  friend bool operator==(const ArcFigure&, const ArcFigure&) = default;
};

struct ShapeState {
  BoxFigure box;
  BoxFigure last_box;
  CircleFigure circle;
  CircleFigure last_circle;
  // Called after each change of the circle entry's circle, when set.
  std::function<void(Context&)> circle_readout;
  EllipseFigure ellipse;
  EllipseFigure last_ellipse;
  LineFigure line;
  LineFigure last_line;
  RotatedBox rotated;
  bool rotated_current = false;
  PointList polygon;
  std::optional<PointList> last_polygon;
  // Counts the polygons entered, so that a tool can tell whether what it
  // kept is still the polygon entered last.
  std::uint64_t polygon_generation = 0;
  CurveFigure curve;
  std::optional<CurveFigure> last_curve;
  ArcFigure arc;
  std::optional<ArcFigure> last_arc;
  int arc_mode = 3;
  int arc_offset = 0;  // mode 1: the centre's offset from the chord's middle
  // The regular polygon's sides and centre, offered again.
  int regular_sides = 6;
  std::optional<Point> regular_centre;
  // The band of the entry that runs (one at a time).
  RubberBand band;
};

// Gives up the point lists of the last figures (freeit).
void release_shape_memory(Context& ctx);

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

// The circle entry (ShapeState::circle; the box becomes its bounding box).
CircleFigure enter_circle(Context& ctx);
// The ellipse entry: the circle, then the second axis (ShapeState::ellipse).
EllipseFigure enter_ellipse(Context& ctx);
// The ellipse of the elliptical gradients: the centre, the width, then the
// height from the pen's distance to the centre.
EllipseFigure enter_ellipse_by_axes(Context& ctx);
// The line entry; `code` is the first message ("~linea"): its last letter
// becomes 'a' + the step's number.
LineFigure enter_line(Context& ctx, std::string_view code = "~linea");
// The rotated box entry: a box first when none is current, then the
// handles until line 7 of the prompt box.
RotatedBox enter_rotated_box(Context& ctx);
// The polygon entry (ShapeState::polygon); returns the closed flag.
bool enter_polygon(Context& ctx);
// The regular polygon entry: sides, centre, and the first corner at the
// pen's position when it is lifted (closed).
PointList enter_regular_polygon(Context& ctx);
// The curve entry with the tool's message (ShapeState::curve); returns the
// closed flag. The curve is recorded as one "*nspl" tag.
bool enter_curve(Context& ctx, std::string_view code);
// The arc entry (ShapeState::arc).
ArcFigure enter_arc(Context& ctx);

// ---- For the entries ----

// The box's corners ordered and its centre set (integer halves).
BoxFigure ordered_box(BoxFigure b);
// The readout numbers of a box being dragged: signed height and width,
// each |delta| + 1 with the sign of the drag.
int drag_extent(int from, int to);

}  // namespace pictra

// The stroke model shared by every painting tool, the current drawing tool,
// the pen state the pens and lines read, and their kernels.
//
// Stroke model. The main loop turns every pen sample taken with the tip
// pressed in the picture into one call of the pad action, which prepares
// the pipeline from the artist's modes and calls the current drawing
// tool's stroke routine once with that sample. A call is the start of a
// stroke when the pen was lifted out of proximity or seen hovering since
// the previous pressed sample (the pen-lifted and pen-hovered flags);
// otherwise it continues the stroke of the previous call. A recorded script
// holds one pad line per call, flags and pressure included, so playing it
// calls the stroke routines with the same samples in the same order and
// paints the same picture.
//
// So a stroke routine paints what one sample adds: the freehand pens a
// line from the previous sample's position to this one, the brushes a dab
// at the pen. It must not wait for the pen itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paint/lines_aa.hpp"

namespace pictra {

class Context;
class Pixels;

// One pressed pen sample as the stroke routines see it.
struct PenSample {
  int x = 0;  // picture coordinates
  int y = 0;
  int pressure = 0;      // 0-31
  bool lifted = false;   // the pen left proximity since the last pressed sample
  bool hovered = false;  // the pen was seen in proximity without pressing
  bool starts_stroke() const { return lifted || hovered; }
};

using StrokeFn = void (*)(Context& ctx, const PenSample& sample);

// What the picture cursor shows for the current drawing tool at sizes
// above 1 (at size 1 every tool shows the small cross, or the cross-hair).
enum class PenCursor {
  kCross,   // always the small cross (the character stamp)
  kCircle,  // the disc's rim, with a 3-pixel plus at its centre from size 5 up
  kExtent,  // the outline of the box the pen's disc fills
};

// What the cursor of a drawing tool looks like.
struct CursorLook {
  PenCursor kind = PenCursor::kCross;
  int size = 1;
};

// A drawing tool as its selecting tool describes it. A kind whose minimum
// size is 0 keeps the sizes of the tool before it (the stamped lines draw
// with the stamp's).
struct DrawingToolKind {
  const char* name = "";  // the tool's function name
  StrokeFn stroke = nullptr;
  int min_size = 0;
  int max_size = 0;
  PenCursor cursor = PenCursor::kCross;
  // A routine that paints a dab at the pen, so that stamped lines may call
  // it at every point of a line (not the line tools themselves).
  bool stampable = false;
};

// The current drawing tool: what the pad action calls, and its sizes.
struct DrawingTool {
  std::string name;
  StrokeFn stroke = nullptr;
  int min_size = 1;
  int max_size = 8;
  int size = 1;
  PenCursor cursor = PenCursor::kExtent;
  bool stampable = false;
};

// Start values of the pen settings that the settings file has no key for.
inline constexpr int kStartTipSize = 0;         // pressure alone sets the width
inline constexpr int kStartPressureLow = 0;     // percent: the whole range
inline constexpr int kStartPressureHigh = 100;
inline constexpr int kStartSlow = 0;            // no smoothing of the pen
inline constexpr std::uint32_t kRubberBandColour = 0x00FFFFFF;
inline constexpr std::uint32_t kCursorColour = 0x00808080;

// The dash pattern of stamped lines: the counter is read and then counted
// on before each point; the point is drawn when the value read is not
// negative; when the counter reaches the dash length it goes back to minus
// the gap. Dash 1, gap 0 draws every point.
struct DashCounter {
  int dash = 1;  // 1-50
  int gap = 0;   // 0-50
  int counter = 0;
  bool next();
  void restart() { counter = 0; }
};

struct PenToolState {
  // The stroke in progress.
  int last_x = 0;
  int last_y = 0;
  int previous_width = 0;  // of the pressure pen
  int line_width = 0;      // the disc pen's radius: size - 1
  CoverageMemory coverage; // of the anti-aliased pen, per stroke
  // The eraser's stroke: the colour it replaces, or nothing at all when it
  // started on the background colour.
  std::uint32_t erase_sample = 0;
  bool erase_nothing = false;

  // The line tools.
  bool anti_alias = false;
  bool constrain = false;
  bool line_started = false;  // a start point is fixed
  int start_x = 0;
  int start_y = 0;
  bool band_shown = false;    // the rubber band from the start to (band_x, band_y)
  int band_x = 0;
  int band_y = 0;
  std::uint32_t rubber_band_colour = kRubberBandColour;
  DashCounter dash;
  // The stamped lines' options: axes only (the constrain flag while they
  // are the drawing tool), and dashes of these lengths (else solid).
  bool square = false;
  bool dashed = false;
  int dash_length = 1;  // 1-50
  int gap_length = 0;   // 0-50
  // The routine stamped lines call: the last stampable drawing tool chosen.
  StrokeFn stamp = nullptr;
  std::string stamp_name;
  DrawingToolKind stamp_kind{};

  // Pressure settings.
  int tip_size = kStartTipSize;  // percent
  int pressure_low = kStartPressureLow;    // percent
  int pressure_high = kStartPressureHigh;  // percent
  int limit_low = 0;   // 0-31: scale(31, percent, 100)
  int limit_high = 31;
  int slow = kStartSlow;  // 0-10

  // The cursor shape on the picture, to take it off as it was drawn.
  CursorLook cursor_drawn;
};

// ---- Kernels ----

// The pressure range in percent (low 0 .. high, high low .. 100), with the
// limits that follow from it.
void set_pressure_range(PenToolState& pen, int low_percent, int high_percent);
// A pressure held within the limits.
int limit_pressure(const PenToolState& pen, int pressure);

// The pressure pen's radius: w = (size x tip - 1) / 100, then
// w + (p x (size - w - 1)) >> 5, p the limited pressure.
int pressure_pen_width(int size, int tip_size, int pressure);
// The pressure brush's radius: a = ((size - 1) x tip) / 100, then
// ((p x (size - a - 1)) >> 5) + a.
int pressure_brush_radius(int size, int tip_size, int pressure);

// The taper of the pressure pen from the last point at the previous width
// to the pen at the new width: |new - previous| + 1 lines, each one width
// step further; step i of n ends at last + (pen - last) x i / n, so the last
// one ends on the pen with the new width.
struct TaperStep {
  int x1, y1, x2, y2;
  int radius;
  friend bool operator==(const TaperStep&, const TaperStep&) = default;
};
std::vector<TaperStep> taper_steps(int last_x, int last_y, int pen_x, int pen_y, int previous_width, int width);

// The constrained end of a line: on the horizontal through the start when
// the vertical distance is the smaller, else on the vertical (so a tie goes
// vertical).
struct LinePoint {
  int x, y;
  friend bool operator==(const LinePoint&, const LinePoint&) = default;
};
LinePoint constrain_end(int start_x, int start_y, int end_x, int end_y);

// The eraser's mask test on the destination pixel D: a masked D is refused
// under STENCIL and otherwise compared without its mask bit; PROTECT
// refuses D equal to the reference colour or within the tolerance of it,
// WRITE refuses D that differs from it beyond the tolerance; then only D
// equal to the erase sample or within the tolerance of it passes.
struct EraseTest {
  int mask_mode;
  std::uint32_t reference;
  int tolerance;
  std::uint32_t sample;
};
bool erase_passes(const EraseTest& test, std::uint32_t d);

// The state shared by the pens, lines and their tools.
PenToolState& pen_tool_state(Context& ctx);
DrawingTool& drawing_tool(Context& ctx);

// Makes `kind` the current drawing tool: its routine, sizes and cursor; the
// size is kept within the tool's range. A stampable tool also becomes the
// one stamped lines call. Any line sequence in progress ends.
void select_drawing_tool(Context& ctx, const DrawingToolKind& kind);
// The dash pattern the stamped lines' options give: the dash and gap
// lengths when dashed, else 1 and 0; the counter starts again.
void apply_dash_options(PenToolState& pen);

// ---- Stroke routines ----
//
// They paint through the pipeline as the pad action prepared it (the
// eraser sets its own test and operation first).

void pen_stroke(Context& ctx, const PenSample& s);
void antipen_stroke(Context& ctx, const PenSample& s);
void brush_stroke(Context& ctx, const PenSample& s);
void erase_stroke(Context& ctx, const PenSample& s);
void sizpen_stroke(Context& ctx, const PenSample& s);
void sizbsh_stroke(Context& ctx, const PenSample& s);
// The connected lines (`rline`, `arline`, `qline`, with the pen state's
// anti-alias and constrain flags): the press that starts a stroke fixes
// the start point or ends a segment there; the samples that follow with
// the tip still pressed move the rubber band.
void line_stroke(Context& ctx, const PenSample& s);
// Stamped lines: the same presses, each segment stamped with the stamp
// routine at every point of its Bresenham line, subject to the dash
// pattern. Every point drawn after a skipped one (and the first of each
// segment) is given to the stamp routine as the start of a stroke, so a
// dash is never joined to the one before it.
void stamped_line_stroke(Context& ctx, const PenSample& s);

// The rubber band of the line tools, drawn by exclusive-or in the rubber
// band colour with no mask test: follows the pen (the cursor-move callback
// while the pen hovers), or is removed. Each leaves the pipeline as it was.
// Nothing is shown while a script plays.
void move_rubber_band(Context& ctx, int x, int y);
void remove_rubber_band_line(Context& ctx);
// A press outside the picture ends the line sequence: the rubber band is
// removed and the next press starts afresh.
void end_line_sequence(Context& ctx);

// The picture cursor of the current drawing tool, the pen layer's cursor
// pair while no tool shows its own: at size 1 (and always for kCross) the
// pen layer's small cross or cross-hair, else the rim or the extent box of
// the tool's disc, by exclusive-or in middle grey with no pixel painted
// twice. The erase draws the shape it drew, whatever the size is by then.
void draw_tool_cursor(Context& ctx, int x, int y);
void erase_tool_cursor(Context& ctx, int x, int y);
// Takes the cursor off the picture and makes the pair above the picture
// cursor (select_drawing_tool does it).
void install_tool_cursor(Context& ctx);

}  // namespace pictra

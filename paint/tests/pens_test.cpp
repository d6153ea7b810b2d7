/*
 * Drives the pens, brushes, eraser, line tools and cursors straight through their stroke and
 * cursor functions, with no menu or tablet, and compares the pixels they leave with sets built
 * from the disc and line walkers. The first tests check bare arithmetic: widths, limits, tapers,
 * dashes, axes and the eraser's test. The rest work on a Machine, where the order matters: clear
 * the picture, set up the pipeline, choose a tool, then send a press followed by drags. The chosen
 * tool, its size, the stamp and the last point live in the machine's context, so one call's
 * outcome depends on the calls before it.
 */
#include "paint/pens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/cursor.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/tests/pens_fixture.hpp"

namespace pictra {
namespace {

using testing::Machine;
using testing::Point;
using testing::PointSet;

// Set on top of a colour to make a masked pixel: kRed | kMask is still red to the eraser's colour
// match, but not equal to kRed as a word.
constexpr std::uint32_t kMask = PixelLayout::mask_bit;
constexpr std::uint32_t kInk = 0x00FF2010;

// The fourth field is what tells the two apart: a press starts a stroke or ends a line segment,
// while a drag carries on from the sample before.
PenSample press(int x, int y, int pressure = 31) { return PenSample{x, y, pressure, true, false}; }
PenSample drag(int x, int y, int pressure = 31) { return PenSample{x, y, pressure, false, false}; }

// The two numbers are the smallest and largest size, and the last flag says whether the tool may
// become the stamp of the stamped lines. kStamped has 0 and 0 because it takes over the sizes of
// its stamp.
const DrawingToolKind kPen{"pen", &pen_stroke, 1, 8, PenCursor::kExtent, true};
const DrawingToolKind kBrush{"brush", &brush_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kErase{"erase", &erase_stroke, 1, 8, PenCursor::kCircle, true};
const DrawingToolKind kSizpen{"sizpen", &sizpen_stroke, 2, 16, PenCursor::kCircle, true};
const DrawingToolKind kLine{"rline", &line_stroke, 1, 8, PenCursor::kExtent, false};
const DrawingToolKind kStamped{"lintool", &stamped_line_stroke, 0, 0, PenCursor::kExtent, false};

// The size has to be in place before the selection, which brings it into the kind's range.
void use(Machine& m, const DrawingToolKind& kind, int size) {
  drawing_tool(m.ctx).size = size;
  select_drawing_tool(m.ctx, kind);
}

// The disc as a set of pixels. The half widths use the machine's own pixel aspect, so a test that
// changes aspx or aspy gets a matching expectation. Radius 0 is the single pixel (x, y).
PointSet disc_at(Machine& m, int x, int y, int r) {
  PointSet set;
  for_each_disc_row(disc_half_widths(r, m.px.aspx, m.px.aspy), [&](int dy, int w) {
    for (int xx = x - w; xx <= x + w; ++xx) set.insert({xx, y + dy});
  });
  // A tool of size n paints with radius n - 1, which is why the radii passed here are one less
  // than the sizes chosen.
  return set;
}

// A thick line as the union of the discs at each of its points, however the painter covers that
// area. The set absorbs the overlap between neighbouring discs.
PointSet line_at(Machine& m, int x1, int y1, int x2, int y2, int r) {
  PointSet set;
  for_each_line_point(x1, y1, x2, y2, [&](int x, int y) {
    const PointSet d = disc_at(m, x, y, r);
    set.insert(d.begin(), d.end());
  });
  return set;
}

// The tip sets a floor of (size x tip - 1) / 100, and pressure adds its share of what is left up
// to size - 1. For size 16, tip 50, pressure 31 the floor is 7 and (31 x 8) >> 5 = 7 more gives
// 14. The shift divides by 32 while pressure stops at 31, so full pressure falls short of 15
// unless the tip alone reaches it.
TEST(PressurePen, WidthFromSizeTipAndPressure) {
  struct Case {
    int size, tip, pressure, width;
  };
  const Case cases[] = {
      {16, 0, 31, 14},   // (16 x 0 - 1) / 100 = 0, then (31 x 15) >> 5
      {16, 0, 0, 0},
      {16, 0, 16, 7},
      {2, 0, 31, 0},     // the smallest pen never widens
      {16, 50, 0, 7},    // the tip alone: (800 - 1) / 100
      {16, 50, 31, 14},
      {16, 100, 0, 15},  // a full tip: pressure changes nothing
      {16, 100, 31, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pressure_pen_width(c.size, c.tip, c.pressure), c.width)
        << c.size << " " << c.tip << " " << c.pressure;
  }
}

// Same scheme as the pen with the floor taken from size - 1: for size 32, tip 50, pressure 31 it
// is 15, and (31 x 16) >> 5 = 15 more gives 30. Size 1 has nothing to share out and stays at
// radius 0.
TEST(PressureBrush, RadiusFromSizeTipAndPressure) {
  EXPECT_EQ(pressure_brush_radius(32, 0, 31), 30);  // (31 x 31) >> 5
  EXPECT_EQ(pressure_brush_radius(32, 0, 0), 0);
  EXPECT_EQ(pressure_brush_radius(32, 50, 0), 15);  // (31 x 50) / 100
  EXPECT_EQ(pressure_brush_radius(32, 50, 31), 30);
  EXPECT_EQ(pressure_brush_radius(1, 0, 31), 0);
}

// The range is given in percent and turned into limits on the 0 to 31 pressure scale, rounded to
// the nearest: 31 x 32 / 100 = 9.92 becomes 10, and 31 x 65 / 100 = 20.15 becomes 20.
TEST(PressureLimits, PressuresOutsideTheRangeCountAsItsEnds) {
  PenToolState pen;
  set_pressure_range(pen, 32, 65);  // limits scale(31, 32, 100) = 10 and scale(31, 65, 100) = 20
  EXPECT_EQ(pen.limit_low, 10);
  EXPECT_EQ(pen.limit_high, 20);
  EXPECT_EQ(limit_pressure(pen, 31), 20);
  EXPECT_EQ(limit_pressure(pen, 0), 10);
  EXPECT_EQ(limit_pressure(pen, 15), 15);

  set_pressure_range(pen, 0, 100);
  EXPECT_EQ(limit_pressure(pen, 0), 0);
  EXPECT_EQ(limit_pressure(pen, 31), 31);

  // The low end never passes the high one.
  set_pressure_range(pen, 80, 40);
  // The low end gives way: 80 comes down to 40. Both limits are then 31 x 40 / 100 = 12.4, rounded
  // to 12, so the lightest and the heaviest press count the same.
  EXPECT_EQ(pen.pressure_low, 40);
  EXPECT_EQ(pen.pressure_high, 40);
  EXPECT_EQ(limit_pressure(pen, 0), 12);
  EXPECT_EQ(limit_pressure(pen, 31), 12);
}

// A taper has one step for each width from the old to the new, both included: 0 to 3 takes four
// steps, 9 to 2 takes eight, and equal widths take one.
TEST(PressurePen, TheTaperStepsOneWidthAtATimeAndEndsOnThePen) {
  struct Case {
    std::string what;
    int lx, ly, px, py, from, to;
  };
  const Case cases[] = {
      {"widening over a distance that does not divide", 0, 0, 10, 0, 0, 3},
      {"narrowing, leftward and down", 50, 40, 37, 29, 9, 2},
      {"same width: one line", 5, 5, 9, 7, 4, 4},
      {"the pen has not moved", 8, 8, 8, 8, 1, 5},
      {"a short move with a big change", 0, 0, 2, 1, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TaperStep> steps = taper_steps(c.lx, c.ly, c.px, c.py, c.from, c.to);
    // An assertion that stops the test, because front() and back() below need at least one step.
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(std::abs(c.to - c.from) + 1));
    EXPECT_EQ(steps.front().x1, c.lx);
    EXPECT_EQ(steps.front().y1, c.ly);
    EXPECT_EQ(steps.front().radius, c.from);
    EXPECT_EQ(steps.back().x2, c.px);
    EXPECT_EQ(steps.back().y2, c.py);
    EXPECT_EQ(steps.back().radius, c.to);
    // Each step starts exactly where the last one ended, so a distance that does not divide evenly
    // leaves no gap in the stroke.
    for (std::size_t i = 1; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].x1, steps[i - 1].x2);
      EXPECT_EQ(steps[i].y1, steps[i - 1].y2);
      EXPECT_EQ(std::abs(steps[i].radius - steps[i - 1].radius), 1);
    }
  }
}

TEST(StampedLines, DashThreeGapTwo) {
  struct Case {
    int dash, gap;
    const char* pattern;
  };
  const Case cases[] = {
      {3, 2, "+++--+++--+++--"},
      {1, 0, "+++++++++++++++"},  // solid
      {1, 1, "+-+-+-+-+-+-+-+"},
      {4, 0, "+++++++++++++++"},
      {2, 5, "++-----++-----+"},
  };
  for (const Case& c : cases) {
    // A new counter for each case, since next() moves it along the pattern. With dash 2 and gap 5
    // the pattern repeats every 7 points, so the fifteenth point opens a dash again.
    DashCounter dash{c.dash, c.gap, 0};
    std::string drawn;
    for (int i = 0; i < 15; ++i) drawn += dash.next() ? '+' : '-';
    EXPECT_EQ(drawn, c.pattern) << c.dash << "/" << c.gap;
  }
}

// The longer of the two distances picks the axis, by absolute value: from (10, 10) to (-20, 4)
// they are 30 and 6, so the line is horizontal and only the end's y changes. Across must be
// strictly longer to win.
TEST(ConstrainedLines, TheEndMovesOntoTheNearerAxis) {
  struct Case {
    std::string what;
    int sx, sy, ex, ey;
    LinePoint end;
  };
  const Case cases[] = {
      {"mostly across: horizontal", 10, 10, 30, 15, {30, 10}},
      {"mostly up: vertical", 10, 10, 12, 30, {10, 30}},
      {"a tie goes vertical", 10, 10, 15, 15, {10, 15}},
      {"leftward and down", 10, 10, -20, 4, {-20, 10}},
      {"no move", 10, 10, 10, 10, {10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(constrain_end(c.sx, c.sy, c.ex, c.ey), c.end) << c.what;
  }
}

// Two conditions must both hold. The pixel has to match the sample within the tolerance, with its
// mask bit ignored, and the mask mode has to admit it: STENCIL refuses masked pixels, PROTECT
// refuses colours near the reference, and WRITE admits only those. The last case shows that being
// near the reference is not enough by itself.
TEST(EraseTest, MaskModesThenTheSample) {
  constexpr std::uint32_t kSample = 0x00808080;
  constexpr std::uint32_t kNearSample = 0x00818180;   // distance 2
  constexpr std::uint32_t kReference = 0x00102030;
  constexpr std::uint32_t kNearReference = 0x00112030;  // distance 1
  struct Case {
    std::string what;
    int mode;
    std::uint32_t reference;
    int tolerance;
    std::uint32_t d;
    bool passes;
  };
  const Case cases[] = {
      {"the sample", mode::kMaskNone, kReference, 0, kSample, true},
      {"near the sample, no tolerance", mode::kMaskNone, kReference, 0, kNearSample, false},
      {"near the sample, within the depth", mode::kMaskNone, kReference, 2, kNearSample, true},
      {"another colour", mode::kMaskNone, kReference, 10, 0x00FFFFFF, false},
      {"the sample, masked", mode::kMaskNone, kReference, 0, kSample | kMask, true},
      {"the sample, masked, under STENCIL", mode::kStencil, kMask, 0, kSample | kMask, false},
      {"the sample under STENCIL", mode::kStencil, kMask, 0, kSample, true},
      // The reference itself is never the sample here, so PROTECT and
      // WRITE show on a sample that is (or is not) near the reference.
      {"PROTECT, the sample far from the reference", mode::kProtect, kReference, 0, kSample, true},
      {"PROTECT, the sample is the reference", mode::kProtect, kSample, 0, kSample, false},
      {"PROTECT, the sample near the reference", mode::kProtect, kNearSample, 2, kSample, false},
      {"PROTECT, masked sample is the reference", mode::kProtect, kSample, 0, kSample | kMask, false},
      {"WRITE, the sample far from the reference", mode::kWrite, kReference, 0, kSample, false},
      {"WRITE, the sample is the reference", mode::kWrite, kSample, 0, kSample, true},
      {"WRITE, the sample near the reference", mode::kWrite, kNearSample, 2, kSample, true},
      {"WRITE, near the reference but not the sample", mode::kWrite, kReference, 1, kNearReference, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(erase_passes(EraseTest{c.mode, c.reference, c.tolerance, kSample}, c.d), c.passes) << c.what;
  }
}

// Size 3 means radius 2. The expected lines share the point (60, 45), so the test also fails if a
// drag starts from anywhere but the previous sample.
TEST(FreehandPen, AStrokeIsADiscThenLinesFromPointToPoint) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  use(m, kPen, 3);
  pen_stroke(m.ctx, press(40, 40));
  EXPECT_EQ(m.changed(), disc_at(m, 40, 40, 2));
  pen_stroke(m.ctx, drag(60, 45));
  pen_stroke(m.ctx, drag(70, 80));
  PointSet expected = line_at(m, 40, 40, 60, 45, 2);
  const PointSet second = line_at(m, 60, 45, 70, 80, 2);
  expected.insert(second.begin(), second.end());
  EXPECT_EQ(m.changed(), expected);

  // A new stroke does not join the last one.
  pen_stroke(m.ctx, press(200, 200));
  expected.merge(disc_at(m, 200, 200, 2));
  EXPECT_EQ(m.changed(), expected);
}

TEST(Brush, SizeOneIsOnePixelAndEveryDabADisc) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  use(m, kBrush, 1);
  brush_stroke(m.ctx, press(10, 10));
  brush_stroke(m.ctx, drag(30, 10));  // no line between the dabs
  EXPECT_EQ(m.changed(), (PointSet{{10, 10}, {30, 10}}));
  m.clear();
  // The largest brush, so its radius is 33.
  use(m, kBrush, 34);
  brush_stroke(m.ctx, press(100, 100));
  EXPECT_EQ(m.changed(), disc_at(m, 100, 100, 33));
}

TEST(DrawingTool, SelectionKeepsTheSizeInRangeAndRemembersTheStamp) {
  Machine m;
  use(m, kBrush, 30);
  EXPECT_EQ(drawing_tool(m.ctx).size, 30);
  EXPECT_EQ(pen_tool_state(m.ctx).stamp, &brush_stroke);
  // Selected directly instead of through use(), so the brush's 30 is still the current size and
  // has to come down to the pen's limit of 8.
  select_drawing_tool(m.ctx, kPen);
  EXPECT_EQ(drawing_tool(m.ctx).size, 8);
  EXPECT_EQ(drawing_tool(m.ctx).max_size, 8);
  // Line tools are not stamps; the stamped lines keep the stamp's sizes.
  select_drawing_tool(m.ctx, kLine);
  EXPECT_EQ(pen_tool_state(m.ctx).stamp, &pen_stroke);
  select_drawing_tool(m.ctx, kStamped);
  EXPECT_EQ(pen_tool_state(m.ctx).stamp, &pen_stroke);
  EXPECT_EQ(pen_tool_state(m.ctx).stamp_name, "pen");
  // The chosen tool and its stamp are separate: presses go to the stamped lines, while pen_stroke
  // stays remembered as what they paint with.
  EXPECT_EQ(drawing_tool(m.ctx).stroke, &stamped_line_stroke);
  EXPECT_EQ(drawing_tool(m.ctx).min_size, 1);
  EXPECT_EQ(drawing_tool(m.ctx).max_size, 8);
  EXPECT_EQ(drawing_tool(m.ctx).size, 8);
}

TEST(Eraser, ReplacesTheColourFirstTouchedWithTheBackground) {
  constexpr std::uint32_t kBackground = 0x00000000;
  constexpr std::uint32_t kRed = 0x00FF0000;
  constexpr std::uint32_t kNearRed = 0x00FC0000;  // distance 3
  constexpr std::uint32_t kBlue = 0x000000FF;
  struct Case {
    std::string what;
    int mask_mode;
    std::uint32_t reference;
    int depth;
    int start_x;           // where the stroke starts
    std::string expected;  // columns 0-7 of the row after the dab
  };
  // The row: background, red, near red, blue, masked red, red, red, red;
  // a dab wide enough to cover all of it.
  const Case cases[] = {
      {"started on the background: nothing", mode::kMaskNone, 0, 0, 100, "bRNBMRRR"},
      {"started on red", mode::kMaskNone, 0, 0, 101, "bbNBbbbb"},
      {"started on red, within the depth", mode::kMaskNone, 0, 3, 101, "bbbBbbbb"},
      {"started on blue", mode::kMaskNone, 0, 0, 103, "bRNbMRRR"},
      {"STENCIL keeps the masked red", mode::kStencil, kMask, 0, 101, "bbNBMbbb"},
      {"PROTECT keeps red, the test colour", mode::kProtect, kRed, 0, 101, "bRNBMRRR"},
      {"WRITE on red, the test colour", mode::kWrite, kRed, 0, 101, "bbNBbbbb"},
      {"WRITE with blue the test colour", mode::kWrite, kBlue, 0, 101, "bRNBMRRR"},
  };
  // Each case needs a machine of its own, because the eraser alters the row and the pipeline
  // settings differ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    // The masked red is there to show that the sample ignores the mask bit: without STENCIL it is
    // erased along with the plain red, and the background written over it clears the bit too.
    const std::uint32_t row[8] = {kBackground, kRed, kNearRed, kBlue, kRed | kMask, kRed, kRed, kRed};
    m.clear(0x00777777);
    for (int x = 0; x < 8; ++x) m.at(100 + x, 50) = row[x];
    m.px.background_colour = kBackground;
    m.pipe.set_pipeline(c.mask_mode, mode::kNormal);
    m.pipe.set_reference_colour(c.reference);
    m.pipe.set_tolerance(c.depth);
    m.pipe.set_write_colour(kInk);
    // With square pixels the size 8 dab has a half width of 7 in its middle row, so centred on x =
    // 104 it spans 97 to 111 and covers all eight columns.
    m.px.aspx = m.px.aspy = 1;
    use(m, kErase, 8);
    // The sample is taken at the start; the dab is centred over the row.
    erase_stroke(m.ctx, press(c.start_x, 50));
    erase_stroke(m.ctx, drag(104, 50));
    std::string got;
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t p = m.at(100 + x, 50);
      // A '?' stands for a value that is none of the row's colours, so a stray ink or blended
      // pixel shows up in the comparison.
      got += p == kBackground ? 'b'
             : p == kRed      ? 'R'
             : p == kNearRed  ? 'N'
             : p == kBlue     ? 'B'
             : p == (kRed | kMask) ? 'M'
                                   : '?';
    }
    EXPECT_EQ(got, c.expected);
    // Nothing else on the picture was of the erased colour.
    EXPECT_EQ(m.at(104, 56), 0x00777777u);
    // The eraser must leave the caller's mask mode and write colour as they were, or the next tool
    // would paint with the eraser's settings.
    EXPECT_EQ(m.pipe.requested_test(), c.mask_mode);
    EXPECT_EQ(m.pipe.params().write_colour, kInk);
  }
}

// With no tip, pressure 0 gives width 0 and pressure 31 gives 14, so the single drag runs through
// all fifteen widths of the taper.
TEST(PressurePen, AStrokeTapersToTheWidthOfTheLastPressure) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  use(m, kSizpen, 16);
  sizpen_stroke(m.ctx, press(100, 100, 0));
  EXPECT_EQ(m.changed(), disc_at(m, 100, 100, 0));
  sizpen_stroke(m.ctx, drag(160, 100, 31));
  EXPECT_EQ(pen_tool_state(m.ctx).previous_width, 14);
  PointSet expected = disc_at(m, 100, 100, 0);
  for (const TaperStep& s : taper_steps(100, 100, 160, 100, 0, 14)) expected.merge(line_at(m, s.x1, s.y1, s.x2, s.y2, s.radius));
  const PointSet painted = m.changed();
  EXPECT_EQ(painted, expected);
  for (const Point& p : disc_at(m, 160, 100, 14)) EXPECT_TRUE(painted.count(p)) << p.first << "," << p.second;

  // The pressure limits apply.
  set_pressure_range(pen_tool_state(m.ctx), 0, 50);  // limit 16
  // Pressure 31 now counts as 16, so the width is (16 x 15) >> 5 = 7, where without the limit it
  // would be 14.
  sizpen_stroke(m.ctx, press(300, 300, 31));
  EXPECT_EQ(pen_tool_state(m.ctx).previous_width, pressure_pen_width(16, 0, 16));
}

TEST(ConnectedLines, PressesJoinSegmentsAndTheRubberBandLeavesNoTrace) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  use(m, kLine, 2);
  PenToolState& pen = pen_tool_state(m.ctx);
  // Set explicitly, because a constrained segment would end at a different point from the press.
  pen.constrain = false;
  line_stroke(m.ctx, press(50, 50));
  EXPECT_TRUE(pen.line_started);
  move_rubber_band(m.ctx, 120, 90);  // the pen hovers
  // The picture is clear, so the band's end reads as exactly the band's colour.
  EXPECT_EQ(m.at(120, 90), kRubberBandColour);
  move_rubber_band(m.ctx, 130, 70);
  EXPECT_EQ(m.at(120, 90), 0u);
  // A drag must not end a segment: the expected set runs straight from (50, 50) to (140, 60) with
  // no corner at (131, 70).
  line_stroke(m.ctx, drag(131, 70));  // still pressed: the band follows
  line_stroke(m.ctx, press(140, 60));
  line_stroke(m.ctx, press(140, 100));
  // Takes the last band off the picture and forgets the starting point. Without this call the band
  // from (140, 100) could still be showing when the pixels are compared.
  end_line_sequence(m.ctx);
  PointSet expected = line_at(m, 50, 50, 140, 60, 1);
  expected.merge(line_at(m, 140, 60, 140, 100, 1));
  EXPECT_EQ(m.changed(), expected);
  // Drawing the band needs its own colour, so the operation and the ink must be back in place for
  // the next segment.
  EXPECT_EQ(m.pipe.requested_operation(), mode::kNormal);
  EXPECT_EQ(m.pipe.params().write_colour, kInk);

  // After the sequence ends the next press starts afresh.
  line_stroke(m.ctx, press(300, 300));
  // A lone press has no segment to draw, so the picture is still the same as before it.
  end_line_sequence(m.ctx);
  EXPECT_EQ(m.changed(), expected);
}

// Each segment is measured from the constrained end of the one before, not from where the pen was
// pressed. Starting from (30, 15) would leave the second line detached from the first one's end.
TEST(ConnectedLines, ConstrainedSegmentsRunAlongTheAxes) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  use(m, kLine, 1);
  pen_tool_state(m.ctx).constrain = true;
  line_stroke(m.ctx, press(10, 10));
  line_stroke(m.ctx, press(30, 15));  // ends at (30, 10)
  line_stroke(m.ctx, press(33, 40));  // from there: vertical to (30, 40)
  end_line_sequence(m.ctx);
  PointSet expected = line_at(m, 10, 10, 30, 10, 0);
  expected.merge(line_at(m, 30, 10, 30, 40, 0));
  EXPECT_EQ(m.changed(), expected);
}

TEST(StampedLines, EveryPointOfTheSegmentGoesToTheStampWithTheDashes) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  // The brush has to be chosen first: selecting it makes it the stamp that kStamped then paints
  // with.
  use(m, kBrush, 1);
  select_drawing_tool(m.ctx, kStamped);
  pen_tool_state(m.ctx).dash = DashCounter{3, 2, 0};
  stamped_line_stroke(m.ctx, press(10, 20));
  stamped_line_stroke(m.ctx, press(24, 20));
  end_line_sequence(m.ctx);
  std::string row;
  for (int x = 8; x <= 26; ++x) row += m.at(x, 20) == kInk ? '#' : '.';
  // The string starts at x = 8, two columns before the segment. Its 15 points from 10 to 24 hold
  // three rounds of 3 on and 2 off, so the last dash ends at 22 and the closing dots are the final
  // gap and the two columns after it.
  EXPECT_EQ(row, "..###..###..###....");

  // A pen as the stamp: each dash is a stroke of its own, never joined to
  // the one before across the gap.
  m.clear();
  use(m, kPen, 1);
  select_drawing_tool(m.ctx, kStamped);
  pen_tool_state(m.ctx).dash = DashCounter{2, 3, 0};
  stamped_line_stroke(m.ctx, press(10, 30));
  stamped_line_stroke(m.ctx, press(21, 30));
  end_line_sequence(m.ctx);
  row.clear();
  for (int x = 10; x <= 21; ++x) row += m.at(x, 30) == kInk ? '#' : '.';
  // Twelve points with 2 on and 3 off put dashes at 10, 15 and 20. A pen that joined them would
  // fill columns 12 to 14 and 17 to 19.
  EXPECT_EQ(row, "##...##...##");
}

// A fresh machine has no stamp, and the line tool does not supply one of its own, so even a
// complete segment leaves the picture empty.
TEST(StampedLines, WithoutAStampThePressesDrawNothing) {
  Machine m;
  m.clear();
  m.paint_normal(kInk);
  select_drawing_tool(m.ctx, kStamped);
  stamped_line_stroke(m.ctx, press(10, 20));
  stamped_line_stroke(m.ctx, press(40, 20));
  end_line_sequence(m.ctx);
  EXPECT_TRUE(m.changed().empty());
}

TEST(PenCursor, DrawnTwiceItIsGoneAndNoPixelIsPaintedTwice) {
  struct Case {
    std::string what;
    DrawingToolKind kind;
    int size;
    bool full_cross;
  };
  const Case cases[] = {
      {"size 1: the small cross", kBrush, 1, false},
      {"the full cross", kPen, 1, true},
      {"a small brush: the rim", kBrush, 4, false},
      {"a brush with the plus", kBrush, 12, false},
      {"the pen's extent", kPen, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.clear();
    use(m, c.kind, c.size);
    m.ctx.get<PictureCursor>().cross_hair = c.full_cross;
    // Every pixel of one cursor is the grey: none had it exclusive-ored twice.
    draw_tool_cursor(m.ctx, 200, 200);
    const PointSet shown = m.changed();
    EXPECT_FALSE(shown.empty());
    for (const Point& p : shown) EXPECT_EQ(m.at(p.first, p.second), kCursorColour);
    // The size changes while it is shown: the erase takes off what was drawn.
    drawing_tool(m.ctx).size = c.size + 3;
    // The erase has to use the remembered shape: a rim worked out from the new size would miss the
    // old one and leave both on the picture.
    erase_tool_cursor(m.ctx, 200, 200);
    EXPECT_TRUE(m.changed().empty());
  }
}

TEST(PenCursor, ChoosingADrawingToolMakesItsCursorThePictureCursor) {
  Machine m;
  m.clear();
  use(m, kBrush, 12);
  // Goes through the picture cursor, unlike draw_tool_cursor, so it shows that choosing the tool
  // also installed its cursor there.
  draw_pen_cursor(m.ctx, 100, 100);  // the pen layer draws the top pair
  EXPECT_NE(m.at(100, 100), 0u);     // the brush's plus
  use(m, kPen, 1);                   // takes the old cursor off first
  EXPECT_TRUE(m.changed().empty());
  draw_pen_cursor(m.ctx, 100, 100);
  // The arm across runs from x = 96 to 104, 9 pixels. The arm down runs from y = 95 to 105, 11
  // pixels, less the centre already counted.
  EXPECT_EQ(m.changed().size(), 9u + 10u);  // the small cross
}

TEST(PenCursor, ShapesFollowTheToolAndSize) {
  Machine m;
  m.clear();
  use(m, kBrush, 1);
  draw_tool_cursor(m.ctx, 100, 100);
  // The small cross: x +- aspect(5) = 4, y +- 5.
  EXPECT_EQ(m.changed().size(), 9u + 10u);
  EXPECT_NE(m.at(104, 100), 0u);
  EXPECT_NE(m.at(100, 105), 0u);
  // A brush: the rim of its disc, with the plus from size 5 up.
  m.clear();
  use(m, kBrush, 4);
  draw_tool_cursor(m.ctx, 100, 100);
  EXPECT_NE(m.at(103, 100), 0u);
  EXPECT_NE(m.at(100, 103), 0u);
  EXPECT_EQ(m.at(100, 100), 0u);
  m.clear();
  // From size 5 up the plus appears, one pixel long on each side: (101, 100) is drawn and (102,
  // 100) is not.
  use(m, kBrush, 5);
  draw_tool_cursor(m.ctx, 100, 100);
  EXPECT_NE(m.at(100, 100), 0u);
  EXPECT_NE(m.at(101, 100), 0u);
  EXPECT_EQ(m.at(102, 100), 0u);
  // The pen: the box its disc fills.
  m.clear();
  use(m, kPen, 6);
  draw_tool_cursor(m.ctx, 100, 100);
  // Size 6 is radius 5, and the first entry is the half width of the disc's middle row, its
  // widest, so w sets the sides of the box.
  const int w = disc_half_widths(5, 17, 20).front();
  EXPECT_NE(m.at(100 - w, 95), 0u);
  EXPECT_NE(m.at(100 + w, 105), 0u);
  // The top and bottom edges have 2w + 1 pixels each. The sides add only the 9 rows from 96 to
  // 104, so the corners count once.
  EXPECT_EQ(m.changed().size(), static_cast<std::size_t>(2 * (2 * w + 1) + 2 * 9));
}

}  // namespace
}  // namespace pictra

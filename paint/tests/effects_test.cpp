// The effect brushes and the anti-aliased test tools: their kernels as
// tables, and their dabs on a run's screen.
#include "paint/effects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "platform/dos.hpp"
#include "input/tests/input_fixture.hpp"
#include "paint/colour_tools.hpp"
#include "paint/lines_aa.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "paint/pipeline_hsv.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kMask = 0x80000000;

// ---- Kernels ----

TEST(EffectKernels, DragStepMovesOnePixelAlongTheAxesThatLeadByMoreThanHalf) {
  struct Case {
    Point drag, pen, moved;
  };
  const Case cases[] = {
      {{10, 10}, {10, 10}, {10, 10}},  // on the pen: stays
      {{10, 10}, {20, 10}, {11, 10}},  // along x only
      {{10, 10}, {0, 10}, {9, 10}},
      {{10, 10}, {10, 3}, {10, 9}},    // along y only
      {{10, 10}, {20, 20}, {11, 11}},  // diagonal: both
      {{10, 10}, {14, 17}, {11, 11}},  // 4 > 7 / 2 and 7 > 4 / 2: both
      {{10, 10}, {13, 17}, {10, 11}},  // 3 is not above 7 / 2: y only
      {{10, 10}, {12, 11}, {11, 10}},  // 1 is not above 2 / 2: x only
      {{10, 10}, {11, 10}, {11, 10}},
      {{-5, 3}, {-9, 2}, {-6, 3}},
  };
  for (const Case& c : cases) {
    const Point got = drag_step(c.drag, c.pen);
    EXPECT_EQ(got, c.moved) << c.drag.x << "," << c.drag.y << " -> " << c.pen.x << "," << c.pen.y << ": " << got.x
                            << "," << got.y;
  }
}

TEST(EffectKernels, HintMovesEachComponentOneUnitUnlessWithinTheDepth) {
  struct Case {
    std::uint32_t p, c;
    int depth;
    std::uint32_t hinted;
  };
  const Case cases[] = {
      {0x00102030, 0x00FF0000, 0, 0x00111F2F},  // each component one toward C
      {0x00102030, 0x00102030, 0, 0x00102030},  // equal: stays
      {0x00102031, 0x00102030, 0, 0x00102030},  // only the differing component
      {0x00000000, 0x00FFFFFF, 255, 0x00000000},  // depth 255 changes nothing
      {0x00FF00FF, 0x0000FF00, 255, 0x00FF00FF},
      {0x00405060, 0x00445060, 4, 0x00405060},  // largest distance 4 does not exceed 4
      {0x00405060, 0x00455060, 4, 0x00415060},
      {kMask | 0x00405060, 0x00455060, 4, 0x00415060},  // a moved pixel is made afresh
      {kMask | 0x00405060, 0x00405060, 0, kMask | 0x00405060},  // one that stays keeps its bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hint_pixel(c.p, c.c, c.depth), c.hinted) << std::hex << c.p << " toward " << c.c << " depth "
                                                       << std::dec << c.depth;
  }
}

TEST(EffectKernels, TheGuidedHintTakesTheGuideOutFirst) {
  PipelineParams p;
  p.write_colour = 0x00000000;
  p.guide_colour = 0x40FFFFFF;
  p.tolerance = 0;
  // A black pixel under a white guide line: cleaned it is black, so it
  // stays black (without the guide bit); the plain form would darken white.
  EXPECT_EQ(hint_operation_guided(p, 0x40FFFFFF), 0x00000000u);
  EXPECT_EQ(hint_operation(p, 0x40FFFFFF), 0x00FEFEFEu);
}

TEST(EffectKernels, TintTurnsTheHueTowardTheColoursKeepingSaturationAndValue) {
  // Neither a grey pixel nor a grey colour has a hue to turn by.
  EXPECT_EQ(tint_pixel(0x00808080, 0x00FF0000, 8), 0x00808080u);
  EXPECT_EQ(tint_pixel(0x0000FF00, 0x00FFFFFF, 8), 0x0000FF00u);
  EXPECT_EQ(tint_pixel(kMask | 0x00FF0000, 0x00800000, 8), kMask | 0x00FF0000) << "already of that hue";
  // Full green (hue 120) toward red (hue 0) by 8 degrees a dab.
  const Hsv once = rgb_to_hsv(tint_pixel(0x0000FF00, 0x00FF0000, 8));
  EXPECT_EQ(once.h, 112);
  EXPECT_EQ(once.s, 255);
  EXPECT_EQ(once.v, 255);
  std::uint32_t p = 0x0000FF00;
  for (int i = 0; i < 15; ++i) p = tint_pixel(p, 0x00FF0000, 8);
  EXPECT_EQ(p, 0x00FF0000u) << "reached, bright as it was";
  EXPECT_EQ(tint_pixel(p, 0x00FF0000, 8), p) << "and stays";
  // The short way round: hue 350 toward 10 goes up through 0.
  EXPECT_EQ(rgb_to_hsv(tint_pixel(hsv_to_rgb(350, 255, 255), hsv_to_rgb(10, 255, 255), 4)).h, 354);
}

TEST(EffectKernels, StippleScatterDoublesWithEachSize) {
  for (int size = 1; size <= 8; ++size) {
    SCOPED_TRACE(size);
    std::set<int> seen;
    for (int sum = 0; sum <= 1020; ++sum) seen.insert(stipple_offset(sum, size));
    const int half = 1 << (size - 1);
    EXPECT_EQ(*seen.begin(), -half);
    EXPECT_EQ(*seen.rbegin(), half - 1);
    EXPECT_EQ(static_cast<int>(seen.size()), 2 * half) << "every offset between is reached";
    EXPECT_EQ(stipple_count(size), size * size * size);
  }
  EXPECT_EQ(stipple_offset(510, 1), 0);
  EXPECT_EQ(stipple_offset(509, 1), -1);
}

TEST(EffectKernels, DensityStippleLevelsFallFromTheCentreAndRadiusZeroIsTheCentre) {
  struct Case {
    int density, d2, r, level;
  };
  const Case cases[] = {
      {255, 0, 0, 255},  // size 1: radius 0 is the centre at full density
      {255, 5, 0, 255},
      {255, 0, 10, 255},
      {255, 25, 10, 191},  // 32 - 8 = 24: 255 x 24 >> 5
      {255, 100, 10, 0},   // the rim
      {255, 130, 10, 0},   // beyond the rim: never below 0
      {128, 50, 10, 64},
      {0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stipple_level(c.density, c.d2, c.r), c.level) << c.density << " " << c.d2 << " " << c.r;
  }
  EXPECT_EQ(stipple_density(100), 255);
  EXPECT_EQ(stipple_density(50), 128);
  EXPECT_TRUE(stipple_paints(255, 255));
  EXPECT_TRUE(stipple_paints(1, 0));
  EXPECT_FALSE(stipple_paints(0, 0)) << "density 0 paints nothing";
  EXPECT_FALSE(stipple_paints(100, 101));
  EXPECT_EQ(disc_distance2(17, 0, 17, 20), 400);
  EXPECT_EQ(disc_distance2(3, 4, 1, 1), 25);
}

// ---- The tools on a screen ----

class EffectTool : public testing::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    register_tools(*ctx, kSmoothTools);
    register_tools(*ctx, kAtestTools);
  }
  std::uint32_t& at(int x, int y) { return h.platform().board->memory()[y * kScreenWidth + x]; }
  std::vector<std::uint32_t> frame() {
    const std::uint32_t* m = h.platform().board->memory();
    return {m, m + kScreenWidth * ctx->get<Pixels>().screen.height};
  }
  void fill(std::uint32_t colour) {
    for (int y = 0; y < ctx->get<Pixels>().screen.height; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) at(x, y) = colour;
    }
  }
  ToolFn tool(const char* name) {
    for (const ToolEntry* table : {kSmoothTools, kAtestTools}) {
      for (const ToolEntry* e = table; e->handler != nullptr; ++e) {
        if (std::string(e->name) == name) return e->handler;
      }
    }
    ADD_FAILURE() << name;
    return nullptr;
  }
  // Chooses a tool at a size, with the current colour.
  void choose(const char* name, int size, std::uint32_t colour) {
    ctx->get<StatusLine>().links().store_size(size);
    show_colour(*ctx, colour);
    tool(name)(*ctx);
  }
  // One pen sample through the pad action's preparation.
  void sample(int x, int y, bool starts) {
    painting_preparation(*ctx, current_mode_settings(*ctx));
    drawing_tool(*ctx).stroke(*ctx, PenSample{x, y, 31, starts, false});
  }
  int play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    int guard = 0;
    return aborted([&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 100) playback_step(*ctx);
    }) ? 1 : 0;
  }
  std::set<std::pair<int, int>> differing(const std::vector<std::uint32_t>& before) {
    std::set<std::pair<int, int>> points;
    const std::vector<std::uint32_t> now = frame();
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] != before[i]) points.insert({static_cast<int>(i % kScreenWidth), static_cast<int>(i / kScreenWidth)});
    }
    return points;
  }
};

TEST_F(EffectTool, StippleAtSizeOnePutsOnePixelPerDabWithinMinusOneAndZero) {
  fill(0x00000000);
  choose("stpset", 1, 0x00FFFFFF);
  std::set<std::pair<int, int>> all;
  for (int i = 0; i < 40; ++i) {
    const std::vector<std::uint32_t> before = frame();
    sample(200, 200, true);
    const auto changed = differing(before);
    ASSERT_LE(changed.size(), 1u) << "one pixel a dab";
    for (const auto& p : changed) all.insert(p);
  }
  for (const auto& [x, y] : all) {
    EXPECT_TRUE(x == 199 || x == 200) << x;
    EXPECT_TRUE(y == 199 || y == 200) << y;
  }
  EXPECT_GE(all.size(), 2u) << "the dabs scatter";
  // Each pixel stepped toward white by the step (1 at start): operation 10.
  for (const auto& [x, y] : all) EXPECT_NE(at(x, y), 0u);
  EXPECT_EQ(at(200, 200) & 0x00FFFFFF, at(200, 200));
}

TEST_F(EffectTool, HintAtDepth255ChangesNothingAndAtDepthZeroStepsOneUnit) {
  fill(0x00102030);
  choose("hntset", 5, 0x00FF0000);
  show_depth(*ctx, 255);
  const std::vector<std::uint32_t> before = frame();
  sample(100, 100, true);
  EXPECT_TRUE(frame() == before);
  show_depth(*ctx, 0);
  sample(100, 100, true);
  EXPECT_EQ(at(100, 100), 0x00111F2Fu);
  EXPECT_EQ(at(103, 100), 0x00111F2Fu) << "the disc of radius 4";
  EXPECT_EQ(at(100, 105), 0x00102030u);
}

TEST_F(EffectTool, DensityStippleAtSizeOneAndFullDensityPaintsTheCentre) {
  fill(0x00000000);
  ctx->get<StatusLine>().links().store_size(1);
  show_colour(*ctx, 0x00FFFFFF);
  ASSERT_EQ(play("\nstpset2 1 -1 \n*nr 100 "), 0) << box();
  EXPECT_EQ(drawing_tool(*ctx).name, "stpset2");
  for (int i = 0; i < 20; ++i) {
    at(300, 300) = 0;
    sample(300, 300, true);
    EXPECT_EQ(at(300, 300), 0x00FFFFFFu) << i;
  }
  // Density 0 paints nothing, whatever the random bytes.
  ctx->get<StatusLine>().links().store_size(6);
  ASSERT_EQ(play("\nstpset2 6 -1 \n*nr 0 "), 0) << box();
  fill(0x00000000);
  for (int i = 0; i < 50; ++i) sample(300, 300, true);
  EXPECT_EQ(at(300, 300), 0u);
  EXPECT_TRUE(differing(std::vector<std::uint32_t>(frame().size(), 0)).empty());
}

TEST_F(EffectTool, SmearCarriesThePictureTowardThePenAndStencilKeepsMaskedPixels) {
  fill(0x00000000);
  for (int y = 190; y <= 210; ++y) {
    for (int x = 190; x <= 210; ++x) at(x, y) = 0x00FFFFFF;
  }
  at(240, 200) = kMask | 0x00000000;
  show_mask_mode(*ctx, mode::kStencil);
  choose("smrset", 6, 0x00000000);
  sample(205, 200, true);
  for (int x = 206; x <= 250; ++x) sample(x, 200, false);
  // The white reached past the square's edge, fading as it steps toward
  // the black it is laid on.
  EXPECT_NE(at(213, 200) & 0x00FFFFFF, 0u);
  EXPECT_GT(at(213, 200) & 0xFF, at(225, 200) & 0xFF);
  EXPECT_EQ(at(240, 200), kMask) << "STENCIL keeps a masked pixel";
}

TEST_F(EffectTool, DragLaysThePickedUpDiscOnePixelFurtherEachDab) {
  fill(0x00000000);
  at(100, 100) = 0x00FFFFFF;
  choose("strset", 1, 0x00000000);  // radius 0: the drag buffer holds one pixel
  sample(100, 100, true);
  for (int i = 1; i <= 5; ++i) sample(100 + 10 * i, 100, false);
  // Five dabs: the drag point went to (101, 100) .. (105, 100), each
  // stepped once toward white (step 1) by operation 10.
  for (int x = 101; x <= 105; ++x) EXPECT_EQ(at(x, 100), 0x00010101u) << x;
  EXPECT_EQ(at(106, 100), 0u);
  EXPECT_EQ(at(100, 100), 0x00FFFFFFu);
}

TEST_F(EffectTool, WetBrushLaysTheDabBeforeAndStepsTowardTheColourWhereThePenMoved) {
  fill(0x00000000);
  at(100, 100) = 0x00FFFFFF;
  choose("watset", 1, 0x000000FF);
  sample(100, 100, true);
  EXPECT_EQ(at(100, 100), 0x00FFFFFFu) << "the first dab does nothing";
  sample(101, 100, false);
  // The white carried to (101, 100) by operation 12 (white stepped once
  // toward the black there), then stepped toward blue by operation 10:
  // red and green lead, so they fall by the step.
  EXPECT_EQ(at(101, 100), 0x00FDFDFEu);
  const std::vector<std::uint32_t> before = frame();
  sample(101, 100, false);  // not moved: the carry alone, onto itself
  EXPECT_EQ(at(101, 100), 0x00FDFDFEu);
  EXPECT_TRUE(differing(before).empty());
}

TEST_F(EffectTool, EffectAirbrushSpraysWithTheStrengthAsItsPeak) {
  fill(0x00000000);
  ASSERT_EQ(play("\nnaird -1 -1 \n*nr 255 "), 0) << box();
  choose("nairb", 8, 0x00FFFFFF);
  sample(200, 200, true);
  EXPECT_EQ(at(200, 200), 0x00FEFEFEu) << "255/256 of the way at the centre";
  EXPECT_EQ(at(200, 215), 0u) << "outside the disc";
  ASSERT_EQ(play("\nnaird -1 -1 \n*nr 10 "), 0) << box();
  fill(0x00000000);
  sample(200, 200, true);
  EXPECT_EQ(at(200, 200), 0x00090909u) << "(255 x 10) >> 8";
}

TEST_F(EffectTool, SoftBrushAndSoftDiscBlendTheirRimsAsTheAntiAliasedPen) {
  fill(0x00000000);
  choose("aabrsh", 6, 0x00FFFFFF);
  sample(100, 100, true);
  sample(100, 100, false);  // the same dab again in the stroke: no darker rim
  const Pixels& px = ctx->get<Pixels>();
  for (int dy = -7; dy <= 7; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      const int c = aa_coverage(100, 100, 100, 100, 5, px.aspx, px.aspy, 100 + dx, 100 + dy);
      const int v = static_cast<int>(at(100 + dx, 100 + dy) & 0xFF);
      const int expected = c >= kFullCoverage ? 255 : c * 255 / 256;
      EXPECT_NEAR(v, expected, c > 0 && c < kFullCoverage ? 2 : 0) << dx << "," << dy;
    }
  }
  // aatest: the circle entry's centre, a point on the rim, and a press away.
  const std::vector<std::uint32_t> brushed = frame();
  ASSERT_EQ(play("\naatest -1 -1 "
                 "\n*phit -1 0 0 0 300 200 31 \n*phit -1 0 0 0 310 200 31 \n*phit -1 0 0 0 450 50 31 "),
            0)
      << box();
  int soft = 0;
  for (int dx = -16; dx <= 16; ++dx) {
    const int v = static_cast<int>(at(300 + dx, 200) & 0xFF);
    soft += v > 0 && v < 255;
  }
  EXPECT_EQ(at(300, 200), 0x00FFFFFFu);
  EXPECT_GT(soft, 0) << "a soft rim";
}

// Every brush of the group over white strokes, recorded and played back
// in a fresh run to the same frame memory.
TEST(EffectRun, RecordedDabsOfEveryBrushPlayBackToTheSameFrame) {
  testing::Harness h;
  h.write_sys_file("menu.tab",
                   "E _pens\nE _smoth\nE _atest\nperm 1\ntool Pen pen 3\ngroup G\nset S\n"
                   "tool Drag strset 6\ntool Smear smrset 6\ntool Wet watset 6\ntool Hint hntset 8\n"
                   "tool Tint tntset 8\ntool Stipple stpset 5\ntool DStipple stpset2 10\ntool AirLevel naird\n"
                   "tool EffAir nairb 10\ntool Soft aabrsh 6\n");
  std::string replay = "press-label Pen\n";
  for (int y = 60; y <= 340; y += 8) {
    replay += "pic 40 " + std::to_string(y) + " 1\n";
    for (int x = 40; x <= 470; x += 10) replay += "pic " + std::to_string(x) + " " + std::to_string(y) + " 3\n";
    replay += "pic 470 " + std::to_string(y) + " 1\nidle 1\n";
  }
  int row = 50;
  for (const char* label : {"Drag", "Smear", "Wet", "Hint", "Tint", "Stipple", "DStipple", "AirLevel", "Soft"}) {
    replay += std::string("press-label ") + label + "\n";
    if (std::string(label) == "DStipple") replay += "press-cell 60 12\n";  // the density, off the middle
    if (std::string(label) == "AirLevel") replay += "press-cell 70 12\npress-label EffAir\n";
    row += 30;
    const std::string y = std::to_string(row);
    replay += "pic 60 " + y + " 1\n";
    for (int x = 60; x <= 300; x += 4) replay += "pic " + std::to_string(x) + " " + std::to_string(row + x % 7) + " 3\n";
    replay += "pic 300 " + y + " 1\nidle 1\n";
  }
  h.before_start = [](Context& ctx) {
    start_recording(ctx, ctx.platform.dos.open("REC.ANM", platform::OpenMode::kCreateRW));
  };
  const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console << recorded.screen;
  const std::string script = h.read_data_file("REC.ANM");
  for (const char* head : {"\nstrset ", "\nsmrset ", "\nwatset ", "\nhntset ", "\ntntset ", "\nstpset ", "\nstpset2 ",
                           "\nnaird ", "\nnairb ", "\naabrsh "}) {
    EXPECT_NE(script.find(head), std::string::npos) << head;
  }
  // Something between black and white: the brushes worked on the strokes.
  int blended = 0;
  for (const std::uint32_t p : recorded.frame) blended += (p & 0xFF) != 0 && (p & 0xFF) != 0xFF;
  EXPECT_GT(blended, 500);

  h.before_start = {};
  const testing::RunResult played = h.run({"--headless", "--replay", h.write_replay("idle 100\n"), "REC.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

TEST(EffectRun, TheQuickWaysOutEndTheProgramWithTheirStatus) {
  const std::pair<const char*, int> cases[] = {{"crystl", 3}, {"app4", 4}, {"app5", 5}, {"app6", 6}, {"app7", 7}};
  for (const auto& [name, code] : cases) {
    testing::Harness h;
    h.write_data_file("QUIT.ANM", std::string("\n") + name + " -1 -1 \n");
    const testing::RunResult r = h.run({"--headless", "QUIT.ANM"});
    EXPECT_EQ(r.exit_code, code) << name << r.console;
  }
  // From the menu, while recording: the script keeps the tool's line.
  testing::Harness h;
  h.before_start = [](Context& ctx) {
    start_recording(ctx, ctx.platform.dos.open("REC.ANM", platform::OpenMode::kCreateRW));
  };
  const testing::RunResult r = h.run({"--headless", "--replay",
                                      h.write_replay("press-label SETUP\npress-cell 62 17\npress-label System\n"
                                                     "press-label Quit5\nidle 5\n")});
  EXPECT_EQ(r.exit_code, 5) << r.console << r.screen;
  EXPECT_NE(h.read_data_file("REC.ANM").find("\napp5 -1 -1 "), std::string::npos);
}

}  // namespace
}  // namespace pictra

// The undo journal over real tools' changes (each taken back and done
// again, bit for bit), its bounds and the mask's display tint.
#include "core/undo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/base_tools.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "paint/mask.hpp"
#include "platform/hardware.hpp"
#include "shapes/tests/shapes_fixture.hpp"
#include "tests/fixtures/pictures.hpp"

namespace pictra {
namespace {

std::string phit(int x, int y) { return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 "; }

// Paints rows 0-99 and stops as an Esc would, halfway.
void half_then_escape(Context& ctx) {
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 512; ++x) ctx.platform.board->row(y)[x] = 0x00123456;
  }
  escape(ctx);
}

class Journal : public testing::ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    for (const ToolEntry* table : {kShapesTools, kFillsTools, kDiskTools, kMasksTools, kStatusTools}) {
      register_tools(*ctx, table);
    }
    fill_random(7);
  }
  UndoJournal& journal() { return ctx->get<UndoJournal>(); }
  // One turn of the main loop around `action`, with the loop's recovery
  // point outside it, so that an escape unwinds through the turn.
  void turn(const std::function<void()>& action) {
    RecoveryPoint point(*ctx);
    try {
      UndoTurn t(*ctx);
      action();
    } catch (const EscapeUnwind& e) {
      if (!point.catches(e)) throw;
      ++escapes;
    }
  }
  // A turn that writes `colour` over rows y0 .. y0 + rows - 1.
  void paint_rows(int y0, int rows, std::uint32_t colour) {
    turn([&] {
      for (int y = y0; y < y0 + rows; ++y) {
        for (int x = 0; x < 512; ++x) ctx->platform.board->row(y)[x] = colour;
      }
    });
  }
};

TEST_F(Journal, EveryKindOfActionIsTakenBackAndDoneAgainBitForBit) {
  std::vector<std::uint32_t> load(512 * 400);
  for (std::size_t i = 0; i < load.size(); ++i) load[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
  h.write_data_file("PIC.TGA", testing::tga_bytes(load, 512, 400));
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  const Case cases[] = {
      {"box", [&] { play("box -1 -1 " + phit(10, 10) + phit(20, 20) + phit(300, 300)); }},
      {"fill", [&] { play("finset -1 -1 *ftg 0 " + phit(255, 5)); }},
      {"load", [&] { play("load -1 -1 *f PIC.TGA "); }},
      {"mask bits", [&] { play("mskrev -1 -1 "); }},
      {"escape halfway", [&] { half_then_escape(*ctx); }},
  };
  // The fill needs an area of one colour under its seed.
  for (int y = 0; y < 10; ++y) {
    for (int x = 200; x < 300; ++x) ctx->platform.board->row(y)[x] = 0x00000080;
  }
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> before = picture();
    const std::size_t entries = journal().done().size();
    turn(c.action);
    const std::vector<std::uint32_t> after = picture();
    ASSERT_NE(after, before) << c.name << " changed nothing";
    ASSERT_EQ(journal().done().size(), entries + 1) << c.name;
    ASSERT_TRUE(journal().undo(*ctx)) << c.name;
    EXPECT_TRUE(picture() == before) << c.name << ": the undo";
    ASSERT_TRUE(journal().redo(*ctx)) << c.name;
    EXPECT_TRUE(picture() == after) << c.name << ": the redo";
  }
  EXPECT_EQ(escapes, 1);
}

TEST_F(Journal, ATurnThatChangesNothingLeavesNoEntryAndANewActionDropsTheRedo) {
  turn([] {});
  EXPECT_TRUE(journal().done().empty());
  paint_rows(0, 1, 1);
  paint_rows(1, 1, 2);
  ASSERT_TRUE(journal().undo(*ctx));
  EXPECT_EQ(journal().undone().size(), 1u);
  paint_rows(2, 1, 3);
  EXPECT_TRUE(journal().undone().empty());
  EXPECT_FALSE(journal().redo(*ctx));
  EXPECT_EQ(journal().done().size(), 2u);
  // An action that also changes a setting is undone in the picture only.
  turn([&] {
    ctx->get<Settings>().bcol = 0x00102030;
    ctx->platform.board->row(3)[0] = 4;
  });
  EXPECT_TRUE(journal().done().back().picture_only);
  paint_rows(4, 1, 5);
  EXPECT_FALSE(journal().done().back().picture_only);
  // While a script plays, nothing is undone.
  set_script_mode(*ctx, kPlayback);
  EXPECT_FALSE(journal().undo(*ctx));
  set_script_mode(*ctx, kInteractive);
  EXPECT_TRUE(journal().undo(*ctx));
}

TEST_F(Journal, SeventyActionsKeepTheLastSixtyFour) {
  std::vector<std::uint32_t> after_six;
  for (int i = 1; i <= 70; ++i) {
    paint_rows(i * 5 % 400, 3, static_cast<std::uint32_t>(i));
    if (i == 6) after_six = picture();
  }
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(journal().undo(*ctx)) << i;
  EXPECT_TRUE(picture() == after_six);
  EXPECT_FALSE(journal().undo(*ctx)) << "the 65th undo has nothing to undo";
}

TEST_F(Journal, NeverHoldsMoreThanTheSetMegabytes) {
  ctx->get<Settings>().undomb = 1;
  // A band of 64 rows changes 8 tiles: 256 KB before and after.
  for (int i = 0; i < 12; ++i) {
    paint_rows(i % 6 * 64, 64, static_cast<std::uint32_t>(i + 1));
    EXPECT_LE(journal().bytes(), std::size_t{1} << 20) << i;
  }
  EXPECT_EQ(journal().done().size(), 4u);
  // An action bigger than the whole allowance is not kept at all.
  turn([&] { play("mskrev -1 -1 "); });
  EXPECT_LE(journal().bytes(), std::size_t{1} << 20);
}

TEST_F(Journal, TheMasksTintIsNoActionAndFollowsTheDisplayOnUndo) {
  // Mask bits on the left half, then the mask shown: showing is no action.
  turn([&] {
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 256; ++x) ctx->platform.board->row(y)[x] |= PixelLayout::mask_bit;
    }
  });
  const std::vector<std::uint32_t> masked = picture();
  turn([&] { play("mskvis -1 -1 "); });
  ASSERT_TRUE(mask_shown(*ctx));
  EXPECT_EQ(journal().done().size(), 1u);
  const std::vector<std::uint32_t> shown = picture();
  ASSERT_NE(shown, masked);
  // Undone while shown, the bits go and with them the tint; done again,
  // they come back tinted, as the mask is shown now.
  ASSERT_TRUE(journal().undo(*ctx));
  for (std::uint32_t p : picture()) ASSERT_EQ(p & PixelLayout::mask_bit, 0u);
  ASSERT_TRUE(journal().redo(*ctx));
  EXPECT_TRUE(picture() == shown);
  hide_mask(*ctx);
  EXPECT_TRUE(picture() == masked);
}

}  // namespace
}  // namespace pictra

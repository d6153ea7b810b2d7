#include "paint/colour_tools.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "platform/platform.hpp"

namespace pictra {
namespace {

class SwatchLinks : public StatusLinks {
 public:
  using StatusLinks::StatusLinks;
  void palette_swatch(ColourSlot slot, std::uint32_t colour) override { swatches.push_back({slot, colour}); }
  struct Swatch {
    ColourSlot slot;
    std::uint32_t colour;
  };
  std::vector<Swatch> swatches;
};

class ColourSetters : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<SwatchLinks>(ctx);
    links = owned.get();
    ctx.get<StatusLine>().set_links(std::move(owned));
  }
  platform::Platform p;
  Context ctx{p, Options{}};
  SwatchLinks* links = nullptr;
  ColourState& colours() { return ctx.get<ColourState>(); }
};

TEST_F(ColourSetters, TheTestColourIsTheMaskReferenceUnlessTheMaskBitIsTested) {
  links->store_mask_mode(12);
  set_test_colour(ctx, 0x00112233);
  EXPECT_EQ(colours().test, 0x00112233u);
  EXPECT_EQ(links->mask_reference(), 0x00112233u);
  for (int mode : {8, 10}) {
    links->store_mask_mode(mode);
    set_test_colour(ctx, 0x00445566);
    EXPECT_EQ(colours().test, 0x00445566u);
    EXPECT_EQ(links->mask_reference(), 0x80000000u) << mode;
  }
  ASSERT_EQ(links->swatches.size(), 3u);
  EXPECT_EQ(links->swatches[0].slot, ColourSlot::kTest);
}

TEST_F(ColourSetters, EachColourGoesToItsSlotAndSwatch) {
  set_colour(ctx, ColourSlot::kBackground, 0x00010101);
  set_colour(ctx, ColourSlot::kOutline, 0x00020202);
  set_colour(ctx, ColourSlot::kShadow, 0x00030303);
  set_colour(ctx, ColourSlot::kCurrent, 0x80040404);
  EXPECT_EQ(colours().background, 0x00010101u);
  EXPECT_EQ(ctx.get<Pixels>().background_colour, 0x00010101u) << "the off-image colour follows";
  EXPECT_EQ(colours().outline, 0x00020202u);
  EXPECT_EQ(colours().shadow, 0x00030303u);
  EXPECT_EQ(colours().current, 0x80040404u);
  ASSERT_EQ(links->swatches.size(), 3u);
  EXPECT_EQ(links->swatches[2].slot, ColourSlot::kShadow);
  EXPECT_EQ(links->swatches[2].colour, 0x00030303u);
}

TEST_F(ColourSetters, EditsOfTheCurrentColourAndTheHueLock) {
  set_colour_space(ctx, 1);
  set_current_colour(ctx, 0x00646260);  // (100, 98, 96): hue 30
  step_current_component(ctx, 0, 1);
  EXPECT_EQ(colours().current, 0x00646360u);
  EXPECT_TRUE(colours().hue_lock.on);
  EXPECT_EQ(colours().hue_lock.hue, 38);
  EXPECT_EQ(ctx.get<StatusLine>().readout.figures[0], 38) << "the readout shows the locked hue";
  set_current_colour(ctx, 0x00646360);
  EXPECT_FALSE(colours().hue_lock.on) << "a colour set from outside ends the lock";
  EXPECT_EQ(ctx.get<StatusLine>().readout.figures[0], 45);

  set_current_colour(ctx, 0x80808080);  // a masked grey
  EXPECT_FALSE(set_current_figure(ctx, 0, 120)) << "a grey has no hue to set";
  EXPECT_EQ(colours().current, 0x80808080u);
  EXPECT_TRUE(set_current_figure(ctx, 1, 255));
  EXPECT_EQ(colours().current, 0x80800000u) << "full saturation of hue 0, mask bit kept";
}

}  // namespace
}  // namespace pictra

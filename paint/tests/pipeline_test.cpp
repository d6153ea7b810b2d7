/*
 * Checks the pixel pipeline, in which a test on the pixel already there decides whether an
 * operation may replace it. Fills work from the write colour, copies from a source pixel. Tables
 * of codes and hand-worked pixels go through single_result and copy_result, which also hold the
 * run routines to the per-pixel forms. Other tests cover the guide forms, the choice of codes and
 * custom routines. The last two go through a Context, whose Pixels and Pipeline are set up from
 * ModeSettings by the preparation functions.
 */
#include "paint/pipeline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "display/pixels.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kMask = PixelLayout::mask_bit;
constexpr std::uint32_t kGuideColour = 0x40FFFFFF;  // guides invert the colour and set the guide bit
// Exclusive or undoes itself, so the same colour puts a guide on and takes it off: 0x00123456 is
// shown as 0x40EDCBA9, and back. The mask bit is not touched.
constexpr std::uint32_t shown(std::uint32_t p) { return p ^ kGuideColour; }

// What a single-pixel operation gives, one pixel at a time and as a run.
std::uint32_t single_result(const Pipeline& pipe, std::uint32_t o) {
  // Three equal pixels let the first and the last of a run be compared with the per-pixel result.
  // A passing pixel therefore calls the operation four times, three in the run and once alone,
  // which the call count in CustomSlotsCarryTheirOwnRoutines depends on.
  std::uint32_t run[3] = {o, o, o};
  pipe.fill_run(run, 3);
  const std::uint32_t one = pipe.test(o) ? pipe.operate(o) : o;
  EXPECT_EQ(run[0], one);
  EXPECT_EQ(run[2], one);
  return one;
}

// The test is put to the destination and not to the source; where it fails, d has to come back
// with all its bits.
std::uint32_t copy_result(const Pipeline& pipe, std::uint32_t s, std::uint32_t d) {
  const std::uint32_t src[3] = {s, s, s};
  std::uint32_t dst[3] = {d, d, d};
  pipe.copy_run(src, dst, 3);
  const std::uint32_t one = pipe.test(d) ? pipe.operate_copy(s, d) : d;
  EXPECT_EQ(dst[0], one);
  EXPECT_EQ(dst[2], one);
  return one;
}

// Pixels for the mask tests: the reference T exactly, T near (distance 3)
// and a far colour, each without and with the mask bit.
constexpr std::uint32_t kT = 0x00102030;
constexpr std::uint32_t kNearT = 0x00112131;
// The channels lie 224, 192 and 160 from T, 576 in sum. That is under 765, the largest distance
// three channels can have, so a tolerance of 765 takes in this colour too.
constexpr std::uint32_t kFarT = 0x00F0E0D0;
// The order matters: the strings of + and - marks below are read by position against these six.
const std::uint32_t kProbe[6] = {kT, kT | kMask, kNearT, kNearT | kMask, kFarT, kFarT | kMask};

// Picks out the near pair among the probes: 0x31 is odd, while the low bytes 0x30 and 0xD0 are
// even.
bool low_bit_test(const PipelineParams&, std::uint32_t d) { return (d & 1) != 0; }

TEST(MaskTests, PassOrFailOnPixelsWithAndWithoutTheMaskBit) {
  struct Case {
    std::string what;
    int code;
    // Codes 8 and 10 read this as the bits to look for, the comparing codes as a colour.
    std::uint32_t reference;
    int tolerance;
    const char* passes;  // one mark per probe pixel: + passes, - fails
  };
  // Codes 4 and 6 compare whole words, so the mask bit alone makes T unequal. Codes 12 and 14
  // compare the colour without that bit, so each probe and its masked twin share a result. Codes
  // 16 and 18 add the demand that the mask bit be clear, which turns the second mark of every pair
  // into a minus.
  const Case cases[] = {
      {"NONE", 2, kT, 0, "++++++"},
      {"NONE, tolerance 765", 2, kT, 765, "++++++"},
      {"equal, all 32 bits", 4, kT, 0, "+-----"},
      {"equal ignores the tolerance", 4, kT, 765, "+-----"},
      {"not equal", 6, kT, 0, "-+++++"},
      {"masked pixels only", 8, kMask, 0, "-+-+-+"},
      {"STENCIL: unmasked pixels only", 10, kMask, 0, "+-+-+-"},
      {"WRITE at tolerance 0: the test colour only", 12, kT, 0, "++----"},
      {"WRITE at tolerance 765: everywhere", 12, kT, 765, "++++++"},
      {"PROTECT at tolerance 0", 14, kT, 0, "--++++"},
      {"PROTECT at tolerance 765: nowhere", 14, kT, 765, "------"},
      {"mask and WRITE at tolerance 0", 16, kT, 0, "+-----"},
      {"mask and WRITE at tolerance 765", 16, kT, 765, "+-+-+-"},
      {"mask and PROTECT at tolerance 0", 18, kT, 0, "--+-+-"},
      {"mask and PROTECT at tolerance 765", 18, kT, 765, "------"},
  };
  for (const auto& c : cases) {
    Pipeline pipe;
    pipe.set_reference_colour(c.reference);
    pipe.set_tolerance(c.tolerance);
    pipe.set_write_colour(0x00ABCDEF);
    pipe.set_pipeline(c.code, op_code::kStore);
    for (int i = 0; i < 6; ++i) {
      const bool want = c.passes[i] == '+';
      EXPECT_EQ(pipe.test(kProbe[i]), want) << c.what << ", probe " << i;
      std::uint32_t pixel = kProbe[i];
      // The same verdict has to hold for a run of a single pixel: a pass stores the write colour,
      // a failure leaves the probe as it was, mask bit included.
      pipe.fill_run(&pixel, 1);
      EXPECT_EQ(pixel, want ? 0x00ABCDEFu : kProbe[i]) << c.what << ", probe " << i;
    }
  }
}

TEST(MaskTests, CustomTestIsCodeZeroAndDefaultsToPassingNothing) {
  Pipeline pipe;
  pipe.set_pipeline(test_code::kCustom, op_code::kStore, {}, &low_bit_test);
  const char* want = "--++--";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pipe.test(kProbe[i]), want[i] == '+') << i;
  // Choosing the custom code again without a routine must also drop low_bit_test from the call
  // before; the odd probes that passed a moment ago now fail.
  pipe.set_pipeline(test_code::kCustom, op_code::kStore);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(pipe.test(kProbe[i])) << i;
}

struct Settings {
  std::uint32_t transparent = 0x00EEEEEE;
  std::uint32_t current = 0x00AABBCC;  // K
  // The share of the new colour in the transparent blend, out of 100: 100 gives the new colour, 0
  // keeps the old one.
  int numerator = 100;
  int step = 1;
};

TEST(DrawOperations, SinglePixelResults) {
  struct Case {
    std::string what;
    int code;
    std::uint32_t c, o, want;
    Settings s = {};
  };
  // Makes the transparent colour equal to the write colour of the OVER and SHADOW cases, so that
  // those two leave O alone.
  const Settings x_is_c{.transparent = 0x00112233};
  // Some results by hand. XPARENT at 50 from 0 to 255 moves 127.5, rounded away from zero to 128,
  // so going up ends on 0x80 and going down on 255 - 128 = 0x7F. TINT takes 0x404080, which is hue
  // 240, saturation 128, value 128, and swaps the hue for red's 0, giving 0x804040. DENSITY has a
  // value of 128 in C, so it goes 128/255 of the way to K: red 255 becomes 128 and green 128
  // becomes 64.
  const Case cases[] = {
      {"NORMAL stores C, attribute and all", 2, 0x80112233, 0x00445566, 0x80112233},
      {"COMPLMT", 4, 0x000F0F0F, 0x80FF00FF, 0x80F00FF0},
      {"OVER with an opaque C", 6, 0x00112233, 0x00445566, 0x00112233},
      {"OVER with the transparent colour", 6, 0x00112233, 0x00445566, 0x00445566, x_is_c},
      {"SHADOW writes the current colour", 8, 0x00112233, 0x00445566, 0x00AABBCC},
      {"SHADOW with the transparent colour", 8, 0x00112233, 0x00445566, 0x00445566, x_is_c},
      {"step: only red moves", 10, 0x00640A00, 0x00000000, 0x00080000, {.step = 8}},
      {"step: equal distances all move", 10, 0x000A0A0A, 0x00000000, 0x00040404, {.step = 4}},
      {"step: close distances both move", 10, 0x000A0600, 0x00000000, 0x00040400, {.step = 4}},
      {"step: stops on the target", 10, 0x00030000, 0x00000000, 0x00030000, {.step = 8}},
      {"step: downward", 10, 0x00003232, 0x00643232, 0x005C3232, {.step = 8}},
      {"step: clears the attribute byte", 10, 0x00640A00, 0x80000000, 0x00080000, {.step = 8}},
      {"code 12 stores C", 12, 0x00112233, 0x00445566, 0x00112233},
      {"XPARENT 0 %: C", 14, 0x80FF00FF, 0x00123456, 0x80FF00FF},
      {"XPARENT 100 %: O, without its attribute", 14, 0x00FF00FF, 0x40123456, 0x00123456, {.numerator = 0}},
      {"XPARENT 50 %: 127.5 rounds up", 14, 0x00FF00FF, 0x00000000, 0x00800080, {.numerator = 50}},
      {"XPARENT 50 %: -127.5 rounds down", 14, 0x00000000, 0x00FF00FF, 0x007F007F, {.numerator = 50}},
      {"XPARENT takes C's mask bit", 14, 0x80FF00FF, 0x00000000, 0x80800080, {.numerator = 50}},
      {"XPARENT past 100 stays in the colour bytes", 14, 0x00FF00FF, 0x00000000, 0x00FF00FF, {.numerator = 200}},
      {"TINT with red", 16, 0x00FF0000, 0x00404080, 0x00804040},
      {"VALUATE: C's value on white", 18, 0x00101010, 0x00FFFFFF, 0x00101010},
      {"SATURAT: C's saturation on grey", 20, 0x00FF0000, 0x00808080, 0x00800000},
      {"SATURAT: a grey C greys", 20, 0x00FFFFFF, 0x00804040, 0x00808080},
      {"COLRIZE: C's hue and saturation, O's value", 22, 0x00FF8000, 0x00000064, 0x00643200},
      {"DENSITY moves O toward K by C's value", 24, 0x00000080, 0x00000000, 0x00804000, {.current = 0x00FF8000}},
      {"copy-only 26 stores C", 26, 0x00112233, 0x00445566, 0x00112233},
      {"copy-only 28 stores C", 28, 0x00112233, 0x00445566, 0x00112233},
      {"custom default keeps O", 0, 0x00112233, 0x00445566, 0x00445566},
  };
  for (const auto& c : cases) {
    Pipeline pipe;
    pipe.set_write_colour(c.c);
    pipe.set_transparent_colour(c.s.transparent);
    pipe.set_current_colour(c.s.current);
    pipe.set_transparency_numerator(c.s.numerator);
    pipe.set_step(c.s.step);
    pipe.set_pipeline(test_code::kAlways, c.code, {}, nullptr);
    if (c.code == 0) pipe.set_pipeline(test_code::kAlways, 0);
    EXPECT_EQ(single_result(pipe, c.o), c.want) << c.what;
  }
}

TEST(DrawOperations, CopyResults) {
  // Here s is the source and d the pixel under it; the write colour c still counts, as the colour
  // SHADOW and code 28 write and the goal DENSITY moves toward.
  struct Case {
    std::string what;
    int code;
    std::uint32_t s, d, want;
    Settings set = {};
    std::uint32_t c = 0x00FF8000;
    // Kept apart from the transparent colour so the cases can tell the two: the copy form of
    // XPARENT skips the background, OVER and SHADOW skip the transparent colour.
    std::uint32_t background = 0x00010101;
  };
  // Several codes differ from their fill forms. Code 12 stores C in a fill, but here steps S
  // toward D, so 0 moves to 0x080000. DENSITY takes its weight from the value of S and moves D
  // toward C, where the fill moves O toward K. Codes 26 and 28 look at the mask bit of the source,
  // a second condition besides the test on the destination.
  const Case cases[] = {
      {"BLOCK copies S", 2, 0x80112233, 0x00445566, 0x80112233},
      {"COMPLMT", 4, 0x000F0F0F, 0x80FF00FF, 0x80F00FF0},
      {"OVER with an opaque source", 6, 0x00112233, 0x00445566, 0x00112233},
      {"OVER leaves the destination under the transparent colour", 6, 0x00EEEEEE, 0x00445566, 0x00445566},
      {"SHADOW writes C", 8, 0x00112233, 0x00445566, 0x00FF8000},
      {"SHADOW leaves the destination under the transparent colour", 8, 0x00EEEEEE, 0x00445566, 0x00445566},
      {"D steps toward S", 10, 0x00640A00, 0x00000000, 0x00080000, {.step = 8}},
      {"S steps toward D", 12, 0x00000000, 0x00640A00, 0x00080000, {.step = 8}},
      {"XPARENT 50 %", 14, 0x80FF00FF, 0x00000000, 0x80800080, {.numerator = 50}},
      {"XPARENT skips the background colour", 14, 0x00010101, 0x00445566, 0x00445566, {.numerator = 50}},
      {"XPARENT does not skip the transparent colour", 14, 0x00EEEEEE, 0x00000000, 0x00EEEEEE},
      {"TINT", 16, 0x00FF0000, 0x00404080, 0x00804040},
      {"VALUATE", 18, 0x00101010, 0x00FFFFFF, 0x00101010},
      {"SATURAT", 20, 0x00FF0000, 0x00808080, 0x00800000},
      {"COLRIZE", 22, 0x00FF8000, 0x00000064, 0x00643200},
      {"DENSITY at half", 24, 0x00000080, 0x00000000, 0x00804000},
      {"DENSITY at none", 24, 0x00000000, 0x00123456, 0x00123456},
      {"DENSITY at full", 24, 0x00FFFFFF, 0x00000000, 0x00FF8000},
      {"26 keeps D under a masked source", 26, 0x80112233, 0x00445566, 0x00445566},
      {"26 copies an unmasked source", 26, 0x00112233, 0x00445566, 0x00112233},
      {"28 keeps D under a masked source", 28, 0x80112233, 0x00445566, 0x00445566},
      {"28 writes C for an unmasked source", 28, 0x00112233, 0x00445566, 0x00FF8000},
      {"custom default keeps D", 0, 0x00112233, 0x00445566, 0x00445566},
  };
  for (const auto& c : cases) {
    Pipeline pipe;
    std::uint32_t background = c.background;
    // The background goes in by address, so the variable has to live until copy_result is done.
    pipe.bind_background(&background);
    pipe.set_write_colour(c.c);
    pipe.set_transparent_colour(c.set.transparent);
    pipe.set_transparency_numerator(c.set.numerator);
    pipe.set_step(c.set.step);
    pipe.set_pipeline(test_code::kAlways, c.code);
    EXPECT_EQ(copy_result(pipe, c.s, c.d), c.want) << c.what;
  }
}

TEST(DrawOperations, HueFamilyMatchesTheWholeConversion) {
  // The operations take only the parts of HSV they need; each must give
  // what the whole conversion gives.
  std::mt19937 random(7);
  // The grey and the black have no saturation and so report hue 0; they cover the case where the
  // write colour has no hue to give.
  const std::uint32_t writes[] = {0x00FF0000, 0x00808080, 0x0012C0E0, 0x00FF8000, 0x00000000};
  for (const std::uint32_t c : writes) {
    Pipeline pipe;
    pipe.set_write_colour(c);
    const Hsv hc = rgb_to_hsv(c);
    for (int i = 0; i < 2000; ++i) {
      // The attribute byte is cleared because the expected words come from hsv_to_rgb, which
      // leaves it zero, and whole words are compared.
      const std::uint32_t o = random() & 0x00FFFFFF;
      const std::uint32_t s = random() & 0x00FFFFFF;
      const Hsv ho = rgb_to_hsv(o);
      const Hsv hs = rgb_to_hsv(s);
      struct Expect {
        int code;
        std::uint32_t single, copy;
      };
      // The old pixel supplies whatever part is not replaced: 16 replaces the hue, 18 the value,
      // 20 the saturation, 22 hue and saturation. The new part comes from the write colour in a
      // fill and from the source in a copy.
      const Expect expects[] = {
          {16, hsv_to_rgb(hc.h, ho.s, ho.v), hsv_to_rgb(hs.h, ho.s, ho.v)},
          {18, hsv_to_rgb(ho.h, ho.s, hc.v), hsv_to_rgb(ho.h, ho.s, hs.v)},
          {20, hsv_to_rgb(ho.h, hc.s, ho.v), hsv_to_rgb(ho.h, hs.s, ho.v)},
          {22, hsv_to_rgb(hc.h, hc.s, ho.v), hsv_to_rgb(hs.h, hs.s, ho.v)},
      };
      for (const auto& e : expects) {
        pipe.set_pipeline(test_code::kAlways, e.code);
        ASSERT_EQ(pipe.operate(o), e.single) << e.code << " on " << std::hex << o;
        ASSERT_EQ(pipe.operate_copy(s, o), e.copy) << e.code << " of " << std::hex << s << " on " << o;
      }
    }
  }
}

TEST(DrawOperations, GuideAwareFormsTakeTheGuideOutFirst) {
  struct Case {
    std::string what;
    bool copy;
    int test, code;
    // s_or_c is the source when copy is set and the write colour otherwise. plain is the result
    // with guides off, guided with guides on.
    std::uint32_t s_or_c, d, plain, guided;
    int numerator = 100;
  };
  const std::uint32_t x = 0x00EEEEEE;  // the transparent colour
  // With guides off a shown pixel is just another colour: 0x404080 under a guide reads as 191,
  // 191, 127, saturation 255 x 64 / 191 = 85, so TINT gives hue 0, saturation 85, value 191. With
  // guides on the inversion comes out first and the result is the usual 0x804040. Pixels without
  // the guide bit go through the cleaning unchanged, as 0x00FF00FF does in the COMPLMT case.
  const Case cases[] = {
      {"XPARENT cleans the old pixel", false, 2, 14, 0x00FF00FF, shown(0x00123456), 0x00EDCBA9, 0x00123456, 0},
      {"OVER cleans the write colour", false, 2, 6, shown(x), 0x00445566, shown(x), 0x00445566},
      {"TINT cleans the old pixel", false, 2, 16, 0x00FF0000, shown(0x00404080), hsv_to_rgb(0, 85, 191),
       0x00804040},
      {"BLOCK copy cleans the source", true, 2, 2, shown(0x00123456), 0x00445566, shown(0x00123456), 0x00123456},
      {"COMPLMT copy cleans both", true, 2, 4, shown(0x000F0F0F), 0x00FF00FF, shown(0x00F00FF0), 0x00F00FF0},
      {"TINT copy cleans the destination", true, 2, 16, 0x00FF0000, shown(0x00404080), hsv_to_rgb(0, 85, 191),
       0x00804040},
      {"28 cleans nothing", true, 2, 28, shown(0x00123456), 0x00445566, 0x00000000, 0x00000000},
      {"WRITE compares the cleaned destination", false, 12, 2, 0x00ABCDEF, shown(kT), shown(kT), 0x00ABCDEF},
      {"mask and WRITE checks the mask bit as stored", false, 16, 2, 0x00ABCDEF, shown(kT) | kMask,
       shown(kT) | kMask, shown(kT) | kMask},
      {"mask and WRITE, unmasked", false, 16, 2, 0x00ABCDEF, shown(kT), shown(kT), 0x00ABCDEF},
  };
  for (const auto& c : cases) {
    for (const bool guides : {false, true}) {
      Pipeline pipe;
      pipe.set_guide_colour(kGuideColour);
      pipe.set_transparent_colour(x);
      pipe.set_reference_colour(kT);
      pipe.set_transparency_numerator(c.numerator);
      pipe.show_guides(guides);
      pipe.set_pipeline(c.test, c.code);
      const std::uint32_t want = guides ? c.guided : c.plain;
      if (c.copy) {
        // Code 28 writes this colour for an unmasked source, which is why both of its expected
        // results are 0.
        pipe.set_write_colour(0);
        EXPECT_EQ(copy_result(pipe, c.s_or_c, c.d), want) << c.what << (guides ? ", guides" : "");
      } else {
        pipe.set_write_colour(c.s_or_c);
        EXPECT_EQ(single_result(pipe, c.d), want) << c.what << (guides ? ", guides" : "");
      }
    }
  }
}

TEST(DrawOperations, GuideLockKeepsTheInstalledForms) {
  Pipeline pipe;
  pipe.show_guides(true);
  // While the lock is set, show_guides(false) must leave the guide forms in place; the same call
  // takes effect once the lock is back to 0.
  pipe.set_guide_lock(1);
  pipe.show_guides(false);
  EXPECT_TRUE(pipe.guides_installed());
  pipe.set_guide_lock(0);
  pipe.show_guides(false);
  EXPECT_FALSE(pipe.guides_installed());
}

TEST(Airbrush, MovesTowardTheSprayColourByTheDensityRoundingDown) {
  struct Case {
    std::string what;
    // density travels as the source pixel of the copy, and only its low byte counts.
    std::uint32_t colour, density, d, want;
    bool guides = false;
  };
  // Full density is 255 parts of 256, so 255 x 255 >> 8 = 254 stops at 0xFE going up. Going down,
  // the shift rounds -254.004 to -255 and reaches 0. The attribute byte of D stays, as 0xAB shows.
  const Case cases[] = {
      // Up: 0 + (255 x 128) >> 8 = 127; down: 255 + (-255 x 128) >> 8 = 255 - 128;
      // 1 toward 0 by half: (-1 x 128) >> 8 = -1 reaches 0; 0 toward 1 stays.
      {"half density, both ways", 0x00FF0000, 128, 0xAB0001FF, 0xAB7F007F},
      {"0 toward 1 stays", 0x00010101, 128, 0x00000000, 0x00000000},
      {"full density stops short going up", 0x00FFFFFF, 255, 0x00000000, 0x00FEFEFE},
      {"full density reaches 0 going down", 0x00000000, 255, 0x00FFFFFF, 0x00000000},
      {"no density keeps D", 0x00FFFFFF, 0, 0x80123456, 0x80123456},
      {"density is the low byte", 0x00FFFFFF, 0x00123480, 0x00000000, 0x007F7F7F},
      {"guided: the guide comes out of D first", 0x00FFFFFF, 255, shown(0x00000000), 0x00FEFEFE, true},
  };
  for (const auto& c : cases) {
    Pipeline pipe;
    pipe.set_guide_colour(kGuideColour);
    pipe.show_guides(c.guides);
    pipe.set_write_colour(c.colour);
    pipe.set_pipeline(test_code::kAlways, op_code::kCustom);
    // This follows set_pipeline because the custom code chosen without a routine gets the form
    // that keeps D; the airbrush then takes over that slot. The spray colour is the write colour
    // set above.
    install_airbrush(pipe);
    EXPECT_EQ(copy_result(pipe, c.density, c.d), c.want) << c.what;
  }
}

TEST(SetPipeline, CodesOutsideTheTablesStoreWithoutATest) {
  struct Case {
    int test, op;
  };
  // Odd codes inside the range, codes past either end and very large ones are all treated alike:
  // test 2 and operation 2 are installed, while the requested codes are still reported as given.
  const Case cases[] = {{20, 30}, {19, 29}, {-2, -4}, {3, 5}, {1 << 20, 1 << 20}, {-32768, 32767}};
  for (const auto& c : cases) {
    Pipeline pipe;
    pipe.set_write_colour(0x00ABCDEF);
    pipe.set_reference_colour(0x00FFFFFF);
    pipe.set_pipeline(c.test, c.op);
    EXPECT_EQ(pipe.mask_code(), 2) << c.test;
    EXPECT_EQ(pipe.operation_code(), 2) << c.op;
    EXPECT_EQ(pipe.requested_test(), c.test);
    EXPECT_EQ(pipe.requested_operation(), c.op);
    // The destination is far from the reference and carries the mask bit, so an equality test or a
    // stencil would refuse it; the store shows that no test is in force.
    EXPECT_EQ(copy_result(pipe, 0x00123456, 0x80000000), 0x00123456u);
    EXPECT_EQ(single_result(pipe, 0x80000000), 0x00ABCDEFu);
  }
}

TEST(SetPipeline, TableRoutinesAboveTheDirectCodesReadAsCustom) {
  struct Case {
    int test, op, mask_code, operation_code;
  };
  // Test 10 and operation 6 still read as themselves, while test 12 and operation 8 read as 0, the
  // same as a custom routine. Code that needs the number asked for has to use requested_test and
  // requested_operation.
  const Case cases[] = {{12, 14, 0, 0}, {10, 6, 10, 6}, {18, 8, 0, 0}, {2, 28, 2, 0}, {0, 0, 0, 0}, {4, 4, 4, 4}};
  for (const auto& c : cases) {
    Pipeline pipe;
    pipe.set_pipeline(c.test, c.op);
    EXPECT_EQ(pipe.mask_code(), c.mask_code) << c.test;
    EXPECT_EQ(pipe.operation_code(), c.operation_code) << c.op;
  }
}

struct Counter {
  int calls = 0;
};
std::uint32_t add_one(const PipelineParams& p, std::uint32_t o) {
  // custom_data must point to a Counter before this runs, as it is used without a check. Casting
  // const away is sound because the counters in these tests are not const objects.
  ++static_cast<Counter*>(const_cast<void*>(p.custom_data))->calls;
  return o + 1;
}
// Adds whole words, so a carry can run from the colour into the attribute byte.
std::uint32_t add_source(const PipelineParams&, std::uint32_t s, std::uint32_t d) { return s + d; }
bool always(const PipelineParams&, std::uint32_t) { return true; }

TEST(SetPipeline, CustomSlotsCarryTheirOwnRoutines) {
  Pipeline pipe;
  Counter counter;
  pipe.set_custom_data(&counter);
  pipe.set_pipeline(test_code::kCustom, op_code::kCustom, {&add_one, &add_source}, &low_bit_test);
  EXPECT_EQ(single_result(pipe, 5), 6u);
  EXPECT_EQ(single_result(pipe, 4), 4u);  // fails the test
  // 7 is odd and passes; the copy calls add_source, which leaves the counter alone.
  EXPECT_EQ(copy_result(pipe, 10, 7), 17u);
  EXPECT_EQ(counter.calls, 4);  // three pixels of the run and one alone; none that failed

  // A routine put in a slot that holds a table routine takes its place.
  pipe.set_pipeline(test_code::kNear, op_code::kTransparent);
  pipe.set_custom_test(&always);
  pipe.set_custom_copy_operation(&add_source);
  // always has replaced the nearness test, so the destination passes whatever the tolerance, and 1
  // + 0x00FFFFFF carries into the top byte.
  EXPECT_EQ(copy_result(pipe, 1, 0x00FFFFFF), 0x01000000u);
  // A slot that is not in use leaves the direct code alone.
  pipe.set_pipeline(test_code::kAlways, op_code::kXor);
  pipe.set_custom_operation(&add_one);
  pipe.set_write_colour(0xF);
  // The exclusive or gives 0x1 ^ 0xF = 0xE; had add_one been used, the result would be 2.
  EXPECT_EQ(single_result(pipe, 0x1), 0xEu);
}

// Every run routine, the block moves among them, against the per-pixel
// forms, with and without guides.
TEST(RunRoutines, GiveExactlyThePerPixelResults) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> s(300), d(300);
  for (auto& v : s) v = random() & 0xC0FFFFFF;
  for (auto& v : d) v = random() & 0xC0FFFFFF;
  // Random words would hardly ever hit these exact colours, so the reference, the transparent
  // colour and the background are planted by hand to reach the branches that look for them.
  d[5] = 0x00102030;
  s[9] = 0x00EEEEEE;
  s[10] = 0x00010101;
  for (const bool guides : {false, true}) {
    for (int test = 0; test <= test_code::kLast; test += 2) {
      for (int op = 0; op <= op_code::kLast; op += 2) {
        Pipeline pipe;
        std::uint32_t background = 0x00010101;
        pipe.bind_background(&background);
        pipe.set_guide_colour(0x40A0A0A0);
        pipe.set_write_colour(0x8077AA33);
        pipe.set_current_colour(0x00336699);
        pipe.set_reference_colour(0x00102030);
        pipe.set_transparent_colour(0x00EEEEEE);
        pipe.set_tolerance(200);
        pipe.set_transparency_numerator(37);
        pipe.set_step(5);
        pipe.set_airbrush_colour(10, 200, 30);
        pipe.show_guides(guides);
        // The custom routines are handed over for every pair of codes but matter just where a code
        // is 0. airbrush_copy then uses the airbrush colour set above.
        pipe.set_pipeline(test, op, {&add_one, &airbrush_copy}, &low_bit_test);
        Counter counter;
        // Has to come before the first run: with operation 0 the fill calls add_one, which writes
        // through this pointer.
        pipe.set_custom_data(&counter);

        std::vector<std::uint32_t> filled = d, copied = d;
        pipe.fill_run(filled.data(), static_cast<int>(filled.size()));
        pipe.copy_run(s.data(), copied.data(), static_cast<int>(copied.size()));
        for (std::size_t i = 0; i < d.size(); ++i) {
          // Judged on the untouched d, since filled and copied already hold the results.
          const bool pass = pipe.test(d[i]);
          ASSERT_EQ(filled[i], pass ? pipe.operate(d[i]) : d[i])
              << "fill " << test << "/" << op << (guides ? " guides" : "") << " at " << i;
          ASSERT_EQ(copied[i], pass ? pipe.operate_copy(s[i], d[i]) : d[i])
              << "copy " << test << "/" << op << (guides ? " guides" : "") << " at " << i;
        }
      }
    }
  }
}

TEST(Preparations, LoadTheSettingsWithinTheirRanges) {
  struct Case {
    std::string what;
    int transparency, depth;
    int numerator, tolerance;
  };
  // The numerator is 100 less the transparency after that is held to 0..100: 30 gives 70, 150
  // gives 0 and -5 gives 100. The depth becomes the tolerance, held to 0..255.
  const Case cases[] = {
      {"in range", 30, 40, 70, 40},
      {"above", 150, 300, 0, 255},
      {"below", -5, -1, 100, 0},
  };
  for (const auto& c : cases) {
    platform::Platform platform;
    Context ctx(platform, {});
    Pixels& px = ctx.get<Pixels>();
    Pipeline& pipe = ctx.get<Pipeline>();
    MemoryImage other(4, 4);
    // A target other than the screen shows the difference between the two preparations: painting
    // puts the screen image back, copying leaves the target as it is.
    px.target = &other.image();
    px.background_colour = 0x00ABCDEF;
    ModeSettings settings;
    settings.mask_mode = mode::kWrite;
    settings.draw_mode = mode::kTransparent;
    settings.move_mode = mode::kOver;
    settings.transparency = c.transparency;
    settings.depth = c.depth;
    settings.current_colour = 0x00FF0000;
    settings.mask_reference = 0x00112233;

    painting_preparation(ctx, settings);
    EXPECT_EQ(px.target, px.screen_image) << c.what;
    EXPECT_EQ(pipe.params().write_colour, 0x00FF0000u);
    EXPECT_EQ(pipe.params().current_colour, 0x00FF0000u);
    EXPECT_EQ(pipe.params().reference_colour, 0x00112233u);
    EXPECT_EQ(pipe.params().numerator, c.numerator) << c.what;
    EXPECT_EQ(pipe.params().denominator, 100);
    EXPECT_EQ(pipe.params().tolerance, c.tolerance) << c.what;
    EXPECT_EQ(pipe.requested_test(), mode::kWrite);
    EXPECT_EQ(pipe.requested_operation(), mode::kTransparent);

    px.target = &other.image();
    copy_preparation(ctx, settings);
    EXPECT_EQ(px.target, &other.image()) << "a copy leaves the target";
    EXPECT_EQ(pipe.requested_operation(), mode::kOver);
    // A copy takes its transparent colour from the background colour of Pixels, not from the
    // settings.
    EXPECT_EQ(pipe.params().transparent_colour, 0x00ABCDEFu);
    EXPECT_EQ(pipe.params().numerator, c.numerator) << c.what;
    EXPECT_EQ(pipe.params().tolerance, c.tolerance) << c.what;
    // The copy form of XPARENT skips the background colour as it is now.
    px.background_colour = 0x00000001;
    pipe.set_pipeline(mode::kMaskNone, mode::kTransparent);
    // No preparation runs again after the background changed, yet the source equal to the new
    // colour is skipped and D stays whole. At a numerator of 70 a blend would have altered it.
    EXPECT_EQ(pipe.operate_copy(0x00000001, 0x00445566), 0x00445566u);
  }
}

TEST(Painting, NormalWithStencilSparesMaskedPixels) {
  platform::Platform platform;
  Context ctx(platform, {});
  Pixels& px = ctx.get<Pixels>();
  MemoryImage image(4, 1);
  image.at(1, 0) = 0x80123456;
  image.at(2, 0) = 0x40000000;
  px.target = &image.image();
  ModeSettings settings;
  settings.mask_mode = mode::kStencil;
  settings.draw_mode = mode::kNormal;
  settings.current_colour = 0x00FF0000;
  // The stencil looks for the bits given here, so the reference has to be the mask bit and not a
  // colour.
  settings.mask_reference = kMask;
  painting_preparation(ctx, settings);
  // painting_preparation has pointed the target at the screen image, so the test image must be set
  // again before the fill.
  px.target = &image.image();
  px.fill_span(0, 0, 3);
  // The span takes in both ends, 0 to 3, so four pixels are visited. Pixel 1 has the mask bit and
  // is spared; pixel 2 has just the guide bit, which the stencil does not mind, and is overwritten
  // whole.
  EXPECT_EQ(image.row(0), (std::vector<std::uint32_t>{0x00FF0000, 0x80123456, 0x00FF0000, 0x00FF0000}));
}

}  // namespace
}  // namespace pictra

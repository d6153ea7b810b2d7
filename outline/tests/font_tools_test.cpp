/*
 * Checks the look panel from two sides: the parser for a typed shadow offset, called directly, and
 * the panel's script line, played back through the registered tool. Playback results are read from
 * the look in OutlineRenderState, which the fixture's look() returns by reference.
 */
#include "outline/font_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "outline/render.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

TEST(LookPanel, TypedOffsets) {
  struct Case {
    const char* typed;
    // An empty x stands for text that gives no offset at all. An empty y alone, as for "7" or
    // "-2,", means that only x was typed.
    std::optional<int> x, y;
  };
  const Case cases[] = {
      {"5,-3", 5, -3}, {"5 , -3", 5, -3}, {"5, -3", 5, -3}, {"5 ,-3", 5, -3}, {"5 -3", 5, -3},
      {"7", 7, std::nullopt}, {"-2,", -2, std::nullopt}, {"", std::nullopt, std::nullopt},
      {"x", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TypedOffset> got = parse_shadow_offset(c.typed);
    ASSERT_EQ(got.has_value(), c.x.has_value()) << c.typed;
    if (!got) continue;
    EXPECT_EQ(got->x, *c.x) << c.typed;
    EXPECT_EQ(got->y, c.y) << c.typed;
  }
}

class LookPanelTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    // The list starts from the common prompt texts, so the file written below holds them beside
    // the panel's own.
    testing::MessageList texts = testing::prompt_texts();
    texts.push_back({"fontah", "LOOK: press a\nline.\nOutline\nInside\nShadow\nShadow offset x, y\nSmooth edges\n\nDone"});
    texts.push_back({"qfontc", "OFF"});
    texts.push_back({"qfontd", "ON"});
    texts.push_back({"qfontk", "COLR"});
    texts.push_back({"qfontl", "TXTR"});
    texts.push_back({"qfontm", "BUFR"});
    texts.push_back({"qfonte", "OFF"});
    texts.push_back({"qfontf", "THIN"});
    texts.push_back({"qfontg", "THICK"});
    texts.push_back({"qfonth", "LINETOOL"});
    texts.push_back({"polys", "No buffer."});
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    register_tools(*ctx, kFontsTools);
  }
  PolyLook& look() { return ctx->get<OutlineRenderState>().look; }
};

TEST_F(LookPanelTest, PlaybackSetsTheSixValues) {
  play("\nfntlook -1 -1 \n*PolyLook 2 3 1 5 -3 1");
  // The script line carries six values; the seventh field, 4, does not come from it.
  const PolyLook want{2, 3, 1, 5, -3, 1, 4};
  EXPECT_EQ(look(), want);
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(script_mode(*ctx), kInteractive);
}

TEST_F(LookPanelTest, FiveValuesAreAScriptError) {
  const PolyLook before = look();
  tablet->press();  // the script error's message waits for one
  play("\nfntlook -1 -1 \n*PolyLook 2 3 1 5 -3");
  // A line that is one value short is refused as a whole: the five values it does have are not
  // applied either.
  EXPECT_EQ(look(), before);
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_TRUE(tablet->samples.empty()) << "the error was shown and acknowledged";
}

}  // namespace
}  // namespace pictra

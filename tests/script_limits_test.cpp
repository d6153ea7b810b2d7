// Scripts that no recording makes, played through the whole program with
// the shipped menu: each must end at once, normally or with the script
// error, whatever numbers and however many heads it holds.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/registry.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr const char* kScriptError = "does not hold what this";

class ScriptLimitsTest : public ::testing::Test {
 protected:
  testing::RunResult play(const std::string& script) {
    h.write_data_file("T.ANM", script);
    return h.run({"--headless", "T.ANM"});
  }
  static bool script_error_shown(const testing::RunResult& r) {
    return r.screen.find(kScriptError) != std::string::npos;
  }
  testing::Harness h;
};

TEST_F(ScriptLimitsTest, HeadsNestedInTagReadsEndInAScriptErrorNotAStackOverflow) {
  // Each pause reads its number tag and finds the next pause's head there,
  // which runs inside it before the number is read.
  std::string script = "\n_anim -1 -1 ";
  for (int i = 0; i < 20000; ++i) script += "\nanmsgp -1 -1 ";
  const testing::RunResult r = play(script);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(script_error_shown(r)) << r.screen;
}

TEST_F(ScriptLimitsTest, NumbersOutside16BitsAreAScriptError) {
  struct Case {
    const char* what;
    const char* script;
  };
  const Case cases[] = {
      {"a stroke far outside the picture", "\npen 32767 -1 \n*pad 1 0 2147483647 -2147483648 99999 "},
      {"x beyond 16 bits with the pen", "\npen 5 -1 \n*pad 1 0 2000000000 5 31 "},
      {"x beyond 16 bits with the antialiased pen", "\n_pens -1 -1 \nantipen 5 -1 \n*pad 1 0 2000000000 5 31 "},
      {"y one below the 16-bit range", "\npen 5 -1 \n*pad 1 0 5 -32769 31 "},
      {"a pressure beyond the pen's 0 to 31", "\npen 5 -1 \n*pad 1 0 5 5 32 "},
      {"a tool size beyond 16 bits", "\npen 32768 -1 \n*pad 1 0 5 5 31 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::RunResult r = play(c.script);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(script_error_shown(r)) << r.screen;
  }
}

TEST_F(ScriptLimitsTest, TheLargest16BitNumbersPaintWithinThePicture) {
  // The ends of the 16-bit range are taken: what lands in the picture is
  // painted, the rest clipped, and the script ends normally.
  for (const char* tool : {"pen", "antipen"}) {
    SCOPED_TRACE(tool);
    const testing::RunResult r = play(std::string("\n_pens -1 -1 \n") + tool +
                                      " 32767 -1 \n*pad 1 0 32767 -32768 31 \n*pad 1 0 -32768 32767 31 "
                                      "\n*pad 1 0 100 100 31 \n*pad 0 1 100 100 0 ");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(script_error_shown(r)) << r.screen;
  }
}

TEST_F(ScriptLimitsTest, AnOpenerPlayedOverAndOverKeepsOneCopyOfItsTable) {
  std::size_t tables_after = 0;
  h.at_end = [&](Context& ctx) { tables_after = ctx.get<ToolRegistry>().tables.size(); };
  play("\n_anim -1 -1 ");
  const std::size_t once = tables_after;
  ASSERT_GE(once, 2u);  // the base table and the animation group's at least
  std::string script;
  for (int i = 0; i < 60000; ++i) script += "\n_anim -1 -1 ";
  const testing::RunResult r = play(script);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(script_error_shown(r)) << r.screen;
  EXPECT_EQ(tables_after, once);
}

}  // namespace
}  // namespace pictra

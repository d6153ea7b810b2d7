/*
 * Calls the setup tools directly on the fixture's context, then checks the settings, prompt box,
 * sounds and images they leave behind. A tool's answers must be ready before it is called, either
 * as a press queued on the tablet or as a script started with play(), whose lines are used up in
 * order. Text that a tool clears before returning is checked through last_box or a hook on tablet
 * reads, while box() gives what is still shown.
 */
#include "config/setup_tools.hpp"

#include <gtest/gtest.h>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "config/tests/setup_fixture.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "paint/colour.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {
namespace {

// Keeps the time of each tone.
class TimedSpeaker final : public platform::Speaker {
 public:
  explicit TimedSpeaker(platform::Clock& clock) : clock_(clock) {}
  std::vector<std::pair<int, std::int32_t>> played;  // divisor, time

 protected:
  // The clock is read at the moment of the call, so two entries can be subtracted to get the time
  // between their tones.
  void play(const platform::Tone& t) override { played.emplace_back(t.divisor, clock_.hundredths()); }

 private:
  platform::Clock& clock_;
};

class SetupTools : public testing::SetupTest {
 protected:
  // Plays the script text: the tools read their answers from it.
  void play(const std::string& script) {
    h.write_data_file("TOOLS.ANM", script);
    platform::File f = h.platform().dos.open("TOOLS.ANM", platform::OpenMode::kRead);
    // A failed assertion leaves only this helper, before playback starts; the calling test goes
    // on.
    ASSERT_TRUE(f);
    start_playback(*ctx, std::move(f), "TOOLS.ANM");
  }
  // The prompt box's first row.
  std::string first_row(const std::string& text) { return text.substr(0, text.find('\n')); }
  Settings& settings() { return ctx->get<Settings>(); }
};

TEST_F(SetupTools, TheSetupGroupRegistersTheToolsThatAreBuilt) {
  register_tools(*ctx, kSetupTools);
  for (const char* name : {"curfst", "defcur", "beloff", "chgbkg", "percent", "setext", "freeit"}) {
    EXPECT_NE(lookup_tool(*ctx, name), nullptr) << name;
  }
}

TEST_F(SetupTools, CurfstSwitchesTheEarlyCursorAndSaysWhichWay) {
  ASSERT_EQ(settings().curd, 1);
  // The tool ends by asking for a press, so one is queued before each call.
  tablet->press();
  curfst(*ctx);
  EXPECT_EQ(settings().curd, 0);
  // All nine rows are compared: two of text, six empty, and the request for a press on the last.
  EXPECT_EQ(last_box, "The cursor now shows only once the\npen moves.\n\n\n\n\n\n\nPress anywhere to go on.\n");
  tablet->press();
  curfst(*ctx);
  EXPECT_EQ(settings().curd, 1);
  EXPECT_EQ(first_row(last_box), "The cursor now shows as soon as");
  EXPECT_EQ(box(), std::string(9, '\n'));  // cleared once acknowledged
}

TEST_F(SetupTools, BeloffTurnsTheBellOffSilentlyAndOnWithTwoBeeps) {
  auto speaker = std::make_unique<TimedSpeaker>(*h.platform().clock);
  // Taken before ownership passes to the platform; the reference stays valid because only the
  // pointer moves, not the speaker.
  TimedSpeaker& log = *speaker;
  h.platform().speaker = std::move(speaker);
  beloff(*ctx);
  EXPECT_EQ(settings().bell, 0);
  EXPECT_TRUE(log.played.empty());
  beloff(*ctx);
  EXPECT_EQ(settings().bell, 1);
  ASSERT_EQ(log.played.size(), 2u);
  EXPECT_EQ(log.played[0].first, 500);
  EXPECT_EQ(log.played[1].first, 1000);
  EXPECT_GE(log.played[1].second - log.played[0].second, 20);
}

TEST_F(SetupTools, ChgbkgMakesThePickedColourTheBackground) {
  play("*col -2128394905 ");  // 0x81234567: the mask bit comes along
  chgbkg(*ctx);
  EXPECT_EQ(ctx->get<ColourState>().background, 0x81234567u);
  EXPECT_EQ(ctx->get<Pixels>().background_colour, 0x81234567u);
  // The setting is signed: 0x81234567 is 2166572391 unsigned and -2128394905 as a 32-bit signed
  // value, the number given in the script.
  EXPECT_EQ(settings().bcol, static_cast<std::int32_t>(0x81234567u));
}

TEST_F(SetupTools, PercentSwitchesTheReadoutsAndSaysWhichWay) {
  percent(*ctx);
  EXPECT_EQ(settings().prcnt, 1);
  // No press is queued here: unlike curfst, percent returns with its message still in the box.
  EXPECT_EQ(first_row(box()), "Colour figures are now in percent.");
  percent(*ctx);
  EXPECT_EQ(settings().prcnt, 0);
  EXPECT_EQ(first_row(box()), "Colour figures are now 0 to 255.");
}

// Row r from 1 to 8 offers colour 2(r - 1) up to column 18 and the next higher one from column 19,
// so row 4, column 5 gives 6 and row 8, column 30 gives 15. Other rows and other regions give -1.
TEST(SetextColour, TheRowAndTheHalfOfThePressPickTheColour) {
  struct Case {
    int region, item, column;
    int colour;
  };
  const Case cases[] = {
      {7, 1, 1, 0},   {7, 1, 18, 0},  {7, 1, 19, 1},  {7, 1, 38, 1},  {7, 4, 5, 6},
      {7, 8, 10, 14}, {7, 8, 30, 15}, {7, 0, 5, -1},  // the caption row
      {7, 9, 5, -1},  {3, 2, 5, -1},  {-1, 2, 5, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setext_colour(c.region, c.item, c.column), c.colour) << c.region << "/" << c.item << "/" << c.column;
  }
}

TEST_F(SetupTools, SetextChoosesTheFourColoursInTurnAndAsksAgainAfterAMiss) {
  // Picture x 125 is text column 18 (left of the middle), 126 column 19.
  play("*phit 7 0 0 0 125 0 31 "     // the caption row: asked again
       "*phit 3 2 0 0 125 0 31 "     // outside the box: asked again
       "*phit 7 1 0 0 125 0 31 "     // frames and titles: row 1, left
       "*phit 7 2 0 0 126 0 31 "     // normal text: row 2, right
       "*phit 7 8 0 0 500 0 31 "     // bright: row 8, right
       "*phit 7 4 0 0 0 0 31 ");     // warnings: row 4, left
  std::vector<platform::Cell> cells;  // row 1 and row 8 as first shown
  std::string caption_rows;
  tablet->on_read = [&] {
    // The box is cleared by the time setext returns, so its look is caught at the first tablet
    // read; later reads must not overwrite it.
    if (!cells.empty()) return;
    for (int row : {prompt_screen_row(1), prompt_screen_row(8)}) {
      for (int col : {1, 19, 20, 38}) cells.push_back(h.platform().screen.get(col, row));
    }
    caption_rows = box();
  };
  setext(*ctx);
  EXPECT_EQ(settings().line, 0);
  EXPECT_EQ(settings().text, 3);
  EXPECT_EQ(settings().brite, 15);
  EXPECT_EQ(settings().bad, 6);
  // The caption twice on each row, its halves in the row's two colours.
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[0], (platform::Cell{'F', 0}));
  EXPECT_EQ(cells[1].attr, 0);
  EXPECT_EQ(cells[2], (platform::Cell{'F', 1}));
  EXPECT_EQ(cells[3].attr, 1);
  EXPECT_EQ(cells[4], (platform::Cell{'F', 14}));
  EXPECT_EQ(cells[6], (platform::Cell{'F', 15}));
  EXPECT_EQ(first_row(caption_rows), "Press the colour you want for:");
  // The caption has 17 characters and two spaces follow it, so the second copy starts 19 columns
  // after the first: screen column 20, where cells[2] holds its 'F'.
  EXPECT_NE(caption_rows.find("Frames and titles  Frames and titles"), std::string::npos) << caption_rows;
  EXPECT_EQ(box(), std::string(9, '\n'));
}

TEST_F(SetupTools, FreeitReleasesTheScratchImagesOnlyOnAPressInTheBox) {
  ImageStore& store = ctx->get<ImageStore>();
  ASSERT_TRUE(store.set_up());
  ASSERT_TRUE(store.reserve_scratch_image());
  play("*phit 0 0 0 0 100 100 31 *phit 7 4 0 0 100 100 31 ");
  // Each call uses up one press of the script: the first falls in region 0 and keeps the image,
  // the second in region 7, the prompt box.
  freeit(*ctx);
  EXPECT_NE(store.scratch_image(), nullptr);
  freeit(*ctx);
  EXPECT_EQ(store.scratch_image(), nullptr);
  EXPECT_EQ(box(), std::string(9, '\n'));
}

TEST_F(SetupTools, DefcurGivesTheCustomCursorBack) {
  ImageStore& store = ctx->get<ImageStore>();
  ASSERT_TRUE(store.set_up());
  CustomCursor& cursor = ctx->get<CustomCursor>();
  cursor.image = store.make(4, 4);
  cursor.under = store.make(4, 4);
  settings().curs = 1;
  defcur(*ctx);
  EXPECT_FALSE(cursor.in_use());
  EXPECT_FALSE(cursor.under);
  EXPECT_EQ(settings().curs, 0);
  // The log keeps growing through the test, so the second call below brings it to two tones.
  EXPECT_EQ(h.platform().speaker->log(), (std::vector<platform::Tone>{{1000, 1}}));
  // Without a custom cursor only the feedback is given.
  defcur(*ctx);
  EXPECT_EQ(h.platform().speaker->log().size(), 2u);
}

}  // namespace
}  // namespace pictra

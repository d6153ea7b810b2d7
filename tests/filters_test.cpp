// The image-processing tools through the whole program: hand-written
// scripts play the tools on a test picture (set by a test tool, "tpic"),
// the soften and sharpen filters are held against ImageMagick's
// convolution, an escape in the middle of a filter is checked against the
// picture before it, and a recording of several filters plays back to the
// same frame memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "image/filter_tools.hpp"
#include "image/filters.hpp"
#include "paint/disc.hpp"
#include "platform/hardware.hpp"
#include "tests/fixtures/pictures.hpp"
#include "tests/fixtures/typed_keys.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;

// A picture with noise and smooth parts, the same in every run.
std::vector<std::uint32_t> test_picture() {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 0x3F);
      const int r = (x * 255 / (kWidth - 1) + noise) & 0xFF;
      const int g = (y * 255 / (kHeight - 1)) ^ ((x / 16 + y / 16) % 2 ? 0x40 : 0);
      const int b = static_cast<int>((seed >> 8) & 0xFF);
      p[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = make_colour(r, g, b);
    }
  }
  return p;
}

void tpic(Context& ctx) {
  const std::vector<std::uint32_t> p = test_picture();
  for (int y = 0; y < kHeight; ++y) {
    std::copy(p.begin() + y * kWidth, p.begin() + (y + 1) * kWidth, ctx.platform.board->row(y));
  }
}

// The screen rows of a run's frame memory.
std::vector<std::uint32_t> screen_of(const testing::RunResult& r) {
  return std::vector<std::uint32_t>(r.frame.begin(), r.frame.begin() + kWidth * kHeight);
}

// ---- An escape that arrives while a filter works ----
//
// The screen's locator is wrapped for the tool's run: the first read of
// row kEscapeRow (the filters read whole rows from column 0) puts an Esc
// in the keyboard queue, which the filter finds at its next row.
constexpr int kEscapeRow = 200;
platform::Keyboard* g_keyboard = nullptr;
bool g_fired = false;

std::uint32_t* escaping_locator(Image& image, int x, int y) {
  if (!g_fired && x == 0 && y == kEscapeRow) {
    g_fired = true;
    g_keyboard->push(platform::Keyboard::kEsc);
  }
  return locate_screen(image, x, y);
}

template <void (*Tool)(Context&)>
void with_escape(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  g_keyboard = &ctx.platform.keyboard;
  g_fired = false;
  struct Restore {
    Pixels& px;
    ~Restore() { px.screen.locator = &locate_screen; }
  } restore{px};
  px.screen.locator = &escaping_locator;
  Tool(ctx);
}

// Steps from grey 50 to grey 150: at column 100, and at row 20.
void paint_step(Context& ctx, bool across_rows) {
  for (int y = 0; y < kHeight; ++y) {
    std::uint32_t* row = ctx.platform.board->row(y);
    for (int x = 0; x < kWidth; ++x) row[x] = (across_rows ? y < 20 : x < 100) ? 0x00323232 : 0x00969696;
  }
}
void tstepv(Context& ctx) { paint_step(ctx, false); }
void tsteph(Context& ctx) { paint_step(ctx, true); }

const ToolEntry kTestTools[] = {{tpic, "tpic"},
                                {tstepv, "tstepv"},
                                {tsteph, "tsteph"},
                                {with_escape<avebox>, "escsoft"},
                                {with_escape<defocus_tool>, "escdefo"},
                                {with_escape<brtbox>, "escbrt"},
                                {nullptr, ""}};

// A box entry's presses: line 5 (the whole picture) or two corners, then
// a press on the prompt box that takes the box.
const std::string kWholePicture = "\n*phit 7 5 1 0 10 300 31 \n*phit 7 8 1 0 10 300 31 ";
std::string corners(int x1, int y1, int x2, int y2) {
  return "\n*phit -1 100 1 0 " + std::to_string(x1) + " " + std::to_string(y1) + " 31 \n*phit -1 100 1 0 " +
         std::to_string(x2) + " " + std::to_string(y2) + " 31 \n*phit 7 8 1 0 10 300 31 ";
}

class FilterScript : public ::testing::Test {
 protected:
  void SetUp() override {
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kImageProcTools);
      register_tools(ctx, kTestTools);
    };
  }
  testing::RunResult play(const std::string& script) {
    h.write_data_file("T.ANM", "\ntpic -1 -1 " + script);
    // The waits for the pen's release read a hovering pen; when the
    // samples are used up, after the script, the run ends.
    for (int i = 0; i < 300; ++i) h.pen(1, 1000, 1000);
    testing::RunResult r = h.run({"--headless", "T.ANM"});
    EXPECT_EQ(r.exit_code, 0) << r.console;
    return r;
  }
  testing::Harness h;
};

// ---- Against ImageMagick ----

bool have_imagemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

std::string kernel(double centre, double neighbour) {
  std::ostringstream k;
  k.precision(10);
  k << "3x3: ";
  for (int i = 0; i < 9; ++i) k << (i ? "," : "") << (i == 4 ? centre : neighbour);
  return k.str();
}

int largest_difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    most = std::max({most, std::abs(red(a[i]) - red(b[i])), std::abs(green(a[i]) - green(b[i])),
                     std::abs(blue(a[i]) - blue(b[i]))});
  }
  return most;
}

TEST_F(FilterScript, SoftenAndSharpenOfTheWholeScreenAgreeWithImageMagick) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::filesystem::path in = h.root() / "in.ppm";
  const std::filesystem::path out = h.root() / "out.ppm";
  testing::write_ppm(in, test_picture(), kWidth, kHeight);
  struct Case {
    const char* tool;
    int level;
  };
  for (const Case c : {Case{"avebox", 100}, Case{"avebox", 25}, Case{"avebox", 1}, Case{"trsbox", 100},
                       Case{"trsbox", 25}, Case{"trsbox", 1}}) {
    const int s = filter_strength(c.level);
    const bool soften = std::string(c.tool) == "avebox";
    const std::string k = soften ? kernel(1 - s / 16.0, s / 128.0) : kernel(1 + s / 2.0, -s / 16.0);
    const std::string command = "convert '" + in.string() + "' -virtual-pixel edge -morphology Convolve '" + k +
                                "' -depth 8 '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const testing::RunResult r = play("\nsetlevl -1 -1 \n*nr " + std::to_string(c.level) + " \n" + c.tool +
                                      " -1 -1 " + kWholePicture);
    const std::vector<std::uint32_t> ours = screen_of(r);
    EXPECT_NE(ours, test_picture()) << c.tool << " " << c.level << " changed nothing";
    EXPECT_LE(largest_difference(ours, testing::read_ppm(out, kWidth, kHeight)), 1) << c.tool << " at level " << c.level;
  }
}

// ---- No memory for the result ----

TEST_F(FilterScript, WithoutRoomForTheResultTheWindowFiltersAndDefocusChangeNothing) {
  // No expanded memory, and a box too large for conventional memory.
  for (const std::string& script : {"\navebox -1 -1 " + corners(10, 20, 400, 300),
                                    "\ndefocus -1 -1 \n*nr 2 " + corners(10, 20, 400, 300)}) {
    h.platform().ems = std::make_unique<platform::Ems>(0);
    const testing::RunResult r = play(script);
    EXPECT_TRUE(screen_of(r) == test_picture()) << script;
    EXPECT_NE(r.screen.find("Not enough memory for this."), std::string::npos) << r.screen;
  }
}

// ---- Escape ----

TEST_F(FilterScript, AnEscapeDuringAWindowFilterOrTheDefocusLeavesThePicture) {
  const std::vector<std::uint32_t> before = test_picture();
  for (const std::string& script : {"\nescsoft -1 -1 " + corners(10, 20, 400, 300),
                                    "\nescdefo -1 -1 \n*nr 2 " + corners(10, 20, 400, 300)}) {
    const testing::RunResult r = play(script);
    EXPECT_TRUE(screen_of(r) == before) << script;
  }
  // Without the escape the same filters do change the box.
  EXPECT_FALSE(screen_of(play("\navebox -1 -1 " + corners(10, 20, 400, 300))) == before);
}

TEST_F(FilterScript, AnEscapeDuringADirectFilterKeepsTheRowsDone) {
  const std::vector<std::uint32_t> before = test_picture();
  const testing::RunResult r = play("\nescbrt -1 -1 \n*nr 40 " + corners(10, 20, 400, 300));
  const std::vector<std::uint32_t> after = screen_of(r);
  const auto at = [](const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool done = x >= 10 && x <= 400 && y >= 20 && y <= kEscapeRow;
      const std::uint32_t want = done ? brighten(at(before, x, y), 40) : at(before, x, y);
      ASSERT_EQ(at(after, x, y), want) << x << "," << y;
    }
  }
}

// ---- The direct filters through their dialogues ----

TEST_F(FilterScript, DirectFiltersChangeTheBoxAndNothingElse) {
  const std::vector<std::uint32_t> before = test_picture();
  const std::uint32_t grey = 0x00808080, dark = 0x00202020, light = 0x00E0E0E0, low = 0x00100000,
                      high = 0x0000F000;
  const std::string col = "\n*col ";
  struct Case {
    std::string script;
    std::function<std::uint32_t(std::uint32_t)> expected;
  };
  const Case cases[] = {
      {"\nbrtbox -1 -1 \n*nr -30 ", [](std::uint32_t p) { return brighten(p, -30); }},
      {"\nclrflt -1 -1 \n*nr 20 \n*nr -10 \n*nr 5 ", [](std::uint32_t p) { return colour_filter(p, 20, -10, 5); }},
      {"\npstbox -1 -1 \n*nr 5 ", [](std::uint32_t p) { return posterise(p, 5); }},
      {"\nmonoch -1 -1 ", [](std::uint32_t p) { return pictra::grey(p); }},
      // The background colour 0x000010 below the pick, the current colour 15 from it up.
      {"\nusrcol -1 -1 " + col + "15 \nbkgcol -1 -1 " + col + "16 \nthresh -1 -1 " + col + std::to_string(grey) + " ",
       [](std::uint32_t p) { return threshold(p, 128, 16u, 15u); }},
      // A press elsewhere than the prompt box: two picks, onto black and white.
      {"\ncstrch -1 -1 \n*phit -1 100 1 0 5 5 31 " + col + std::to_string(light) + col + std::to_string(dark) + " ",
       [=](std::uint32_t p) { return stretch(p, stretch_ranges(dark, light, 0, 0x00FFFFFF)); }},
      // A press in the prompt box: four picks.
      {"\ncstrch -1 -1 \n*phit 7 3 1 0 5 300 31 " + col + std::to_string(dark) + col + std::to_string(light) + col +
           std::to_string(high) + col + std::to_string(low) + " ",
       [=](std::uint32_t p) { return stretch(p, stretch_ranges(dark, light, low, high)); }},
  };
  for (const Case& c : cases) {
    const testing::RunResult r = play(c.script + corners(30, 40, 330, 240));
    const std::vector<std::uint32_t> after = screen_of(r);
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t was = before[static_cast<std::size_t>(y * kWidth + x)];
        const bool inside = x >= 30 && x <= 330 && y >= 40 && y <= 240;
        const std::uint32_t want = inside ? c.expected(was) : was;
        changed += want != was;
        ASSERT_EQ(after[static_cast<std::size_t>(y * kWidth + x)], want) << c.script << " at " << x << "," << y;
      }
    }
    EXPECT_GT(changed, 1000) << c.script;
  }
}

// ---- The emboss tools through the box ----

TEST_F(FilterScript, EmbossOfAStepLitFromEitherSideUsesTheOriginalNeighbours) {
  // A step from 50 to 150 at column 100 ("tstepv") or at row 20
  // ("tsteph"); the current colour grey 100 (its value 100), level 25
  // (factor 3). Where the neighbour towards the light is across the step
  // I is 100 + 3 x 100 = 400, held to 255, or 100 - 300, held to 0; one
  // pixel further on the neighbour is on the same side (I = 100) as the
  // box was, though it has been embossed already: read embossed, it would
  // give 0 or 250 there.
  const std::string colour = "\nusrcol -1 -1 \n*col " + std::to_string(0x00646464) + " ";
  struct Case {
    const char* step;
    int direction;
    int x, y;
    int value;
  };
  for (const Case c : {Case{"tstepv", 1, 100, 20, 255}, Case{"tstepv", 1, 101, 20, 100},
                       Case{"tstepv", 1, 99, 20, 100},  Case{"tstepv", 4, 99, 20, 0},
                       Case{"tstepv", 4, 98, 20, 100},  Case{"tstepv", 4, 100, 20, 100},
                       Case{"tsteph", 2, 80, 20, 255},  Case{"tsteph", 2, 80, 21, 100},
                       Case{"tsteph", 8, 80, 19, 0},    Case{"tsteph", 8, 80, 18, 100},
                       Case{"tsteph", 9, 80, 19, 0},    Case{"tsteph", 9, 80, 18, 100}}) {
    const testing::RunResult r = play("\n" + std::string(c.step) + " -1 -1 " + colour + "\nemboss -1 -1  *rf " +
                                      std::to_string(c.direction) + " " + corners(50, 10, 150, 30));
    EXPECT_EQ(r.pixel(c.x, c.y), make_colour(c.value, c.value, c.value))
        << c.step << " code " << c.direction << " at " << c.x << "," << c.y;
  }
}

// ---- The soften brush ----

TEST_F(FilterScript, TheSoftenBrushSoftensUnderItsDiscOnly) {
  // Size 4: the brushes' disc of radius 3 at (200, 150), at level 25.
  const testing::RunResult r = play("\navebsh 4 -1 \n*pad 1 0 200 150 31 ");
  const std::vector<std::uint32_t> before = test_picture();
  const auto at = [&](int x, int y) { return before[static_cast<std::size_t>(y * kWidth + x)]; };
  const std::vector<int> half = disc_half_widths(3, 17, 20);
  WindowParams soften;
  soften.strength = filter_strength(25);
  int changed = 0;
  for (int y = 140; y <= 160; ++y) {
    for (int x = 190; x <= 210; ++x) {
      const int k = std::abs(y - 150);
      const bool inside = k < static_cast<int>(half.size()) && std::abs(x - 200) <= half[static_cast<std::size_t>(k)];
      std::uint32_t want = at(x, y);
      if (inside) {
        const std::uint32_t above[3] = {at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1)};
        const std::uint32_t row[3] = {at(x - 1, y), at(x, y), at(x + 1, y)};
        const std::uint32_t below[3] = {at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)};
        window_filter_row(soften, above, row, below, 1, &want);
      }
      changed += want != at(x, y);
      ASSERT_EQ(r.pixel(x, y), want) << x << "," << y;
    }
  }
  EXPECT_GT(changed, 20);
}

// ---- Recorded and played ----

// "pen" stands for the start-up tool, which the test menu does not open.
void quiet(Context&) {}
const ToolEntry kStartTool[] = {{quiet, "pen"}, {nullptr, ""}};

class FilterRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "E _imgprc\nperm 4\ntool Pen pen\n"
                     "group G1\nset S1\ntool Record stanim\ntool End endanm\n"
                     "group G2\nset S2\ntool Level setlevl\ntool Soften avebox\ntool Edges edgtrce\n"
                     "tool Emboss emboss\ntool Stretch cstrch\ntool Defocus defocus\ntool Picture tpic\n"
                     "tool EscSoften escsoft\n");
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kSetupTools);
      register_tools(ctx, kTestTools);
      register_tools(ctx, kStartTool);
      keys.install(ctx);
    };
  }
  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    pen.new_run();
    keys.expect_all_typed();
    return r;
  }
  void box(int x1, int y1, int x2, int y2) {
    pen.press_picture(x1, y1);
    pen.press_picture(x2, y2);
    pen.press_menu(7, 8);
  }

  testing::Harness h;
  testing::PenSession pen{h};
  testing::KeysWhenShown keys;
};

TEST_F(FilterRecording, APlayedRecordingOfTheFiltersGivesTheSameFrameMemory) {
  pen.press_menu(4, 0);      // Record
  pen.press_menu(7, 1, 29);  // DEFAULT.ANM
  pen.press_menu(5, 6);      // Picture
  pen.press_menu(5, 0);      // Level
  keys.type_when("Strength of the soften", "60\r");
  pen.hovers(3);
  pen.press_menu(5, 1);  // Soften, the whole picture
  pen.press_menu(7, 5);
  pen.press_menu(7, 8);
  pen.press_menu(5, 2);  // Edges, the first rule
  pen.press_menu(7, 2);
  box(100, 100, 200, 180);
  pen.press_menu(5, 3);  // Emboss, lit from the left
  pen.to_picture();
  pen.hovers(3, 300, 100);
  pen.sample(3, 300, 100);
  pen.sample(3, 320, 101);
  pen.sample(3, 340, 102);
  pen.hovers(2, 340, 102);
  box(250, 50, 400, 150);
  pen.press_menu(5, 4);  // Stretch between two picked colours
  pen.press_picture(5, 5);
  pen.press_picture(20, 390);
  pen.press_picture(500, 10);
  box(0, 200, 300, 390);
  pen.press_menu(5, 5);  // Defocus
  keys.type_when("Defocus radius:", "3\r");
  pen.hovers(3);
  box(40, 300, 120, 340);
  pen.press_menu(4, 1);  // End
  const testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  const std::string script = h.read_data_file("DEFAULT.ANM");
  for (const char* head : {"\ntpic ", "\nsetlevl ", "\navebox ", "\nedgtrce ", "\nemboss ", "\ncstrch ",
                           "\ndefocus ", "*rf 1 ", "\n*nr 60 ", "\n*nr 3 "}) {
    EXPECT_NE(script.find(head), std::string::npos) << head << " in\n" << script;
  }
  EXPECT_FALSE(screen_of(recorded) == test_picture()) << "the filters changed nothing";

  // Played in a fresh run: the tools' waits for the release read the
  // hovering pen, and the end of the script waits for a press.
  pen.hovers(300);
  pen.press_menu(100, 100);
  const testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
}

TEST_F(FilterRecording, AnEscapeTakesTheFrameOffWithTheFilter) {
  // Interactive, so the box's band and the frame two pixels outside it are
  // drawn on the picture, and must both come off.
  pen.press_menu(5, 6);  // Picture
  pen.press_menu(5, 7);  // the soften that an Esc stops at row 200
  box(100, 150, 300, 260);
  const testing::RunResult r = run({"--headless"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_TRUE(screen_of(r) == test_picture());
}

}  // namespace
}  // namespace pictra

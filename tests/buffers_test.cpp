// The image buffers through the whole program: the tools of the _images
// group run by name from the registry by a driver tool the artist presses,
// or from a script on the command line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/registry.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "paint/pipeline.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {
namespace {

using Step = std::function<void(Context&)>;

// The driver's steps, and what they wrote down.
struct Drive {
  std::vector<Step> steps;
  std::vector<std::string> seen;
};

void drive_tool(Context& ctx) {
  Drive& drive = ctx.get<Drive>();
  for (const Step& step : drive.steps) step(ctx);
}

// Writes down the prompt box and the number of buffers (for scripts).
void look_tool(Context& ctx) {
  ctx.get<Drive>().seen.push_back(testing::prompt_box_text(ctx.platform.screen) + "|" +
                                  std::to_string(ctx.get<Buffers>().count()));
}

void quiet_tool(Context&) {}

// "pen" stands for the start-up tool, which the test menu does not open.
const ToolEntry kTestTools[] = {
    {drive_tool, "drive"}, {look_tool, "look"}, {quiet_tool, "pen"}, {nullptr, ""}};

void run_tool(Context& ctx, const char* name) {
  const ToolEntry* entry = lookup_tool(ctx, name);
  ASSERT_NE(entry, nullptr) << name;
  entry->handler(ctx);
}

// Text columns of a screen row given as UTF-8 (the frames take more than
// a byte a column).
std::string columns(const std::string& row, int from, int count) {
  std::string out;
  int col = 0;
  for (std::size_t i = 0; i < row.size(); ++col) {
    std::size_t n = 1;
    while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
    if (col >= from && col < from + count) out += row.substr(i, n);
    i += n;
  }
  return out;
}

// The image-buffer item of the status line as the artist reads it.
std::string buffer_item(Context& ctx) {
  std::string item;
  for (int col = 21; col <= 38; ++col) item += static_cast<char>(ctx.platform.screen.get(col, 5).ch);
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

std::uint32_t pattern(int tag, int x, int y) {
  return static_cast<std::uint32_t>(tag) << 20 ^ static_cast<std::uint32_t>(y) << 9 ^ static_cast<std::uint32_t>(x);
}

void paint(Image& image, int tag) {
  for (int y = 0; y < image.height; ++y) {
    std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) row[x] = pattern(tag, x, y);
  }
}

std::string differs(Image& image, int tag) {
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) {
      if (row[x] != pattern(tag, x, y)) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return {};
}

class BuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab", "perm 4\ntool Pen pen\ngroup G\nset S\ntool Drive drive\n");
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kTestTools);
      ctx.get<Drive>().steps = steps;
    };
    h.at_end = [this](Context& ctx) { seen = ctx.get<Drive>().seen; };
  }
  // The driver runs `steps` when pressed; the press is queued here, before
  // any the steps need.
  testing::RunResult drive() {
    press(testing::raw_for_row(4, 0));
    return h.run({"--headless"});
  }
  // A press, on a frame line unless placed.
  void press(testing::RawPoint p = {1000, 1000}) {
    h.pen(1, p.x, p.y);
    h.pen(3, p.x, p.y);
    h.pen(1, p.x, p.y);
  }
  void step(Step s) { steps.push_back(std::move(s)); }
  void tool(const char* name) {
    step([name](Context& ctx) { run_tool(ctx, name); });
  }

  testing::Harness h;
  std::vector<Step> steps;
  std::vector<std::string> seen;
};

TEST_F(BuffersTest, NumbersFollowTheToolsAndTheStatusLineShowsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"makebuf", "Buffer:1"},
      {"makebuf", "Buffer:2"},
      {"makebuf", "Buffer:3"},  // the list is 3 2 1
      {"selbuf", "Buffer:2"},
      {"selbuf", "Buffer:1"},
      {"selbuf", "Buffer:3"},  // after the last, the first
      {"selbuf", "Buffer:2"},
      {"selbuf", "Buffer:1"},
      {"delbuf", "Buffer:3"},  // the last deleted: the first becomes current
      {"selbuf", "Buffer:2"},
      {"delbuf", "Buffer:3"},
      {"makebuf", "Buffer:4"},  // not 2: numbers are not handed out again
      {"delbuf", "Buffer:3"},
      {"delbuf", "Buffer:NONE"},
      {"makebuf", "Buffer:5"},
  };
  tool("_images");
  for (const auto& [name, want] : cases) {
    step([name = name](Context& ctx) {
      run_tool(ctx, name);
      ctx.get<Drive>().seen.push_back(std::string(name) + " " + buffer_item(ctx));
    });
  }
  testing::RunResult r = drive();
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], std::string(cases[i].first) + " " + cases[i].second) << "step " << i;
  }
}

TEST_F(BuffersTest, APressOnTheBufferFieldSelectsTheNextBuffer) {
  tool("_images");
  tool("makebuf");
  tool("makebuf");
  int current = 0;
  h.at_end = [&](Context& ctx) { current = ctx.get<Buffers>().current()->number; };
  press(testing::raw_for_row(4, 0));  // the driver
  press(testing::raw_for_row(9, 3));  // the image-buffer row of the mode area
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(columns(r.row(5), 21, 9), "Buffer:1 ");
}

TEST_F(BuffersTest, WithoutExpandedMemoryMakebufSaysThereIsNoRoom) {
  h.platform().ems = std::make_unique<platform::Ems>(0);
  h.write_data_file("b.anm", "\n_images -1 -1 \nmakebuf -1 -1 \nlook -1 -1 ");
  press();  // the error box waits for it
  testing::RunResult r = h.run({"--headless", "b.anm"});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("Not enough memory for a new image\nbuffer."), std::string::npos) << seen[0];
  EXPECT_EQ(seen[0].substr(seen[0].rfind('|')), "|0");
}

TEST_F(BuffersTest, SwapbufTwiceIsTheIdentity) {
  tool("_images");
  step([](Context& ctx) { paint(ctx.get<Pixels>().screen, 1); });
  tool("makebuf");
  step([](Context& ctx) { paint(ctx.get<Pixels>().screen, 2); });
  for (int pass = 1; pass <= 2; ++pass) {
    tool("swapbuf");
    step([pass](Context& ctx) {
      const int on_screen = pass == 1 ? 1 : 2;
      EXPECT_EQ(differs(ctx.get<Pixels>().screen, on_screen), "") << "pass " << pass;
      EXPECT_EQ(differs(*ctx.get<Buffers>().current(), 3 - on_screen), "") << "pass " << pass;
    });
  }
  testing::RunResult r = drive();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.pixel(300, 200), pattern(2, 300, 200));
}

TEST_F(BuffersTest, AWholeScreenCopyMapsTheWindowAtMostTwicePerPage) {
  // A 512 x 400 buffer spans 50 pages of 16 KB (51 here, as it starts
  // after the scratch image); a map per row would be 400. A row that
  // crosses a page needs both pages in one window (physical pages 0-1 or
  // 2-3), and the page it enters in the window's second half must start a
  // window for the row that leaves it: two maps per page.
  tool("_images");
  tool("makebuf");
  for (const char* name : {"savebuf", "fetchb", "swapbuf", "getblk"}) {
    step([name](Context& ctx) {
      ctx.platform.ems->reset_map_calls();
      run_tool(ctx, name);
      ctx.get<Drive>().seen.push_back(std::string(name) + " " + std::to_string(ctx.platform.ems->map_calls()));
    });
  }
  testing::RunResult r = drive();
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(seen.size(), 4u);
  for (const std::string& s : seen) {
    const long calls = std::stol(s.substr(s.find(' ') + 1));
    EXPECT_GE(calls, 46) << s << ": every page but the few still shown must come in";
    EXPECT_LE(calls, 2 * 51 + 2) << s;
  }
}

// The pixel state a tool may be in the middle of using.
struct PixelState {
  int test, operation, mask_code, operation_code;
  std::uint32_t write, reference, transparent;
  int numerator, denominator, tolerance, step;
  std::uint32_t blended;  // what the copy form makes of one pair of pixels
  int source_x, source_y, count, row_count;
  bool mirror, row_order;
  int x1, y1, x2, y2;
  const Image* source;
  const Image* destination;
  const Image* target;
  bool operator==(const PixelState&) const = default;
};

PixelState pixel_state(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  const Pipeline& pl = px.pipeline();
  const PipelineParams& p = pl.params();
  return {pl.requested_test(),  pl.requested_operation(), pl.mask_code(), pl.operation_code(),
          p.write_colour,       p.reference_colour,       p.transparent_colour,
          p.numerator,          p.denominator,            p.tolerance,  p.step,
          pl.operate_copy(0x00204060, 0x00A0C0E0),
          px.copy.source_x,     px.copy.source_y,         px.copy.count, px.copy.row_count,
          px.copy.mirror,       px.copy.row_order,
          px.block.x1,          px.block.y1,              px.block.x2,   px.block.y2,
          px.source,            px.destination,           px.target};
}

TEST_F(BuffersTest, CompactionLeavesThePipelineAndTheCopyStateAlone) {
  // 105 pages: the palette image, the scratch image, a 409,600-byte gap,
  // buffer 1, a second gap of the same size and 7,920 bytes at the end.
  // Neither gap holds a new buffer; together they do, once buffer 1 has
  // slid down.
  h.platform().ems = std::make_unique<platform::Ems>(105);
  Image* below = nullptr;
  Image* above = nullptr;
  Image* first = nullptr;
  tool("_images");
  step([&](Context& ctx) {
    paint(ctx.get<Pixels>().screen, 1);
    below = ctx.get<ImageStore>().allocate(512, 200);
  });
  tool("makebuf");
  step([&](Context& ctx) {
    first = ctx.get<Buffers>().current();
    ImageStore& store = ctx.get<ImageStore>();
    above = store.allocate(512, 200);
    ASSERT_TRUE(below != nullptr && above != nullptr);
    store.release(below);
    store.release(above);
  });
  PixelState before{};
  PixelState after{};
  int compactions = 0;
  std::int32_t moved_to = -1;
  step([&](Context& ctx) {
    Pixels& px = ctx.get<Pixels>();
    Pipeline& pl = px.pipeline();
    pl.set_pipeline(test_code::kNear, op_code::kTransparent);
    pl.set_write_colour(0x00123456);
    pl.set_reference_colour(0x00654321);
    pl.set_transparent_colour(0x00010203);
    pl.set_transparency_numerator(37);
    pl.set_tolerance(9);
    pl.set_step(5);
    px.set_block(3, 4, 120, 90);
    px.copy = CopyParams{7, 8, 9, 10, true, true};
    px.source = first;
    px.destination = &px.screen;
    before = pixel_state(ctx);

    ImageStore& store = ctx.get<ImageStore>();
    // The prompt box says "~memor" while the pool moves, then shows what it
    // showed before.
    show(ctx, {"~buffa"});
    const std::string box_before = testing::prompt_box_text(ctx.platform.screen);
    std::string box_during;
    auto real = store.on_compaction;
    store.on_compaction = [&](bool begins) {
      compactions += begins;
      real(begins);
      if (begins) box_during = testing::prompt_box_text(ctx.platform.screen);
    };
    const Image& screen = px.screen;
    EXPECT_NE(ctx.get<Buffers>().make(screen.width, screen.height), nullptr);
    store.on_compaction = real;
    EXPECT_EQ(testing::prompt_box_text(ctx.platform.screen), box_before);
    EXPECT_NE(box_during, box_before);
    after = pixel_state(ctx);
    moved_to = first->pool_offset;
    EXPECT_EQ(differs(*first, 1), "") << "buffer 1 keeps its pixels where it moved";
  });
  testing::RunResult r = drive();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(compactions, 1);
  EXPECT_EQ(moved_to, kPaletteWidth * kPaletteHeight * 4 + 50 * 50 * 4) << "buffer 1 slid down to the scratch image";
  EXPECT_TRUE(before == after);
}

}  // namespace
}  // namespace pictra

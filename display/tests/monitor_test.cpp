/*
 * Checks the picture sent to the monitor against a frame memory of known content, through zoom,
 * pan, live video and overlay, and then the grab, the snapshot and the test card itself. The
 * fixture starts the board and fills its memory with pattern(), so a wrong colour tells which
 * position was read instead. The tests change the board's state and compare monitor_picture() with
 * pattern() or test_card_pixel(). Frame rows count upward while the picture is stored top row
 * first, and shown() turns the row over. The last two tests call the card and the colour controls
 * without a board.
 */
#include "display/monitor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "core/context.hpp"
#include "display/board.hpp"
#include "display/video.hpp"
#include "platform/platform.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

Options headless() {
  Options o;
  o.headless = true;
  return o;
}

// Every frame memory position has a colour of its own.
std::uint32_t pattern(int x, int y) {
  // Red and green take the low eight bits of x and y, blue the ninth bit of each, which keeps
  // positions up to 511 apart. Position (300, 150) gives red 44, green 150, blue 1. The top byte
  // stays 0, so no mask bit is set until a test sets one.
  return (static_cast<std::uint32_t>(x & 255) << 16) | (static_cast<std::uint32_t>(y & 255) << 8) |
         static_cast<std::uint32_t>((x >> 8) | ((y >> 8) << 1));
}

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// Drops the top byte, so a mask or guide bit does not disturb a comparison of colours.
Rgb rgb_of(std::uint32_t p) { return Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}; }

// The monitor pixel at column x of picture row y (row 0 at the bottom).
Rgb shown(const MonitorPicture& pic, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(pic.height - 1 - y) * pic.width + x) * 3;
  return Rgb{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
}

class MonitorTest : public ::testing::Test {
 protected:
  // The pattern goes in after board_startup, so nothing that startup leaves in the memory remains.
  // It also covers the rows from 400 up, which the grab test needs to see left alone.
  void SetUp() override {
    ASSERT_EQ(board_startup(ctx), 0);
    platform::Board& board = *p.board;
    for (int y = 0; y < platform::Board::kRows; ++y)
      for (int x = 0; x < platform::Board::kWidth; ++x) board.row(y)[x] = pattern(x, y);
  }
  // Must stand before ctx: members are built in order of declaration, and ctx is built from p.
  platform::Platform p;
  Context ctx{p, headless()};
};

TEST_F(MonitorTest, UnzoomedItShowsTheScreenRowsTopRowFirst) {
  const MonitorPicture pic = monitor_picture(ctx);
  ASSERT_EQ(pic.width, 512);
  ASSERT_EQ(pic.height, 400);
  EXPECT_EQ(pic.rgb.size(), 512u * 400 * 3);
  // The first bytes are the top row, row 399.
  EXPECT_EQ((Rgb{pic.rgb[0], pic.rgb[1], pic.rgb[2]}), rgb_of(pattern(0, 399)));
  // A sample is enough here; 399 is 57 * 7, so the top row is among the rows compared.
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 512; x += 5) ASSERT_EQ(shown(pic, x, y), rgb_of(pattern(x, y))) << x << "," << y;
}

TEST_F(MonitorTest, ZoomedAndPannedItMagnifiesTheZoomWindow) {
  board_zoom(ctx, +1, 300, 150);
  board_zoom(ctx, +1, 300, 150);
  // Two zoom steps make a factor of 4: the window is 353 - 226 + 1 = 128 columns by 100 rows,
  // which fill 512 by 400.
  const ZoomWindow w = board_zoom_window(ctx);
  ASSERT_EQ(w, (ZoomWindow{226, 114, 353, 213}));
  const MonitorPicture pic = monitor_picture(ctx);
  // The corners of the monitor show the corners of the window, each
  // frame pixel as a 4 x 4 block.
  EXPECT_EQ(shown(pic, 0, 399), rgb_of(pattern(226, 213)));
  EXPECT_EQ(shown(pic, 511, 0), rgb_of(pattern(353, 114)));
  EXPECT_EQ(shown(pic, 3, 399), rgb_of(pattern(226, 213)));
  EXPECT_EQ(shown(pic, 4, 399), rgb_of(pattern(227, 213)));
  EXPECT_EQ(shown(pic, 0, 395), rgb_of(pattern(226, 212)));
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      ASSERT_EQ(shown(pic, x, y), rgb_of(pattern(w.x1 + x / 4, w.y1 + y / 4))) << x << "," << y;

  // A pan moves the view without changing the factor.
  board_pan(ctx, 100, 60);
  // The pan arguments are now the window's lower left corner, and its size is unchanged: 100 + 127
  // = 227 and 60 + 99 = 159.
  const MonitorPicture panned = monitor_picture(ctx);
  EXPECT_EQ(shown(panned, 0, 0), rgb_of(pattern(100, 60)));
  EXPECT_EQ(shown(panned, 511, 399), rgb_of(pattern(227, 159)));

  board_unzoom(ctx);
  EXPECT_EQ(shown(monitor_picture(ctx), 511, 399), rgb_of(pattern(511, 399)));
}

TEST_F(MonitorTest, LiveVideoShowsTheTestCardAndOverlayShowsItThroughTheMask) {
  const VideoAdjust plain;
  board_show_live_video(ctx);
  MonitorPicture pic = monitor_picture(ctx);
  for (int y = 0; y < 400; y += 9)
    for (int x = 0; x < 512; x += 11)
      ASSERT_EQ(shown(pic, x, y), rgb_of(test_card_pixel(x, y, 400, plain))) << x << "," << y;

  platform::Board& board = *p.board;
  board.row(300)[100] |= 0x80000000u;  // mask bit: video shows here
  board.row(300)[101] |= 0x40000000u;  // guide bit only: the picture shows
  board_show_overlay(ctx);
  pic = monitor_picture(ctx);
  EXPECT_EQ(shown(pic, 100, 300), rgb_of(test_card_pixel(100, 300, 400, plain)));
  // Guards the check before it: if card and pattern had the same colour here, that check would
  // pass even with no video shown.
  EXPECT_NE(rgb_of(test_card_pixel(100, 300, 400, plain)), rgb_of(pattern(100, 300)));
  EXPECT_EQ(shown(pic, 101, 300), rgb_of(pattern(101, 300)));
  EXPECT_EQ(shown(pic, 99, 300), rgb_of(pattern(99, 300)));

  // The mask bit is still set in the memory, but in this mode it has no effect on the picture.
  board_show_frame_buffer(ctx);
  EXPECT_EQ(shown(monitor_picture(ctx), 100, 300), rgb_of(pattern(100, 300)));
}

TEST_F(MonitorTest, WindowPixelsAreTheSamePictureAsPackedWords) {
  p.board->row(250)[300] |= 0x80000000u;
  board_zoom(ctx, +1, 300, 250);
  board_show_overlay(ctx);
  std::vector<std::uint32_t> words;
  int width = 0;
  int height = 0;
  monitor_xrgb(ctx, words, width, height);
  ASSERT_EQ(width, 512);
  ASSERT_EQ(height, 400);
  const MonitorPicture pic = monitor_picture(ctx);
  ASSERT_EQ(words.size(), 512u * 400);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Rgb want{pic.rgb[i * 3], pic.rgb[i * 3 + 1], pic.rgb[i * 3 + 2]};
    ASSERT_EQ(rgb_of(words[i]), want) << i;
    // The mask bit set above must not leak into the top byte of a packed word.
    ASSERT_EQ(words[i] >> 24, 0u) << i;
  }
}

TEST_F(MonitorTest, GrabPutsTheCardIntoTheFrameMemoryAndKeepsTheAttributeByte) {
  platform::Board& board = *p.board;
  board.row(10)[20] = 0x80FFFFFFu;
  board_set_saturation(ctx, 0);  // a black and white card, to see the controls act
  board_grab_frame(ctx);
  const VideoAdjust grey{16, 16, 0};
  // The white is replaced by the card, while the 0x80 in the top byte stays.
  EXPECT_EQ(board.row(10)[20], 0x80000000u | test_card_pixel(20, 10, 400, grey));
  EXPECT_EQ(board.row(399)[200], test_card_pixel(200, 399, 400, grey));
  EXPECT_EQ(board.row(400)[200], pattern(200, 400));  // below the screen: untouched
  for (int x = 0; x < 512; x += 3) {
    const Rgb c = rgb_of(board.row(250)[x]);
    ASSERT_TRUE(c.r == c.g && c.g == c.b) << x;
  }
}

TEST_F(MonitorTest, FieldGrabFillsTheRowsOfOneField) {
  platform::Board& board = *p.board;
  ctx.get<BoardState>().record.capture_mode = 3;  // the odd field
  board_grab_frame(ctx);
  const VideoAdjust plain;
  EXPECT_EQ(board.row(101)[7], test_card_pixel(7, 101, 400, plain));
  // The even row next to it still holds the pattern, so the grab did not fill both fields.
  EXPECT_EQ(board.row(100)[7], pattern(7, 100));
}

TEST_F(MonitorTest, SnapshotIsABinaryPpmOfTheMonitor) {
  testing::Harness h;  // a scratch directory
  // The snapshot is given a bare name, which is looked up from this directory.
  p.dos.set_current_dir(h.data_dir().string());
  board_zoom(ctx, +1, 256, 200);
  ASSERT_TRUE(write_snapshot(ctx, "SNAP.PPM"));
  std::ifstream in(h.data_dir() / "SNAP.PPM", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  const std::string head = "P6\n512 400\n255\n";
  ASSERT_EQ(bytes.size(), head.size() + 512u * 400 * 3);
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  const MonitorPicture pic = monitor_picture(ctx);
  EXPECT_EQ(bytes.substr(head.size()), std::string(pic.rgb.begin(), pic.rgb.end()));
  // Zoomed by 2 about the centre: the top-left pixel is (128, 299).
  EXPECT_EQ(static_cast<unsigned char>(bytes[head.size()]), 128);
  // 299 does not fit a byte, so green holds 299 - 256 = 43.
  EXPECT_EQ(static_cast<unsigned char>(bytes[head.size() + 1]), 299 & 255);
}

TEST(TestCard, BarsRampAndCheckerboardFromTheTop) {
  const VideoAdjust plain;
  struct Case {
    int x;
    int row_from_top;
    Rgb want;
  } cases[] = {
      {32, 100, {191, 191, 191}}, {96, 100, {191, 191, 0}}, {160, 100, {0, 191, 191}},
      {224, 100, {0, 191, 0}},    {300, 100, {191, 0, 191}}, {352, 100, {191, 0, 0}},
      {416, 100, {0, 0, 191}},    {480, 100, {0, 0, 0}},     {10, 300, {0, 0, 0}},
      {40, 300, {17, 17, 17}},    {500, 300, {255, 255, 255}}, {8, 390, {0, 0, 0}},
      {24, 390, {255, 255, 255}}, {0, 100, {255, 255, 255}}, {256, 200, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    // The table counts rows from the top and the card from the bottom: row 100 becomes y 299.
    EXPECT_EQ(rgb_of(test_card_pixel(c.x, 399 - c.row_from_top, 400, plain)), c.want)
        << c.x << "," << c.row_from_top;
  }
  EXPECT_EQ(test_card_pixel(512, 0, 400, plain), 0u);
  EXPECT_EQ(test_card_pixel(0, 400, 400, plain), 0u);
}

TEST(TestCard, ColourControlsActOnTheSignal) {
  const std::uint32_t yellow = 0x00BFBF00;
  const std::uint32_t grey = 0x00808080;
  struct Case {
    const char* name;
    // In the order contrast, hue, saturation, as the cases below show.
    VideoAdjust adjust;
    std::uint32_t in;
    // A predicate, because some cases fix just a relation between components and not an exact
    // colour.
    std::function<bool(Rgb)> holds;
  } cases[] = {
      {"neutral settings pass the signal", {16, 16, 4}, yellow, [](Rgb c) { return c == Rgb{191, 191, 0}; }},
      {"no saturation is grey", {16, 16, 0}, yellow, [](Rgb c) { return c.r == c.g && c.g == c.b; }},
      {"no contrast is black", {0, 16, 4}, yellow, [](Rgb c) { return c == Rgb{0, 0, 0}; }},
      {"more contrast is brighter", {24, 16, 4}, grey, [](Rgb c) { return c.r > 0x80 && c.r == c.g; }},
      {"hue turns the colour", {16, 24, 4}, yellow, [](Rgb c) { return !(c == Rgb{191, 191, 0}); }},
      {"hue leaves grey alone", {16, 3, 4}, grey, [](Rgb c) { return c == Rgb{128, 128, 128}; }},
  };
  for (const auto& c : cases) {
    // The mask bit goes in with the colour and must come out unchanged, whatever the settings.
    const std::uint32_t out = adjust_video(c.in | 0x80000000u, c.adjust);
    EXPECT_TRUE(c.holds(rgb_of(out))) << c.name;
    EXPECT_EQ(out & 0xFF000000u, 0x80000000u) << c.name;
  }
}

}  // namespace
}  // namespace pictra

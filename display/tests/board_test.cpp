#include "display/board.hpp"
#include "display/pixels.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/context.hpp"
#include "platform/platform.hpp"

namespace pictra {
namespace {

Options headless() {
  Options o;
  o.headless = true;
  return o;
}

// Owns the platform and the context of one test. Members are initialised in the order they are
// declared, so platform must stay above ctx, which is built from it.
struct BoardRun {
  using Env = std::map<std::string, std::string>;
  // The body runs after ctx has been built, so the variables given here count only because the
  // board code looks them up when setup is called, not when the context is made.
  explicit BoardRun(Env env = {}) {
    platform.console = std::make_unique<platform::CapturingConsole>();
    platform.env = platform::Environment(std::move(env));
  }
  platform::Platform platform;
  Context ctx{platform, headless()};
  BoardState& state() { return ctx.get<BoardState>(); }
  // Hands out a reference to the live record, so a test can keep it once and still see what later
  // setter calls change.
  const BoardRecord& record() { return state().record; }
};

// Replays the port log as the video controller sees it: an index written
// while the select bit of the control word is clear, then a value (with
// its ninth bit from bit 7 of the control word) while it is set.
std::map<int, int> video_controller_from_log(const std::vector<platform::PortWrite>& log,
                                             std::uint16_t base) {
  // A register written twice keeps its last value, and one never written has no key. Comparing
  // whole maps therefore also checks which registers were left alone.
  std::map<int, int> regs;
  std::uint16_t control = 0;
  // A value that arrives before an index has been written lands under key -1, where a comparison
  // with the expected registers fails instead of hiding it.
  int index = -1;
  for (const auto& w : log) {
    // The control word is written as a word and the video data as a byte, so the width is tested
    // along with the port. The control value is carried forward because it decides how each later
    // data byte is read.
    if (w.port == base + board_port::kControl && w.word) control = w.value;
    if (w.port == base + board_port::kVideoData && !w.word) {
      if (!(control & control_bit::kVideoSelect)) {
        index = w.value;
      } else {
        // Register values have nine bits but the data port takes eight. For 341 (0x155) the byte
        // is 0x55 and the ninth bit adds 0x100.
        regs[index] = w.value | ((control & control_bit::kVideoNinth) ? 0x100 : 0);
      }
    }
  }
  return regs;
}

// The last value written to each port.
std::map<std::uint16_t, std::uint16_t> last_writes(const std::vector<platform::PortWrite>& log) {
  // The map is returned by value and read with operator[], which gives 0 for a port that was never
  // written. Where 0 is also the expected value, the caller has to check that the key exists.
  std::map<std::uint16_t, std::uint16_t> last;
  for (const auto& w : log) last[w.port] = w.value;
  return last;
}

TEST(Targa, DigitsGiveTheMemorySegmentAndIoBase) {
  // The expected addresses fit a sum in which each digit adds a fixed amount to 0x8000 or 0x200.
  // Digits 2, 3 and 4 add 0x1000, 0x2000 and 0x4000 to the segment; 5, 6, 7 and 8 add 0x80, 0x40,
  // 0x20 and 0x10 to the base. So "42" gives 0x8000 + 0x4000 + 0x1000 = 0xD000, and a repeated
  // digit counts twice: "77" gives 0x240 and "55" gives 0x300. Other characters are skipped.
  struct Case {
    const char* value;
    std::uint16_t segment;
    std::uint16_t base;
  } cases[] = {
      {"37", 0xA000, 0x220},       {"3 7", 0xA000, 0x220},  {"77", 0x8000, 0x240},
      {"", 0x8000, 0x200},         {"x3-y7", 0xA000, 0x220}, {"2345678", 0xF000, 0x2F0},
      {"42", 0xD000, 0x200},       {"55", 0x8000, 0x300},
  };
  for (const auto& c : cases) {
    BoardAddresses a = parse_targa(c.value);
    EXPECT_EQ(a.memory_segment, c.segment) << '"' << c.value << '"';
    EXPECT_EQ(a.io_base, c.base) << '"' << c.value << '"';
  }
}

TEST(Targa, SetUpProgramsTheBoardWhereTheVariableSays) {
  BoardRun run(BoardRun::Env{{"TARGA", "77"}});
  ASSERT_EQ(board_setup(run.ctx, 32), 0);
  EXPECT_EQ(run.record().io_base, 0x240);
  EXPECT_EQ(run.record().memory_segment, 0x8000);
  const auto& log = run.platform.ports.write_log();
  ASSERT_FALSE(log.empty());
  for (const auto& w : log) {
    // An offset that is no board register gives a negative index, so a single write that still
    // went to another base fails here.
    const int offset = w.port - 0x240;
    EXPECT_GE(platform::Board::register_index(offset), 0) << std::hex << w.port;
  }
  // The stand-in answers at the new base, not at the default one.
  EXPECT_EQ(run.platform.ports.in_word(0x240 + board_port::kControl), run.record().control_word);
  // At the default base nothing answers any more, and the read gives 0xFF.
  EXPECT_EQ(run.platform.ports.in(0x220 + board_port::kMode), 0xFF);
}

TEST(Targaset, LettersSetTheBoardRecord) {
  struct Case {
    const char* value;
    std::function<void(BoardRecord&)> expect;
  } cases[] = {
      {"C50H100S100", [](BoardRecord& r) { r.contrast = 15, r.hue = 31, r.saturation = 7; }},
      {"c 50 h\t100 s100", [](BoardRecord& r) { r.contrast = 15, r.hue = 31, r.saturation = 7; }},
      {"C101", [](BoardRecord&) {}},
      {"C-1", [](BoardRecord&) {}},
      {"C0", [](BoardRecord& r) { r.contrast = 0; }},
      {"CH50", [](BoardRecord& r) { r.hue = 15; }},  // C without digits changes nothing
      {"C- 5", [](BoardRecord&) {}},
      {"C50,H100", [](BoardRecord& r) { r.contrast = 15, r.hue = 31; }},
      {"z50", [](BoardRecord&) {}},
      {"P0", [](BoardRecord& r) { r.lines_per_field = 200; }},
      {"P300", [](BoardRecord& r) { r.lines_per_field = 241; }},
      {"P150", [](BoardRecord& r) { r.lines_per_field = 150; }},
      {"P-5", [](BoardRecord& r) { r.lines_per_field = 200; }},
      {"P99999999999999999999", [](BoardRecord& r) { r.lines_per_field = 241; }},
      {"P-99999999999999999999", [](BoardRecord& r) { r.lines_per_field = 200; }},
      {"P65737", [](BoardRecord& r) { r.lines_per_field = 241; }},  // 65737 would wrap to 201
      {"X-15Y4", [](BoardRecord& r) { r.x_offset = -10, r.y_offset = 4; }},
      {"X15", [](BoardRecord& r) { r.x_offset = 10; }},
      {"Y99999999999", [](BoardRecord& r) { r.y_offset = 32767; }},
      {"Y-99999999999", [](BoardRecord& r) { r.y_offset = -32768; }},
      {"I9", [](BoardRecord& r) { r.input = 0; }},
      {"NI9", [](BoardRecord& r) { r.input = 0; }},
      {"NI", [](BoardRecord& r) { r.input = 2; }},
      {"I3", [](BoardRecord& r) { r.input = 3; }},
      {"N", [](BoardRecord& r) { r.input = 2; }},
      {"VB", [](BoardRecord& r) { r.v_flag = 0; }},
      {"BV", [](BoardRecord& r) { r.v_flag = 1; }},
      {"REG", [](BoardRecord& r) { r.r_flag = 1, r.e_flag = 1, r.genlock = 1; }},
      {"T24", [](BoardRecord& r) { r.type = 24; }},
      {"T12", [](BoardRecord&) {}},
      {"T-8", [](BoardRecord&) {}},
      {"A300O-4", [](BoardRecord& r) { r.second_adjustment = 255, r.first_adjustment = 0; }},
      {"L9", [](BoardRecord& r) { r.l_flag = 1, r.l_value = 3; }},
      {"L1", [](BoardRecord& r) { r.l_flag = 1, r.l_value = 1; }},
  };
  for (const auto& c : cases) {
    // The expected record starts from the defaults and the row changes only the fields it names,
    // so a letter that also touches another compared field fails its row.
    BoardRecord want;
    c.expect(want);
    BoardRecord got;
    parse_targaset(c.value, got);
    EXPECT_TRUE(got == want) << '"' << c.value << '"';
  }
}

// The scan takes 'A' to 'y' as letters, lower case as upper case: so 'y'
// is the Y offset while 'z' (and 'Z', and every byte outside the letters
// the table names) does nothing.
TEST(Targaset, LetterRangeRunsFromCapitalAToSmallY) {
  const std::string known = "ABCEGHILNOPRSTVXY";
  // Two starting records, so that every letter shows: B clears the V flag
  // and V sets it; I8 (out of range) puts the input back to 0.
  BoardRecord flags_set;
  flags_set.v_flag = 1;
  flags_set.input = 1;
  const BoardRecord flags_clear;
  auto parse = [](unsigned char c, BoardRecord r) {
    // The braces build a two-character string, the byte under test followed by '8'. The digit
    // gives letters that need a number something to act on.
    const std::string value = {static_cast<char>(c), '8'};
    parse_targaset(value, r);
    return r;
  };
  // Starts at 1, so the zero byte is not tried.
  for (int c = 1; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    // A letter counts as acting when it changes at least one of the two starting records; V, for
    // example, changes nothing in the one whose V flag is already set.
    const bool acts = !(parse(u, flags_set) == flags_set) || !(parse(u, flags_clear) == flags_clear);
    const bool upper = known.find(static_cast<char>(c)) != std::string::npos;
    // In ASCII a small letter lies 32 above its capital. The bound 'y' keeps 'z' out, which then
    // has to pass the last branch as a byte that does nothing.
    const bool lower = c >= 'a' && c <= 'y' && known.find(static_cast<char>(c - 32)) != std::string::npos;
    if (upper) {
      EXPECT_TRUE(acts) << "letter " << static_cast<char>(c);
    } else if (lower) {
      const auto capital = static_cast<unsigned char>(c - 32);
      EXPECT_TRUE(parse(u, flags_set) == parse(capital, flags_set)) << "letter " << static_cast<char>(c);
      EXPECT_TRUE(parse(u, flags_clear) == parse(capital, flags_clear)) << "letter " << static_cast<char>(c);
    } else {
      EXPECT_FALSE(acts) << "byte " << c;
    }
  }
}

// The expected numbers follow from the lines per field. With 200 lines the window runs from 140 -
// 100 = 40 to 240, the line start is 256 - 200 = 56 and the screen has 2 * 200 = 400 rows. P300 is
// cut to 241 lines, giving 20 to 261, line start 15 and 482 rows. The second case uses the
// overscan timing, which leaves registers 8 and 9 unwritten and does not move register 0 by the X
// offset.
TEST(BoardSetUp, RecordAndVideoControllerShadowMatchThePortWrites) {
  struct Case {
    const char* name;
    const char* targaset;
    std::map<int, int> video;  // every video controller register written, final value
    std::uint8_t mode;
    std::uint8_t colour;
    std::uint16_t control;  // without the select and ninth-bit bits
    std::uint8_t line_start;
    int screen_height;
  } cases[] = {
      {"defaults", nullptr,
       {{0, 85}, {1, 341}, {2, 40}, {3, 240}, {4, 352}, {5, 1}, {6, 0}, {7, 511}, {8, 85},
        {9, 85}, {10, 40}, {11, 240}, {12, 20}, {13, 22}, {14, 0}, {15, 511}, {16, 0}, {17, 0},
        {18, 0}, {19, 3}, {20, 0}},
       0x20, 0x90, 0x0001, 56, 400},
      {"overscan, genlock, flags, 241 lines", "P300GERVC100H0S50X-3",
       {{0, 64}, {1, 363}, {2, 20}, {3, 261}, {4, 363}, {5, 17}, {6, 0}, {7, 511}, {10, 20},
        {11, 261}, {12, 20}, {13, 22}, {14, 0}, {15, 511}, {16, 0}, {17, 0}, {18, 0}, {19, 3},
        {20, 0}},
       0xFE, 0x60, 0x8001, 15, 482},
      {"x offset, y offset, input 3", "X-3Y10I3P100",
       {{0, 82}, {1, 338}, {2, 80}, {3, 180}, {4, 352}, {5, 1}, {6, 0}, {7, 511}, {8, 82},
        {9, 82}, {10, 80}, {11, 180}, {12, 20}, {13, 22}, {14, 0}, {15, 511}, {16, 0}, {17, 0},
        {18, 0}, {19, 3}, {20, 3}},
       0x20, 0x90, 0x0001, 156, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env;
    if (c.targaset) env["TARGASET"] = c.targaset;
    BoardRun run(env);
    ASSERT_EQ(board_setup(run.ctx, 32), 0);
    const BoardRecord& r = run.record();
    EXPECT_EQ(r.type, 32);
    EXPECT_EQ(r.bits_per_pixel, 32);
    EXPECT_EQ(r.bytes_per_pixel, 4);
    EXPECT_EQ(r.rows_per_bank, 16);
    EXPECT_EQ(r.words_per_pixel, 2);

    const auto& log = run.platform.ports.write_log();
    const auto video = video_controller_from_log(log, 0x220);
    EXPECT_EQ(video, c.video);
    for (const auto& [reg, value] : video) EXPECT_EQ(r.video_controller[reg], value) << "register " << reg;

    // Taken before board_startup runs below, so these values are what board_setup alone wrote.
    auto last = last_writes(log);
    EXPECT_EQ(last[0x220 + board_port::kMode], c.mode);
    EXPECT_EQ(r.mode_register, c.mode);
    EXPECT_EQ(last[0x220 + board_port::kColour], c.colour);
    EXPECT_EQ(r.colour_register, c.colour);
    EXPECT_EQ(last[0x220 + board_port::kLineStart], c.line_start);
    EXPECT_EQ(r.line_start_register, c.line_start);
    EXPECT_EQ(last[0x220 + board_port::kControl], r.control_word);
    // The select and ninth-bit bits are masked out because they stay as the last video controller
    // write left them.
    EXPECT_EQ(r.control_word & ~(control_bit::kVideoSelect | control_bit::kVideoNinth), c.control);
    // Looks for the key first, since the lookup on the next line would also give 0 if the bank
    // port had never been written.
    EXPECT_EQ(last.count(0x220 + board_port::kBankWord), 1u);
    EXPECT_EQ(last[0x220 + board_port::kBankWord], 0);

    // The stand-in's register file holds the same as the record.
    const platform::Board& board = *run.platform.board;
    EXPECT_EQ(board.reg(board_port::kControl), r.control_word);
    EXPECT_EQ(board.reg(board_port::kMode) & 0xFF, c.mode);
    EXPECT_EQ(board.reg(board_port::kColour) & 0xFF, c.colour);

    // The order of the first writes: saturation, hue, contrast, control
    // word, then bit 0 of the mode register cleared.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], (platform::PortWrite{0x622, c.colour, false}));
    EXPECT_EQ(log[1], (platform::PortWrite{0x622, c.colour, false}));
    EXPECT_EQ(log[2].port, 0x620);
    EXPECT_EQ(log[3], (platform::PortWrite{0xE20, static_cast<std::uint16_t>(c.control & 0x8001), true}));
    EXPECT_EQ(log[4].port, 0x620);

    ASSERT_EQ(board_startup(run.ctx), 0);
    EXPECT_EQ(run.state().screen_height, c.screen_height);
    EXPECT_EQ(board_screen_height(run.ctx), c.screen_height);
    EXPECT_EQ(run.ctx.get<Pixels>().screen.height, c.screen_height);  // the screen image follows
    // The window's corners are inclusive, so 512 columns end at 511 and the last row is the height
    // less one.
    EXPECT_EQ(board_zoom_window(run.ctx), (ZoomWindow{0, 0, 511, c.screen_height - 1}));
    EXPECT_EQ(run.record().border_words, (std::array<std::uint16_t, 2>{0x1F1F, 0x001F}));
    EXPECT_EQ(board.reg(board_port::kBorder0), 0x1F1F);
    EXPECT_EQ(board.reg(board_port::kBorder1), 0x001F);
    EXPECT_EQ(run.state().bank_port, 0x220 + 0x802);
  }
}

// A requested type of 0 leaves the choice to TARGASET, and so does 7, which is no known type: "T8"
// with 7 stays 8. With neither usable the type is 16. Type 24 counts 32 bits but 3 bytes a pixel,
// and -8 keeps its sign in the record while using the sizes of type 8.
TEST(BoardSetUp, RequestedTypeOverridesTargasetAndUnknownTypesBecome16) {
  struct Case {
    const char* targaset;
    int requested;
    int type;
    int bits;
    int bytes;
    int rows_per_bank;
  } cases[] = {
      {"T24", 32, 32, 32, 4, 16}, {"T24", 0, 24, 32, 3, 16}, {"", 0, 16, 16, 2, 32},
      {"", -8, -8, 8, 1, 64},     {"T8", 7, 8, 8, 1, 64},
  };
  for (const auto& c : cases) {
    BoardRun run(BoardRun::Env{{"TARGASET", c.targaset}});
    board_setup(run.ctx, c.requested);
    EXPECT_EQ(run.record().type, c.type) << c.targaset << " " << c.requested;
    EXPECT_EQ(run.record().bits_per_pixel, c.bits);
    EXPECT_EQ(run.record().bytes_per_pixel, c.bytes);
    EXPECT_EQ(run.record().rows_per_bank, c.rows_per_bank);
  }
}

TEST(BoardSetters, KeepTheRecordAndTheRegistersTogether) {
  BoardRun run;
  ASSERT_EQ(board_startup(run.ctx), 0);
  const BoardRecord& r = run.record();
  // The reference follows the growing log, so the checks further down see the writes of the
  // setters called after this line.
  const auto& log = run.platform.ports.write_log();

  board_set_contrast(run.ctx, 40);  // out of range: clamped
  EXPECT_EQ(r.contrast, 31);
  board_set_r_flag(run.ctx, 1);
  board_set_v_flag(run.ctx, 1);
  // Contrast 31 sits one bit up as 0x3E, and the R and V flags together add 0xC0. With contrast 3
  // the sum is 0xC0 + 0x06 = 0xC6.
  EXPECT_EQ(r.mode_register, 0xFE);
  board_set_contrast(run.ctx, 3);
  EXPECT_EQ(r.mode_register, 0xC6);  // the flags survive a new contrast
  EXPECT_EQ(last_writes(log)[0x620], 0xC6);

  board_set_hue(run.ctx, 5);
  board_set_saturation(run.ctx, 9);
  // Saturation 9 is cut to 7 and placed above the five hue bits, giving 0xE5.
  EXPECT_EQ(r.colour_register, 5 | (7 << 5));

  board_set_genlock(run.ctx, 1);
  EXPECT_TRUE(r.control_word & control_bit::kGenlock);
  board_set_genlock(run.ctx, 0);
  EXPECT_FALSE(r.control_word & control_bit::kGenlock);

  // Input 2 sets the input-detail bit only when one odd field is captured.
  board_set_input(run.ctx, 2);
  EXPECT_FALSE(r.control_word & control_bit::kInputDetail);
  // The capture mode is put straight into the record and changes no register by itself; the input
  // has to be set again before the control word takes it into account.
  run.state().record.capture_mode = 3;
  board_set_input(run.ctx, 2);
  EXPECT_TRUE(r.control_word & control_bit::kInputDetail);
  EXPECT_EQ(r.video_controller[20], 2);

  // Overscan blanks the border words but keeps them for the normal timing.
  board_set_timing(run.ctx, 1);
  EXPECT_EQ(run.platform.board->reg(board_port::kBorder0), 0);
  EXPECT_EQ(r.border_words[0], 0x1F1F);
  EXPECT_EQ(r.video_controller[0], 64);
  board_set_timing(run.ctx, 0);
  EXPECT_EQ(run.platform.board->reg(board_port::kBorder0), 0x1F1F);
  EXPECT_EQ(r.video_controller[0], 85);

  // The offset is cut to -10 and added to the normal timing: 85 - 10 = 75 and 341 - 10 = 331.
  // Registers 8 and 9 must move with register 0.
  board_set_x_offset(run.ctx, -30);
  EXPECT_EQ(r.x_offset, -10);
  EXPECT_EQ(r.video_controller[0], 75);
  EXPECT_EQ(r.video_controller[1], 331);
  EXPECT_EQ(r.video_controller[8], 75);
  EXPECT_EQ(r.video_controller[9], 75);

  // One call has to move everything that depends on the line count: 2 * 100 rows, line start 256 -
  // 100 = 156, and a window from 140 - 50 = 90 to 190.
  board_set_lines_per_field(run.ctx, 100);
  EXPECT_EQ(run.state().screen_height, 200);
  EXPECT_EQ(r.line_start_register, 156);
  EXPECT_EQ(r.video_controller[2], 90);
  EXPECT_EQ(r.video_controller[3], 190);
  EXPECT_EQ(board_zoom_window(run.ctx), (ZoomWindow{0, 0, 511, 199}));
  EXPECT_EQ(video_controller_from_log(log, 0x220)[3], 190);
}

// For offsets that fit, the top is 140 - lines / 2 - y, so a positive y moves the picture up: y 10
// with 200 lines gives 30 to 230. In these rows the top stops at 20 and the bottom at 261. At a
// limit the window need not keep its height: y 5 with 241 lines gives 20 to 256, which is 236
// lines. The offset left in the record can differ from the one asked for, as 30 becomes 10.
TEST(BoardSetters, VerticalWindowStaysOnTheMonitor) {
  struct Case {
    int y;
    int lines;
    int top;
    int bottom;
    int y_after;
  } cases[] = {
      {0, 200, 40, 240, 0},     {10, 200, 30, 230, 10},  {-10, 200, 50, 250, -10},
      {5, 241, 20, 256, 5},     {-5, 241, 25, 261, -5},  {30, 200, 20, 230, 10},
      {-30, 200, 49, 261, -9},  {0, 1, 140, 141, 0},
  };
  for (const auto& c : cases) {
    BoardRun run;
    board_setup(run.ctx, 32);
    board_set_vertical_window(run.ctx, c.y, c.lines);
    const BoardRecord& r = run.record();
    EXPECT_EQ(r.video_controller[2], c.top) << c.y << "/" << c.lines;
    // Registers 10 and 11 carry the same top and bottom as 2 and 3 and must change with them.
    EXPECT_EQ(r.video_controller[10], c.top);
    EXPECT_EQ(r.video_controller[3], c.bottom) << c.y << "/" << c.lines;
    EXPECT_EQ(r.video_controller[11], c.bottom);
    EXPECT_EQ(r.y_offset, c.y_after);
  }
}

// Each level halves the window, from 512 by 400 down to 64 by 50 at level 3, and the pan values
// are half its left and top edges. The steps share one board and depend on their order: level 2
// has its top at 150 on the way in, but at 152 when reached from level 3, whose top is 176. A
// delta of 0 only moves the centre, and -5 stops at level 0.
TEST(BoardZoom, StepsInAndOutAroundTheCentreAndStopsAtLevelThree) {
  BoardRun run;
  ASSERT_EQ(board_startup(run.ctx), 0);
  struct Step {
    int delta;
    int cx;
    int cy;
    int level;
    ZoomWindow window;
    int pan_x;
    int pan_y;
  } steps[] = {
      {+1, 256, 200, 1, {128, 100, 383, 299}, 64, 50},
      {+1, 256, 200, 2, {192, 150, 319, 249}, 96, 75},
      {+1, 256, 200, 3, {224, 176, 287, 225}, 112, 88},
      {+1, 256, 200, 3, {224, 176, 287, 225}, 112, 88},  // saturates: nothing changes
      {-1, 256, 200, 2, {192, 152, 319, 251}, 96, 76},
      {0, 500, 390, 2, {384, 300, 511, 399}, 192, 150},  // recentred, pushed back inside
      {0, -50, -50, 2, {0, 0, 127, 99}, 0, 0},
      {-5, 0, 0, 0, {0, 0, 511, 399}, 0, 0},
  };
  const BoardRecord& r = run.record();
  for (const auto& s : steps) {
    board_zoom(run.ctx, s.delta, s.cx, s.cy);
    SCOPED_TRACE(testing::Message() << "zoom " << s.delta << " at " << s.cx << "," << s.cy);
    EXPECT_EQ(board_zoom_level(run.ctx), s.level);
    EXPECT_EQ(board_zoom_window(run.ctx), s.window);
    // The level is also held in the control word, so its bits are shifted down and compared with
    // the level reported.
    EXPECT_EQ((r.control_word & control_bit::kZoom) >> control_bit::kZoomShift, s.level);
    EXPECT_EQ(r.pan_x, s.pan_x);
    EXPECT_EQ(r.pan_y, s.pan_y);
  }
  // Unzoomed, the normal timing is back.
  EXPECT_EQ(r.video_controller[0], 85);
  EXPECT_EQ(r.video_controller[8], 85);
}

// The pan is half the position, split between two places: the control word holds pan / 64 and
// register 8 holds 85 less the remainder. A pan of 224 gives 3 and 85 - 32 = 53. The line start is
// 256 less the visible lines per field less the vertical pan: at level 1, 256 - 100 - 50 = 106.
// The vertical pan stops at 156 there, where the line start reaches 0.
TEST(BoardPan, ClampsBothEndsAndProgramsThePanRegisters) {
  struct Case {
    int level;
    int x;
    int y;
    int pan_x;
    int pan_y;
    int reg8;
    int pan_high;
    int line_start;
  } cases[] = {
      {1, 128, 100, 64, 50, 85, 1, 106},  {1, -40, -40, 0, 0, 85, 0, 156},
      {1, 1000, 1000, 128, 156, 85, 2, 0}, {2, 60, 20, 30, 10, 55, 0, 196},
      {3, 448, 1, 224, 0, 53, 3, 231},
  };
  for (const auto& c : cases) {
    BoardRun run;
    ASSERT_EQ(board_startup(run.ctx), 0);
    // Zooming leaves the window around the centre. The position given to board_pan is absolute and
    // replaces that one, which is why -40 ends at 0 and not a little left of the centre.
    for (int i = 0; i < c.level; ++i) board_zoom(run.ctx, +1, 256, 200);
    board_pan(run.ctx, c.x, c.y);
    const BoardRecord& r = run.record();
    SCOPED_TRACE(testing::Message() << "level " << c.level << " pan " << c.x << "," << c.y);
    EXPECT_EQ(r.pan_x, c.pan_x);
    EXPECT_EQ(r.pan_y, c.pan_y);
    EXPECT_EQ(r.video_controller[8], c.reg8);
    EXPECT_EQ((r.control_word & control_bit::kPanHigh) >> control_bit::kPanHighShift, c.pan_high);
    EXPECT_EQ(r.line_start_register, c.line_start);
  }
}

TEST(BoardDisplayModes, ControlWordChoosesTheSource) {
  BoardRun run;
  ASSERT_EQ(board_startup(run.ctx), 0);
  const BoardRecord& r = run.record();
  // The two bits together choose the picture: both set is live video, the overlay bit alone is the
  // overlay, and neither is the frame buffer. Both must be compared at once to tell live video
  // from overlay.
  constexpr std::uint16_t kSource = control_bit::kSourceVideo | control_bit::kSourceOverlay;
  board_show_live_video(run.ctx);
  EXPECT_EQ(r.control_word & kSource, kSource);
  EXPECT_TRUE(r.control_word & control_bit::kGenlock);
  board_show_frame_buffer(run.ctx);
  EXPECT_EQ(r.control_word & kSource, 0);
  board_show_overlay(run.ctx);
  EXPECT_EQ(r.control_word & kSource, control_bit::kSourceOverlay);
  EXPECT_EQ(r.mode_register & 1, 0);

  // An 8-bit board has no overlay: it shows live video instead.
  BoardRun eight;
  board_setup(eight.ctx, 8);
  board_show_overlay(eight.ctx);
  EXPECT_EQ(eight.record().control_word & kSource, kSource);
}

TEST(BoardGrab, SetsAndClearsTheGrabBit) {
  BoardRun run;
  ASSERT_EQ(board_startup(run.ctx), 0);
  // Drops the writes made at startup, so that the count below covers the grab alone.
  run.platform.ports.clear_log();
  board_grab_frame(run.ctx);
  std::vector<std::uint16_t> controls;
  for (const auto& w : run.platform.ports.write_log()) {
    if (w.port == 0x220 + board_port::kControl) controls.push_back(w.value);
  }
  ASSERT_EQ(controls.size(), 2u);
  // The order matters as well as the count: the bit must be set first and cleared by the second
  // write, so that it does not stay on after the call.
  EXPECT_TRUE(controls[0] & control_bit::kGrab);
  EXPECT_FALSE(controls[1] & control_bit::kGrab);
}

TEST(ClearScreen, FillsTheScreenRowsOnly) {
  BoardRun run(BoardRun::Env{{"TARGASET", "P100"}});
  ASSERT_EQ(board_startup(run.ctx), 0);
  clear_screen(run.ctx, 0x80123456);
  const platform::Board& board = *run.platform.board;
  EXPECT_EQ(board.row(0)[0], 0x80123456u);
  EXPECT_EQ(board.row(199)[511], 0x80123456u);
  EXPECT_EQ(board.row(200)[0], 0u);  // past the 200-row screen
}

}  // namespace
}  // namespace pictra

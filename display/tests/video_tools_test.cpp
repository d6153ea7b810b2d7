// The video group: BOARD.CFG's reader and its writer, the opener's order of
// register writes, the toggles, the colour controls' live preview and
// cancel, the lines per field, line doubling, and the overlay key painted
// under a shown mask.
#include "display/video_tools.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/startup.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "display/video.hpp"
#include "ui/messages.hpp"
#include "input/tests/input_fixture.hpp"
#include "paint/mask.hpp"
#include "paint/palette.hpp"
#include "paint/pens.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

// The mask flag is the top bit of a pixel's attribute byte. The tests set it beside the 24 colour
// bits, so mask and colour can be compared apart.
constexpr std::uint32_t kMask = 0x80000000;

// Packs each value as a 16-bit little-endian word, keeping only the low 16 bits. 150 becomes 96 00
// and -3 becomes FD FF, so negative offsets go out in two's complement.
std::string bytes_of(std::vector<int> words) {
  std::string s;
  for (int w : words) {
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>((w >> 8) & 0xFF);
  }
  return s;
}

// R, V, lines, genlock, E, X, Y, marker.
std::string board_cfg(int r, int v, int lines, int g, int e, int x, int y, int marker = 84) {
  // Eight words make the 16 bytes of a whole file. Passing any marker but 84 gives a file the
  // reader has to refuse.
  return bytes_of({r, v, lines, g, e, x, y, marker});
}

TEST(BoardConfigFile, OnlyAWholeMarkedFileOfSettableValuesIsTaken) {
  struct Case {
    const char* what;
    std::string bytes;
    BoardConfigFault fault;
  };
  // The refused values sit right beside the accepted ends: 99 and 242 lines against 100 and 241, X
  // -11 against -10, Y 19 against 18. The marker 0x154 has 84 as its low byte, so a reader that
  // looked at that byte alone would wrongly take it.
  const Case cases[] = {
      {"empty", "", BoardConfigFault::kShort},
      {"15 bytes", board_cfg(0, 0, 200, 0, 0, 0, 0).substr(0, 15), BoardConfigFault::kShort},
      {"marker 83", board_cfg(0, 0, 200, 0, 0, 0, 0, 83), BoardConfigFault::kMarker},
      {"marker with a high byte", board_cfg(0, 0, 200, 0, 0, 0, 0, 0x154), BoardConfigFault::kMarker},
      {"lines 1000", board_cfg(0, 0, 1000, 0, 0, 0, 0), BoardConfigFault::kRange},
      {"lines 99", board_cfg(0, 0, 99, 0, 0, 0, 0), BoardConfigFault::kRange},
      {"lines 242", board_cfg(0, 0, 242, 0, 0, 0, 0), BoardConfigFault::kRange},
      {"R flag 2", board_cfg(2, 0, 200, 0, 0, 0, 0), BoardConfigFault::kRange},
      {"V flag -1", board_cfg(0, -1, 200, 0, 0, 0, 0), BoardConfigFault::kRange},
      {"genlock 2", board_cfg(0, 0, 200, 2, 0, 0, 0), BoardConfigFault::kRange},
      {"overscan 2", board_cfg(0, 0, 200, 0, 2, 0, 0), BoardConfigFault::kRange},
      {"X -11", board_cfg(0, 0, 200, 0, 0, -11, 0), BoardConfigFault::kRange},
      {"Y 19", board_cfg(0, 0, 200, 0, 0, 0, 19), BoardConfigFault::kRange},
      {"the ends of every range", board_cfg(1, 1, 241, 1, 1, -10, 18), BoardConfigFault::kNone},
      {"the other ends", board_cfg(0, 0, 100, 0, 0, 10, -18), BoardConfigFault::kNone},
      {"a longer file", board_cfg(0, 1, 150, 0, 1, 3, -5) + "xyz", BoardConfigFault::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    const BoardConfigRead read = decode_board_config({data, c.bytes.size()});
    EXPECT_EQ(read.fault, c.fault);
    // A refused file has no settings to write back, so the round trip runs for accepted files
    // only.
    if (read.fault != BoardConfigFault::kNone) continue;
    // What was read writes back to the same first 16 bytes.
    const auto again = encode_board_config(read.config);
    // Only 16 bytes are compared because the longer file carries three extra bytes, which the
    // reader ignores and the writer does not give back.
    EXPECT_EQ(std::string(again.begin(), again.end()), c.bytes.substr(0, 16));
  }
  const std::string good = board_cfg(0, 1, 150, 0, 1, 3, -5);
  const BoardConfigRead read =
      decode_board_config({reinterpret_cast<const std::uint8_t*>(good.data()), good.size()});
  // The round trip above would still pass if reader and writer swapped the same two fields.
  // Comparing with a BoardConfig built by hand pins X to 3 and Y to -5.
  EXPECT_EQ(read.config, (BoardConfig{0, 1, 150, 0, 1, 3, -5}));
}

TEST(BoardConfigFile, TheWriterClampsWhatTheReaderWouldRefuse) {
  BoardRecord r;
  r.lines_per_field = 50;  // TARGASET P50
  r.y_offset = 80;         // TARGASET Y100
  r.x_offset = -10;
  r.genlock = 1;
  // 50 lines rise to 100 and Y 80 falls to 18, while X -10 is already at its limit and stays. The
  // flags not set here come out as 0.
  EXPECT_EQ(board_config_of(r), (BoardConfig{0, 0, 100, 1, 0, -10, 18}));
}

class VideoTools : public testing::InputTest {
 protected:
  // The message table and the video opener must have run before a test plays a script. Start-up is
  // then marked as over, because until then messages go to the console and not to the prompt box
  // that the tests read.
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_TRUE(build_message_table(*ctx));
    open_video(*ctx);
    // The prompt box as it was at each press.
    tablet->on_read = [this] {
      // The box is copied while a press is still at the front of the queue, since the press that
      // answers a message may also take it off the screen.
      if (!tablet->samples.empty() && tablet->samples.front().status == kPenPressed) at_presses.push_back(box());
    };
    ctx->get<StartupState>().starting = false;
  }
  BoardRecord& record() { return ctx->get<BoardState>().record; }
  Pixels& px() { return ctx->get<Pixels>(); }
  // Pixels lie row after row from the bottom, kScreenWidth to a row. The reference goes straight
  // to the frame memory, so tests can write through it as well.
  std::uint32_t& at(int x, int y) { return h.platform().board->memory()[y * kScreenWidth + x]; }
  // Copies every row the board has, not just the rows of the current picture height, so a
  // comparison also catches stray writes above the visible picture.
  std::vector<std::uint32_t> memory() {
    const std::uint32_t* m = h.platform().board->memory();
    return {m, m + kScreenWidth * platform::Board::kRows};
  }
  // Plays a script; true when it ended without an escape or a script error.
  bool play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    // The guard ends the loop after 99 steps, so a script that never leaves playback cannot hang
    // the test run.
    int guard = 0;
    return !aborted([&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 100) playback_step(*ctx);
    });
  }
  // A press in the prompt box is played as column 7 with the row that was hit. press_at gives -1
  // -1 there instead and puts the screen position after the two zeros.
  static std::string press_in_prompt(int row) { return "\n*phit 7 " + std::to_string(row) + " 0 0 0 0 31 "; }
  static std::string press_at(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  std::vector<std::string> at_presses;
  // Gives the box text at the latest press, or an empty string if nothing was pressed, so that a
  // search in it fails normally instead of reading the back of an empty vector.
  std::string shown() { return at_presses.empty() ? std::string() : at_presses.back(); }
  // Binary mode keeps the bytes exact for comparison with board_cfg. A file that cannot be opened
  // reads as an empty string.
  std::string sys_file(const std::string& name) {
    std::ifstream in(h.sys_dir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::int32_t now() { return h.platform().clock->hundredths(); }
  // A picture of random colours with some masked pixels.
  void pattern() {
    // The fixed seed gives the same picture on every run. The generator's low bits repeat quickly,
    // so the colour is taken from bit 8 upwards. Masked pixels come in blocks 9 wide and 4 high,
    // about a third of the picture.
    std::uint32_t v = 99;
    for (int y = 0; y < px().screen.height; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        v = v * 1103515245u + 12345u;
        at(x, y) = ((v >> 8) & 0x00FFFFFF) | ((x / 9 + y / 4) % 3 == 0 ? kMask : 0);
      }
    }
  }
};

// The board's register writes in their order: the control writes of the
// genlock bit, the flags of each mode-register write, each video
// controller register written, the border words and the line-start
// register. The control writes that select a video controller register
// belong to its write and are not listed.
std::vector<std::string> register_order(const std::vector<platform::PortWrite>& log, std::uint16_t base) {
  std::vector<std::string> out;
  // Holds whether the next write to the video data port carries a value or a register number. It
  // follows the select bit of the latest control write.
  bool data = false;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const platform::PortWrite& w = log[i];
    const int offset = w.port - base;
    if (offset == board_port::kControl) {
      // A control write followed directly by a video data write only prepares that access. Any
      // other control write is listed with its genlock bit.
      const bool selects = i + 1 < log.size() && log[i + 1].port == base + board_port::kVideoData;
      data = (w.value & control_bit::kVideoSelect) != 0;
      if (!selects) out.push_back(std::string("G") + ((w.value & control_bit::kGenlock) ? "1" : "0"));
    } else if (offset == board_port::kVideoData) {
      // With the select bit clear, the value written is the register number, and that is what gets
      // listed. The contents written afterwards are left out, so the list shows order and not
      // values.
      if (!data) out.push_back("vc" + std::to_string(w.value));
    } else if (offset == board_port::kMode) {
      out.push_back(std::string("R") + ((w.value & 0x40) ? "1" : "0") + "V" + ((w.value & 0x80) ? "1" : "0"));
    } else if (offset == board_port::kBorder0 || offset == board_port::kBorder1) {
      out.push_back("border");
    } else if (offset == board_port::kLineStart) {
      out.push_back("lines " + std::to_string(w.value));
    }
  }
  return out;
}

TEST_F(VideoTools, TheOpenerAppliesAGoodFileInTheBoardsOrder) {
  h.write_sys_file("BOARD.CFG", board_cfg(1, 1, 150, 1, 0, -3, 5));
  const std::int32_t start = now();
  open_video(*ctx);
  // The clock counts hundredths: two genlock writes at 100 each and the half second of 50 make
  // 250.
  EXPECT_EQ(now() - start, 250) << "a second after each genlock write, half a second before the window";
  // R and V are switched in two separate mode writes, so R1V0 must appear before R1V1. The last
  // entry is 256 - 150 = 106 for 150 lines per field.
  const std::vector<std::string> expected = {
      "G1",   "R1V0", "R1V1", "G1",                               // genlock, R, V, genlock
      "vc0",  "vc8",  "vc9",  "vc1",                              // X offset
      "vc2",  "vc10", "vc3",  "vc11",                             // the vertical window
      "vc0",  "vc8",  "vc9",  "vc1", "vc4", "vc5", "border", "border",  // normal timing
      "lines 106"};
  // The log is not cleared before the open, so this exact match also fails if an earlier step left
  // any listed register write in it.
  EXPECT_EQ(register_order(h.platform().ports.write_log(), record().io_base), expected);
  const BoardRecord& r = record();
  // The fields are taken straight from the record, because board_config_of clamps and could hide a
  // value out of range.
  EXPECT_EQ((BoardConfig{r.r_flag, r.v_flag, r.lines_per_field, r.genlock, r.e_flag, r.x_offset, r.y_offset}),
            (BoardConfig{1, 1, 150, 1, 0, -3, 5}));
  EXPECT_EQ(px().screen.height, 300);
  EXPECT_EQ(board_screen_height(*ctx), 300);
}

TEST_F(VideoTools, AShortOrWrongFileIsReportedAndChangesNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* console;  // during start-up
    const char* box;      // afterwards
  };
  // Each file carries settings that differ from the current ones, so applying even part of it
  // would show in the record. A value out of range gets the same message as a wrong marker; only a
  // short file is said to be unreadable.
  const Case cases[] = {
      {"15 bytes", board_cfg(1, 1, 150, 1, 0, -3, 5).substr(0, 15), "BOARD.CFG cannot be read", "BOARD.CFG cannot be read"},
      {"marker 83", board_cfg(1, 1, 150, 1, 0, -3, 5, 83), "is not a video settings", "is not a video settings"},
      {"lines 1000", board_cfg(1, 1, 1000, 1, 0, -3, 5), "is not a video settings", "is not a video settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.write_sys_file("BOARD.CFG", c.bytes);
    const BoardRecord before = record();
    h.platform().ports.clear_log();
    ctx->get<StartupState>().starting = true;
    // The search starts at the output of this open. The last two cases expect the same text, so
    // searching from the beginning would let the third pass on the second one's message.
    const std::size_t printed = console().size();
    open_video(*ctx);
    EXPECT_NE(console().find(c.console, printed), std::string::npos) << console();
    EXPECT_TRUE(record() == before) << "the board record unchanged";
    EXPECT_TRUE(h.platform().ports.write_log().empty());
    EXPECT_EQ(px().screen.height, 400);

    // The same file is opened again from a script, now after start-up, and the report has to
    // appear in the box. The queued press answers it.
    ctx->get<StartupState>().starting = false;
    tablet->press();  // for the message
    ASSERT_TRUE(play("\n_video -1 -1 "));
    EXPECT_NE(shown().find(c.box), std::string::npos) << shown();
    EXPECT_TRUE(record() == before);
  }
}

TEST_F(VideoTools, ASavedFileGivesAFreshRunTheSameRecord) {
  // The X offset is set before overscan is switched on, because it cannot be moved while overscan
  // is active. The save comes last and is confirmed by a press on row 1.
  ASSERT_TRUE(play("\nvidvln -1 -1 \n*nr 150 \nxoff -1 -1 \n*nr -4 \nyoff -1 -1 \n*nr 7 "
                   "\nvidfrm -1 -1 " + press_in_prompt(2) + "\ngenlock -1 -1 " + press_in_prompt(2) +
                   "\novrscn -1 -1 \nvsave -1 -1 " + press_in_prompt(1)));
  const BoardRecord saved = record();
  EXPECT_EQ(board_config_of(saved), (BoardConfig{1, 0, 150, 1, 1, -4, 7}));
  EXPECT_EQ(sys_file("BOARD.CFG"), board_cfg(1, 0, 150, 1, 1, -4, 7));

  // The copy in saved outlives the old context. The new record must first differ from it, or the
  // match after opening would not prove that the settings came from the file.
  make_context();  // a fresh run
  EXPECT_FALSE(record() == saved);
  open_video(*ctx);
  EXPECT_TRUE(record() == saved);
  EXPECT_EQ(px().screen.height, 300);
}

TEST_F(VideoTools, TheSaveIsCancelledByAnyOtherPressAndAFailedOneKeepsTheOldFile) {
  const std::string old = board_cfg(0, 0, 200, 0, 0, 0, 0);
  h.write_sys_file("BOARD.CFG", old);
  // Makes the record differ from the file on disk, so a save that went ahead by mistake would
  // change the bytes compared below.
  board_set_r_flag(*ctx, 1);
  // Only row 1 confirms the save. Row 0 works as an answer for the toggles but cancels here, as do
  // row 3 and a press in the picture.
  for (const std::string& answer : {press_in_prompt(3), press_in_prompt(0), press_at(100, 100)}) {
    ASSERT_TRUE(play("\nvsave -1 -1 " + answer));
    EXPECT_EQ(sys_file("BOARD.CFG"), old);
  }
  // The write fails as on a full disk. The confirmed save must then report it and leave the old 16
  // bytes whole, not a truncated file.
  h.platform().dos.inject_write_fault(ENOSPC);
  tablet->press();  // for the message
  ASSERT_TRUE(play("\nvsave -1 -1 " + press_in_prompt(1)));
  EXPECT_NE(shown().find("BOARD.CFG could not be written"), std::string::npos) << shown();
  EXPECT_EQ(sys_file("BOARD.CFG"), old);
}

TEST_F(VideoTools, AToggleChangesOnlyOnAPressInThePromptBox) {
  struct Toggle {
    const char* tool;
    int (*value)(Context&);
  };
  const Toggle toggles[] = {
      {"vidfrm", [](Context& c) { return c.get<BoardState>().record.r_flag; }},
      {"vidinp", [](Context& c) { return c.get<BoardState>().record.v_flag; }},
      {"genlock", [](Context& c) { return c.get<BoardState>().record.genlock; }},
      {"mnuovr", [](Context& c) { return static_cast<int>(c.get<VideoState>().display); }},
  };
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.tool);
    const std::string head = std::string("\n") + t.tool + " -1 -1 ";
    const int before = t.value(*ctx);
    // Neither a press in another column nor one in the picture may change the value.
    for (const std::string& other : {std::string("\n*phit 5 2 0 0 0 0 31 "), press_at(200, 200)}) {
      ASSERT_TRUE(play(head + other));
      EXPECT_EQ(t.value(*ctx), before);
    }
    // Two presses on different rows turn the value over and back, so the row does not matter. Each
    // toggle also ends where it began, which the register check after the loop relies on.
    ASSERT_TRUE(play(head + press_in_prompt(2)));
    EXPECT_NE(t.value(*ctx), before);
    ASSERT_TRUE(play(head + press_in_prompt(0)));
    EXPECT_EQ(t.value(*ctx), before);
  }
  // The registers follow the toggles.
  ASSERT_TRUE(play("\nvidfrm -1 -1 " + press_in_prompt(1) + "\ngenlock -1 -1 " + press_in_prompt(1)));
  // One press each has now switched R and genlock on, and the bits have to be in the register
  // copies as well as in the flags.
  EXPECT_EQ(record().mode_register & 0x40, 0x40);
  EXPECT_EQ(record().control_word & control_bit::kGenlock, control_bit::kGenlock);
}

TEST_F(VideoTools, TheOverlayShowsTheVideoThroughAndTheNormalDisplayGivesTheInputBack) {
  board_set_input(*ctx, 2);
  board_set_genlock(*ctx, 0);
  ASSERT_TRUE(play("\nmnuovr -1 -1 " + press_in_prompt(1)));
  // The two source bits choose the display: the overlay bit alone lets the video show through,
  // both together give live video, and neither shows the stored picture.
  EXPECT_EQ(record().control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay),
            control_bit::kSourceOverlay);
  // The overlay switches the input to 0. Input 2 was set beforehand so that its return with the
  // normal display can be told from a plain reset.
  EXPECT_EQ(record().input, 0);
  ASSERT_TRUE(play("\nmnuovr -1 -1 " + press_in_prompt(1)));
  EXPECT_EQ(record().control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay), 0);
  EXPECT_EQ(record().input, 2);
  EXPECT_EQ(record().control_word & control_bit::kGenlock, 0) << "genlock follows its toggle again";
}

TEST_F(VideoTools, TheSnapsGrabTheVideoUnderAHiddenMaskAndGoBackToThePicture) {
  struct Case {
    std::string script;
    bool grabs;
  };
  const Case cases[] = {
      {"\nsnap -1 -1 ", true},
      {"\nfcsnap -1 -1 " + press_at(5, 5), true},
      {"\nfocus -1 -1 " + press_at(5, 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    for (int y = 0; y < 400; ++y) {
      // Masked pixels hold no colour and the others hold one flat colour, so grabbed colours and
      // kept mask bits are easy to tell apart.
      for (int x = 0; x < kScreenWidth; ++x) at(x, y) = (x + y) % 5 == 0 ? kMask : 0x00102030;
    }
    show_mask(*ctx);
    const std::vector<std::uint32_t> shown_picture = memory();
    ASSERT_TRUE(play(c.script));
    EXPECT_EQ(record().control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay), 0);
    if (!c.grabs) {
      // Focus only looks at the live video. The picture must come back pixel for pixel, with the
      // mask still painted on it.
      EXPECT_TRUE(memory() == shown_picture);
      hide_mask(*ctx);
      continue;
    }
    EXPECT_FALSE(ctx->get<StatusLine>().links().mask_shown());
    const VideoAdjust adjust = video_adjust(record());
    // Columns go in steps of 5, so whether a sampled pixel is masked depends on its row: rows 0,
    // 35, 70 and so on test masked pixels, the rest unmasked ones.
    for (int y = 0; y < 400; y += 7) {
      for (int x = 0; x < kScreenWidth; x += 5) {
        ASSERT_EQ(at(x, y), test_card_pixel(x, y, 400, adjust) | ((x + y) % 5 == 0 ? kMask : 0)) << x << "," << y;
      }
    }
  }
}

TEST_F(VideoTools, TheColourControlsPreviewOnLiveVideoAndACancelRestoresTheDefault) {
  ASSERT_TRUE(play("\ndohue -1 -1 \n*nr 20 \ndosat -1 -1 \n*nr 6 \ndocont -1 -1 \n*nr 25 "));
  EXPECT_EQ(record().hue, 20);
  EXPECT_EQ(record().saturation, 6);
  EXPECT_EQ(record().contrast, 25);
  // Hue fills the low five bits and saturation the bits above them: 20 + 6 * 32 = 212.
  EXPECT_EQ(record().colour_register, 20 | (6 << 5));
  EXPECT_EQ(record().control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay), 0)
      << "back to the picture";
  // The live picture is selected only while a value is being entered, so it has to be looked for
  // in the write log; the final control word no longer shows it.
  bool live = false;
  for (const auto& w : h.platform().ports.write_log()) {
    live |= w.port == record().io_base + board_port::kControl &&
            (w.value & control_bit::kSourceVideo) && (w.value & control_bit::kSourceOverlay);
  }
  EXPECT_TRUE(live) << "live video was shown for the entries";

  struct Case {
    ToolFn tool;
    int (*value)(const BoardRecord&);
    int restored;
  };
  // Cancelling goes back to the neutral defaults 16, 4 and 16, not to the 20, 6 and 25 entered
  // above.
  const Case cases[] = {
      {dohue, [](const BoardRecord& r) { return r.hue; }, 16},
      {dosat, [](const BoardRecord& r) { return r.saturation; }, 4},
      {docont, [](const BoardRecord& r) { return r.contrast; }, 16},
  };
  for (const Case& c : cases) {
    // The hovering samples keep the tablet supplied without a press, so the tool ends through the
    // escape key. Leftover samples are cleared after each case so they do not reach the next tool.
    for (int i = 0; i < 5; ++i) tablet->add(kPenHover, 1000, 1000);
    h.platform().keyboard.push(platform::Keyboard::kEsc);
    EXPECT_TRUE(aborted([&] { c.tool(*ctx); }));
    EXPECT_EQ(c.value(record()), c.restored);
    tablet->samples.clear();
  }
  EXPECT_EQ(record().colour_register, 16 | (4 << 5)) << "hue 16 on the board";
  // Contrast sits in bits 1 to 5 of the mode register, hence the shift before the comparison.
  EXPECT_EQ((record().mode_register >> 1) & 0x1F, 16);
  EXPECT_EQ(record().control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay), 0);
  EXPECT_EQ(ctx->get<VideoState>().hue, 16);
}

TEST_F(VideoTools, FewerLinesMoveThePaletteWindowAndThePadAreaInside) {
  pattern();
  // Taken before the window is painted, so the comparison at the end shows whether the random
  // picture was restored at the old place as well as the new one.
  const std::vector<std::uint32_t> before = memory();
  Settings& s = ctx->get<Settings>();
  s.palx = 100;
  s.paly = 300;
  show_palette_window(*ctx);
  ASSERT_TRUE(play("\nvidvln -1 -1 \n*nr 100 "));
  EXPECT_EQ(record().lines_per_field, 100);
  EXPECT_EQ(px().screen.height, 200);
  EXPECT_EQ(whole_picture_window(*ctx).y1, 199) << "the pad area";
  EXPECT_TRUE(palette_window_shown(*ctx));
  // The picture is now 2 * 100 = 200 rows high, so a window at y 300 would lie outside it. It
  // moves down to 120 and keeps its x. The setting follows, so the two agree.
  EXPECT_EQ(ctx->get<PaletteState>().at, (PalettePlace{100, 120}));
  EXPECT_EQ(s.paly, 120);
  hide_palette_window(*ctx);
  EXPECT_TRUE(memory() == before) << "the picture under both places given back";

  // Out of range typed values are held to 100 .. 241.
  ASSERT_TRUE(play("\nvidvln -1 -1 \n*nr 1000 "));
  // 1000 is held to 241 lines per field, which gives 2 * 241 = 482 rows.
  EXPECT_EQ(px().screen.height, 482);
}

TEST_F(VideoTools, TheXOffsetWaitsForTheNormalTimingAndTheYOffsetStaysInRange) {
  tablet->press();  // for the message
  // Overscan is on when the X offset is asked for, so the tool gives a message and the offset
  // stays 0. The second script switches overscan off first, after which 7 is accepted; Y -30 is
  // held to -18.
  ASSERT_TRUE(play("\novrscn -1 -1 \nxoff -1 -1 "));
  EXPECT_EQ(record().e_flag, 1);
  EXPECT_NE(shown().find("cannot be moved across"), std::string::npos) << shown();
  EXPECT_EQ(record().x_offset, 0);
  ASSERT_TRUE(play("\novrscn -1 -1 \nxoff -1 -1 \n*nr 7 \nyoff -1 -1 \n*nr -30 "));
  EXPECT_EQ(record().e_flag, 0);
  EXPECT_EQ(record().x_offset, 7);
  EXPECT_EQ(record().video_controller[0], 92);
  EXPECT_EQ(record().y_offset, -18);
}

TEST(LineDoubling, EachFieldRowLandsOnTheRowBelowWithinTheImage) {
  // Rows 0 (the bottom) to 5 hold 10, 11, ... 15; the image has exactly
  // its own pixels, so the sanitizer sees any write outside.
  struct Case {
    bool odd;
    std::vector<std::uint32_t> rows;  // from the bottom, after doubling
  };
  // The flag names the rows that are kept. With even rows, row 5 keeps its 15 because no row 6
  // exists to be copied down, and row 0 is its own source.
  const Case cases[] = {
      {true, {11, 11, 13, 13, 15, 15}},   // 1 -> 0, 3 -> 2, 5 -> 4
      {false, {10, 12, 12, 14, 14, 15}},  // 2 -> 1, 4 -> 3; row 0 has no row below
  };
  platform::Board board;
  Pipeline pipeline;
  Pixels px(board, pipeline);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.odd ? "odd" : "even");
    MemoryImage image(3, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 3; ++x) image.at(x, y) = 10u + static_cast<std::uint32_t>(y);
    }
    MemoryImage row(3, 1);
    double_lines(px, image.image(), row.image(), c.odd);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(image.at(x, y), c.rows[static_cast<std::size_t>(y)]) << x << "," << y;
    }
  }
}

TEST_F(VideoTools, TheLineDoublingToolKeepsTheFieldOfTheRowPressed) {
  struct Case {
    std::string answer;
    std::uint32_t rows[4];  // 0 to 3 afterwards
  };
  // A press in the picture chooses by the parity of its row: y 10 is even, so it gives the same
  // result as the prompt's row 3.
  const Case cases[] = {
      {press_in_prompt(2), {0xBB, 0xBB, 0xDD, 0xDD}},  // the odd rows
      {press_in_prompt(3), {0xAA, 0xCC, 0xCC, 0x00}},  // the even rows (row 4 is black)
      {press_at(10, 10), {0xAA, 0xCC, 0xCC, 0x00}},
  };
  for (const Case& c : cases) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Rows 0 to 3 get AA, BB, CC and DD. They are filled again for each case because the
      // doubling before has overwritten half of them.
      for (int y = 0; y < 4; ++y) at(x, y) = 0xAAu + 0x11u * static_cast<std::uint32_t>(y);
    }
    ASSERT_TRUE(play("\nfield -1 -1 " + c.answer));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(at(5, y), c.rows[y]) << y;
  }
}

TEST_F(VideoTools, TheOverlayKeyUnderAShownMaskLeavesEveryColourAsItWas) {
  pattern();
  std::vector<std::uint32_t> before = memory();
  show_mask(*ctx);
  ctx->get<StatusLine>().links().store_size(12);
  // Key brush dabs, eraser dabs and a key colour turned over in a box.
  obrush(*ctx);
  ASSERT_EQ(drawing_tool(*ctx).max_size, 30);
  // The dabs overlap masked and unmasked blocks of the pattern, so the brush finds pixels to key
  // and the eraser finds pixels to clear.
  for (int x = 40; x < 300; x += 17) drawing_tool(*ctx).stroke(*ctx, PenSample{x, 100, 31, true, false});
  cobrsh(*ctx);
  for (int x = 40; x < 300; x += 23) drawing_tool(*ctx).stroke(*ctx, PenSample{x, 200, 31, true, false});
  // Read while the mask is shown, because the tool compares against the picture as it stands then.
  // The pattern masks this pixel: (60 / 9 + 300 / 4) % 3 = 81 % 3 = 0. The script takes the colour
  // as a signed number, so the top bit makes it negative.
  const std::uint32_t key = at(60, 300);
  ASSERT_TRUE(play("\novrchg -1 -1 \n*col " + std::to_string(static_cast<std::int32_t>(key)) + " " +
                   press_at(10, 250) + press_at(500, 350) + press_at(256, 20)));
  hide_mask(*ctx);
  const std::vector<std::uint32_t> after = memory();
  int keyed = 0;
  int cleared = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Colours are compared without the mask bit, since that bit is the one thing the tools may
    // change. The two counts then prove that they really changed it in both directions.
    ASSERT_EQ(after[i] & ~kMask, before[i] & ~kMask) << "pixel " << i % kScreenWidth << "," << i / kScreenWidth;
    keyed += (after[i] & kMask) && !(before[i] & kMask);
    cleared += !(after[i] & kMask) && (before[i] & kMask);
  }
  EXPECT_GT(keyed, 100);
  EXPECT_GT(cleared, 100);
  // The first two presses span a box from (10, 250) to (500, 350), which contains (60, 300), the
  // pixel the key was read from. Its mask bit must now be the opposite of what it was.
  EXPECT_EQ(after[300 * kScreenWidth + 60] & kMask, (key & kMask) ^ kMask) << "the key colour turned over";
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

TEST(VideoStartUp, TheMenusOpenerReadsTheFileAndReportsABadOneOnTheConsole) {
  testing::Harness h;
  h.write_sys_file("BOARD.CFG", board_cfg(0, 0, 150, 0, 0, 0, 0));
  const testing::RunResult good = h.run({"--headless"});
  ASSERT_EQ(good.exit_code, 0) << good.console;
  EXPECT_EQ(good.console.find("BOARD.CFG"), std::string::npos) << good.console;
  // Stays -1 if the register is never written, which cannot pass for a real value. The loop keeps
  // the last write, the setting the run ended with.
  int line_start = -1;
  for (const auto& w : good.port_writes) {
    if (w.port == 0x220 + board_port::kLineStart) line_start = w.value;
  }
  EXPECT_EQ(line_start, 256 - 150);

  h.write_sys_file("BOARD.CFG", board_cfg(0, 0, 150, 0, 0, 0, 0).substr(0, 15));
  const testing::RunResult bad = h.run({"--headless"});
  // A bad settings file must not stop the program: the run still ends with exit code 0 and only
  // reports the file.
  ASSERT_EQ(bad.exit_code, 0) << bad.console;
  EXPECT_NE(bad.console.find("BOARD.CFG cannot be read; the video settings stay as they are."), std::string::npos)
      << bad.console;
}

}  // namespace
}  // namespace pictra

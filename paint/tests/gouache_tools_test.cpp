// The gouache tools in a run: the settings dialogue and the presets played
// from scripts, ART files saved and loaded across runs, and a recorded
// stroke reversed with the B key played back.
#include "paint/gouache_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/board.hpp"
#include "image/store.hpp"
#include "input/tests/input_fixture.hpp"
#include "paint/gouache.hpp"
#include "platform/dos.hpp"
#include "platform/keys.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

// Each test drives the tools through scripts that play() runs to their end. The harness h outlives
// a context, so a file saved in one run can be loaded in the next.
class GouacheToolsTest : public testing::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    prepare();
  }
  // A fresh run's context on the same machine and files.
  void fresh_run() {
    make_context();
    prepare();
  }
  // Both SetUp and fresh_run need this, because a new context starts without the registered tools
  // and without the set-up image store.
  void prepare() {
    // The end of a playback clears the prompt box: a message that waits
    // is seen while it waits.
    tablet->on_read = [this] { shown = box(); };
    register_tools(*ctx, kPressureTools);
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
  }
  // Plays a script; `write_fault` makes the next write fail with it.
  void play(const std::string& script, int write_fault = 0) {
    // The script is written and opened before the fault is armed, which leaves the fault for the
    // writes that the playback steps make. The step guard ends a script that never leaves playback
    // mode instead of letting the test hang. The result of aborted() is dropped, so a script that
    // breaks off shows only through the checks that follow.
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    if (write_fault != 0) h.platform().dos.inject_write_fault(write_fault);
    int guard = 0;
    aborted([&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 1000) playback_step(*ctx);
    });
  }
  // Pixel (x, y) ends up at index y * 512 + x. The rows are copied, so later painting does not
  // change a frame already taken.
  std::vector<std::uint32_t> frame() {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < 400; ++y) {
      const std::uint32_t* row = h.platform().board->row(y);
      all.insert(all.end(), row, row + 512);
    }
    return all;
  }
  // The pattern gives the colour and brush samples differing pixels to pick up, for instance 100 ^
  // 900 = 992 at (20, 300). Without the pattern the picture is black, and any pixel that is not
  // zero has been painted.
  void fill_frame(bool pattern) {
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 512; ++x) {
        h.platform().board->row(y)[x] = pattern ? static_cast<std::uint32_t>((x * 5) ^ (y * 3)) & 0x00FFFFFF : 0;
      }
    }
  }
  std::vector<std::uint8_t> file(const std::string& name) {
    const std::string s = h.read_data_file(name);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& b) {
    h.write_data_file(name, std::string(b.begin(), b.end()));
  }
  // The text of the box at the latest tablet read. It is not cleared between plays, so a check on
  // it needs a message that waited in the play just before.
  std::string shown;
};

// A stroke along a row: the start, then samples with a rising pressure.
std::string stroke(int y) {
  std::string s = "\n*pad 1 1 40 " + std::to_string(y) + " 10 ";
  // The samples run from x = 45 to x = 240 and waver by 0 to 6 rows. The pressure goes from 10 to
  // 30, so the limit of 31 is not reached.
  for (int i = 1; i <= 40; ++i) {
    s += "\n*pad 0 0 " + std::to_string(40 + 5 * i) + " " + std::to_string(y + (i % 7)) + " " +
         std::to_string(std::min(31, 10 + i / 2)) + " ";
  }
  return s;
}

// Two presets: A with spread 98 and reach 60; B with direction A turned,
// the colours of a line of the picture and a brush shape taken from it.
// Full wetness and load, so the strokes draw no random holes.
const char* const kTwoPresets =
    "\ngouache 8 -1 "
    "\n*penexe 2 0 *nr 98 "
    "\n*penexe 3 0 *nr 60 "
    "\n*penexe 8 0"
    "\n*penexe 0 0"
    "\n*penexe 6 0 *phit -1 0 0 0 20 300 31 *phit -1 0 0 0 220 330 31 "
    "\n*penexe 7 0 *phit -1 0 0 0 300 300 31 "
    "\n*penexe 8 0";

// The script names no tool, so gouache must already be chosen, either by the play before it or by
// a line put in front. Item 0 paints from row 100 and item 1 from row 200.
const std::string kStrokeWithEach = "\n*penexe 8 400 *cn 0 5 5 " + stroke(100) + "\n*penexe 8 400 *cn 1 5 5 " + stroke(200);

TEST_F(GouacheToolsTest, PresetsComeBackFromAnArtFileInAFreshRun) {
  fill_frame(true);
  const std::vector<std::uint32_t> picture = frame();
  play(std::string(kTwoPresets) + "\nsavegch -1 -1 *f G.ART ");
  EXPECT_EQ(frame(), picture) << "the samples are painted off the picture";
  const std::vector<std::uint8_t> saved = file("G.ART");
  const ArtResult read = decode_art(saved);
  // The checks below index into the presets, so a fault or a wrong count has to end the test here.
  ASSERT_EQ(read.fault, ArtFault::kNone);
  ASSERT_EQ(read.presets.size(), 2u);
  EXPECT_EQ(read.presets[0].settings.spread, 98) << "the oldest preset first";
  EXPECT_EQ(read.presets[1].settings.direction_a, -1);
  EXPECT_EQ(read.presets[1].settings.source, kSourceImage);
  EXPECT_EQ(read.presets[1].brush.size(), static_cast<std::size_t>(kBrushImagePixels));

  // This play still uses the presets made above in memory. Its picture is the reference for the
  // presets that are read back from the file.
  fill_frame(false);
  play(kStrokeWithEach);
  const std::vector<std::uint32_t> before = frame();
  int painted = 0;
  for (std::uint32_t p : before) painted += p != 0;
  EXPECT_GT(painted, 1000);

  // The new context holds no presets of its own, so whatever the strokes use now must come from
  // G.ART. The board is kept across runs and has to be blackened again.
  fresh_run();
  fill_frame(false);
  // Loading, painting and saving share one script, so H.ART also shows that painting with the
  // presets did not alter them.
  play("\ngouache 8 -1 \nloadgch -1 -1 *f G.ART " + kStrokeWithEach + "\nsavegch -1 -1 *f H.ART ");
  EXPECT_EQ(frame(), before) << "each preset paints the same stroke";
  EXPECT_EQ(file("H.ART"), saved) << "the same tables and settings, in the same order";
}

TEST_F(GouacheToolsTest, ChoosingShowsTheSettingsWithTheirValues) {
  aborted([&] { gouache_tool(*ctx); });
  const std::string b = box();
  // Each value in column 16 after its label.
  const auto row = [](std::string label, const char* value) { return label + std::string(15 - label.size(), ' ') + value; };
  for (const std::string& shown : {row("Direction A:", "UP"), row("Direction B:", "DOWN"), row("Spread:", "100"),
                                   row("Paint load:", "1000"), row("Colour from:", "PEN/SHADOW"),
                                   row("Brush shape:", "SOLID DISK")}) {
    EXPECT_NE(b.find(shown), std::string::npos) << shown << "\n" << b;
  }
}

TEST_F(GouacheToolsTest, ALineOf255StepsGivesTheTableItsPixels) {
  // The colours are multiples of 37, the largest 511 * 37 = 18907, so the masking cuts nothing
  // off. No two pixels of the row are alike, and a sample taken one pixel off would show.
  for (int x = 0; x < 512; ++x) h.platform().board->row(300)[x] = static_cast<std::uint32_t>((x * 37) & 0x00FFFFFF);
  // From x = 10 to x = 265 there are 255 steps and so 256 pixels, one for each entry of the colour
  // table.
  play("\ngouache 8 -1 \n*penexe 6 0 *phit -1 0 0 0 10 300 31 *phit -1 0 0 0 265 300 31 \n*penexe 8 0"
       "\nsavegch -1 -1 *f L.ART ");
  const ArtResult read = decode_art(file("L.ART"));
  ASSERT_EQ(read.presets.size(), 1u);
  EXPECT_EQ(read.presets[0].settings.source, kSourceImage);
  // Entry 0 must be 10 * 37 = 370 and entry 255 must be 265 * 37 = 9805, which rules out any
  // stretching or skipping.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(read.presets[0].colours[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(((10 + i) * 37) & 0x00FFFFFF)) << i;
  }
}

TEST_F(GouacheToolsTest, RefusedFilesKeepTheListOrWhatWasReadBeforeTheFault) {
  fill_frame(true);
  play(std::string(kTwoPresets) + "\nsavegch -1 -1 *f G.ART ");
  const std::vector<std::uint8_t> good = file("G.ART");
  // Finds directory k by following the chain of 3-byte offsets, low byte first, that starts at
  // byte 14. A directory begins with its entry count, has 10 bytes for each entry from its byte 2
  // on, and ends with the link to the next one. With two entries the link is at 2 + 10 * 2 = 22,
  // which is the place the "pointing back" case changes.
  const auto directory = [&](int k) {
    std::size_t pos = 14;
    for (;;) {
      const std::size_t dir = good[pos] | (good[pos + 1] << 8) | (good[pos + 2] << 16);
      if (k-- == 0) return dir;
      pos = dir + 2 + 10 * good[dir];
    }
  };
  // The offset of a preset's data is read from byte 8 of its directory, which is byte 6 of the
  // first entry.
  const auto block = [&](int k) { const std::size_t d = directory(k) + 8; return static_cast<std::size_t>(good[d] | (good[d + 1] << 8) | (good[d + 2] << 16)); };

  // A case either changes the byte at `at` or, when `cut` is not zero, shortens the file.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t cut;  // bytes taken off the end
    const char* shown;
    std::size_t kept;  // presets saved after the load
  };
  // How far the reader gets decides what is kept. A bad header leaves both presets in place, a bad
  // first directory leaves none, and trouble in the second preset or its directory leaves the
  // first one read.
  const Case cases[] = {
      {"table size 300", 6, 44, 0, "of another", 2},  // 300 = 0x12C
      {"version 2", 4, 2, 0, "version no.", 2},
      {"tag 15", directory(0) + 2, 15, 0, "entry tag no: 15", 0},
      {"second size 200", block(1) + 26, 200, 0, "out of its range", 1},
      {"second run length 40", block(1) + 12, 40, 0, "out of its range", 1},
      {"second directory pointing back", directory(0) + 22, static_cast<std::uint8_t>(directory(0)), 0,
       "ended early", 1},
      {"truncated", 0, 0, 100, "ended early", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> b = good;
    // The truncated case has 0 for both place and value, so without this test it would also
    // overwrite the first byte of the file.
    if (c.cut == 0) b[c.at] = c.value;
    // The size takes two bytes, 44 + 1 * 256 = 300.
    if (c.at == 6) b[7] = 1;
    // The low byte of the link is already changed, and this is its middle byte. The high byte
    // stays, so the link names the first directory exactly when both offsets agree in that byte.
    if (c.at == directory(0) + 22) b[c.at + 1] = static_cast<std::uint8_t>(directory(0) >> 8);
    b.resize(b.size() - c.cut);
    write("B.ART", b);
    // The list as it was before each load.
    fresh_run();
    fill_frame(true);
    // Two presets are in the list before the load, so a list left alone can be told from one that
    // was emptied or partly read.
    play(std::string(kTwoPresets));
    tablet->press();  // the message waits
    play("\nloadgch -1 -1 *f B.ART ");
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    // With an empty list the save puts up a message of its own, which needs another press. It also
    // writes no K.ART, and reading that name would bring back the file of an earlier case.
    if (c.kept == 0) {
      tablet->press();
      play("\nsavegch -1 -1 *f K.ART ");
      EXPECT_NE(shown.find("no presets to save"), std::string::npos) << "the load emptied the list: " << shown;
      continue;
    }
    play("\nsavegch -1 -1 *f K.ART ");
    const ArtResult kept = decode_art(file("K.ART"));
    EXPECT_EQ(kept.presets.size(), c.kept);
    if (c.kept == 2) {
      EXPECT_EQ(file("K.ART"), good) << "a refused header leaves the list as it was";
    }
  }
}

TEST_F(GouacheToolsTest, ReadOnlyFilesLoadAndAFailedSaveKeepsTheOldFile) {
  fill_frame(true);
  play(std::string(kTwoPresets) + "\nsavegch -1 -1 *f G.ART ");
  const std::vector<std::uint8_t> good = file("G.ART");
  namespace fs = std::filesystem;
  const fs::path path = h.data_dir() / "G.ART";
  // (Permission bits do not stop the superuser, so only a run under
  // another user catches an open for updating here.)
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fresh_run();
  // The copy goes out under another name, because G.ART cannot be written at this point.
  play("\nloadgch -1 -1 *f G.ART \nsavegch -1 -1 *f C.ART ");
  EXPECT_EQ(file("C.ART"), good);
  // The saves below write to G.ART again.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  // One preset less, saved over G.ART with the disk full.
  play("\ndelgch -1 -1 *phit 7 2 0 0 0 0 0 *cn 0 5 5 ");
  // The failed save puts up a message that waits for a press.
  tablet->press();
  play("\nsavegch -1 -1 *f G.ART ", ENOSPC);
  EXPECT_EQ(file("G.ART"), good);
  EXPECT_NE(shown.find("could not be written"), std::string::npos) << shown;
  // The same save without the fault stores one preset, so the failure lost neither the list in
  // memory nor the deletion.
  play("\nsavegch -1 -1 *f G.ART ");
  EXPECT_EQ(decode_art(file("G.ART")).presets.size(), 1u);
  tablet->press();
  // Deleting the last preset leaves nothing to save, and the tool says so.
  play("\ndelgch -1 -1 *phit 7 5 0 0 0 0 0 \nsavegch -1 -1 *f G.ART ");
  EXPECT_NE(shown.find("no presets to save"), std::string::npos) << shown;
}

// The menu: the pressure group's opener on strip 1, gouache in column 1.
const char* const kMenu =
    "E _pens\nE _presr\nperm 1\ntool Pressure _presr\nperm 2\ntool Pen pen\n"
    "group G\nset S\n"
    "tool Gouache gouache 12\n";

TEST(GouacheRecording, AStrokeReversedWithBPlaysBackTheSame) {
  testing::Harness h;
  testing::PenSession pen(h);
  pen.press_menu(10, 0);  // _presr
  pen.press_menu(4, 0);   // gouache
  pen.to_picture();
  // Picture points become tablet readings, with 511 and 399 as the largest coordinates on the two
  // axes.
  const auto sample = [&](int status, int x, int y, int p) {
    h.pen(status, testing::raw_for_point(x, 511), testing::raw_for_point(y, 399), p);
  };
  sample(1, 60, 200, 0);
  for (int i = 0; i <= 30; ++i) sample(3, 60 + i * 8, 200 + (i % 4), 20);
  h.pen(0, 0, 0, 0);
  // The key comes between two strokes of the same shape, 100 rows apart, so only the second can be
  // painted reversed.
  h.key(*platform::char_key_word('b'));
  sample(1, 60, 300, 0);
  for (int i = 0; i <= 30; ++i) sample(3, 60 + i * 8, 300 + (i % 4), 20);
  h.pen(0, 0, 0, 0);
  h.write_sys_file("menu.tab", kMenu);
  // Both runs need the same tools, or the names in the recorded script would not be found on
  // playback.
  const auto lay_out = [](Context& ctx, bool record) {
    register_tools(ctx, kPensTools);
    register_tools(ctx, kPressureTools);
    if (record) start_recording(ctx, ctx.platform.dos.open("stroke.anm", platform::OpenMode::kCreateRW));
  };
  h.before_start = [&](Context& ctx) { lay_out(ctx, true); };
  const testing::RunResult recorded = h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  const std::string script = h.read_data_file("stroke.anm");
  ASSERT_NE(script.find("*rev"), std::string::npos) << script;

  // Recording stays off here, since it would create stroke.anm anew while that file is to be
  // played.
  h.before_start = [&](Context& ctx) { lay_out(ctx, false); };
  const testing::RunResult played = h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  // Comparing inside EXPECT_TRUE keeps a failure from printing whole frames.
  EXPECT_TRUE(played.frame == recorded.frame);

  // Without its reversal the script paints another picture.
  std::string unreversed = script;
  // The six characters are the line break, "*rev" and the blank after it. The strokes and all
  // other commands stay as they were recorded.
  unreversed.erase(unreversed.find("\n*rev "), 6);
  h.write_data_file("plain.anm", unreversed);
  const testing::RunResult plain = h.run({"--headless", "plain.anm"});
  ASSERT_EQ(plain.exit_code, 0) << plain.console;
  // This shows that the reversal is visible in the picture, so the equality above could not hold
  // by chance without it.
  EXPECT_FALSE(plain.frame == recorded.frame);
}

}  // namespace
}  // namespace pictra

// The cell tools, driven by played scripts and pen samples.
#include "image/cell_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "config/settings.hpp"
#include "image/cel_file.hpp"
#include "image/fill.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"
#include "image/tests/cells_fixture.hpp"
#include "platform/devices.hpp"
#include "platform/dos.hpp"
#include "ui/file_previews.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// Adds the cell tools to the shared cells fixture. Tests mostly play a script, then look at the
// cell list, the picture and the files in the data directory; `watch` catches messages that are
// gone again by the time play() returns.
class CellTools : public testing::CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    register_tools(*ctx, kCellsTools);
  }
  // Keeps the first prompt-box text that shows `text`.
  void look_for(const std::string& text) {
    // Once `seen` holds a text it is not replaced, so a test that looks for another message has to
    // clear it first.
    watch = [this, text] {
      const std::string b = box();
      if (seen.empty() && b.find(text) != std::string::npos) seen = b;
    };
  }
  // Runs from the head, so the newest cell comes first.
  std::vector<int> numbers() {
    std::vector<int> out;
    for (Image* c = cells().head(); c != nullptr; c = c->next) out.push_back(c->number);
    return out;
  }
  std::string data_file(const char* name) { return h.read_data_file(name); }
  // Counts escapes in the context, so a key press that unwinds a tool adds to it as well as a
  // script error.
  int script_errors() { return ctx->get<RecoveryState>().escapes; }
  std::string seen;
};

// The *phit lines of a box dragged from (x1, y1) to (x2, y2) and taken.
std::string box_presses(int x1, int y1, int x2, int y2) {
  auto at = [](int x, int y) { return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 "; };
  // Two presses set the corners, and the third, away from the box's centre, takes it.
  return at(x1, y1) + at(x2, y2) + at(500, 390);
}

// A new cell is numbered one above the head, or 0 on an empty list, whatever numbers are missing
// further down.
TEST_F(CellTools, PutcelCutsTheBoxedAreaAndNumbersFollowTheHead) {
  fill_random(2);
  const auto before = picture();
  play("\nputcel -1 -1 " + box_presses(10, 20, 29, 29) + "\nputcel -1 -1 " + box_presses(0, 0, 4, 4) +
       "\nputcel -1 -1 " + box_presses(505, 395, 514, 404));
  // The three boxes are 20 x 10, 5 x 5 and 10 x 10, since both corners belong to a box; the last
  // one hangs over the picture's lower right corner.
  ASSERT_EQ(numbers(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(picture() == before, true) << "cutting leaves the picture alone";
  Image& first = *cells().find(0);
  ASSERT_EQ(first.width, 20);
  ASSERT_EQ(first.height, 10);
  std::uint32_t p = 0;
  tga::get_span(first, 19, 9, 1, &p);
  // The cell's last pixel (19, 9), cut from (10, 20), is picture pixel (29, 29).
  EXPECT_EQ(p, before[29 * 512 + 29]);
  // Off the picture the cell keeps the background colour.
  Image& edge = *cells().find(2);
  // The box starts at (505, 395), so only cell columns 0 to 6 and rows 0 to 4 lie on the 512 x 400
  // picture. Pixel (8, 6) is outside in both directions.
  ASSERT_EQ(edge.width, 10);
  tga::get_span(edge, 8, 6, 1, &p);
  EXPECT_EQ(p, ctx->get<ColourState>().background);
  tga::get_span(edge, 0, 0, 1, &p);
  EXPECT_EQ(p, before[395 * 512 + 505]);

  // Deleting the head leaves 1 in front, so number 2 is given again.
  play("\ndelcel -1 -1 *cn 2 0 0 \nputcel -1 -1 " + box_presses(1, 1, 2, 2));
  EXPECT_EQ(numbers(), (std::vector<int>{2, 1, 0}));
  // Deleting 1 from the middle leaves 2 in front, so the new cell is 3 and the gap stays.
  play("\ndelcel -1 -1 *cn 1 0 0 \nputcel -1 -1 " + box_presses(1, 1, 2, 2));
  EXPECT_EQ(numbers(), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(script_errors(), 0);
}

TEST_F(CellTools, SavedCellsLoadBackInReverseOrder) {
  add_cell(5, 3, 1);
  add_cell(1, 7, 2);
  add_cell(12, 2, 3);
  // Saved, deleted and loaded in one script, so what comes back can only be from the file.
  play("\nsavcel -1 -1 *f CELLS.CEL \ndelall -1 -1 \nlodcel -1 -1 *f CELLS.CEL ");
  // 64 + 32 + 100 = 196 bytes: four for each head and four for each pixel.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(h.data_dir() / "CELLS.CEL")),
            cel::cell_bytes({5, 3}) + cel::cell_bytes({1, 7}) + cel::cell_bytes({12, 2}));
  ASSERT_EQ(numbers(), (std::vector<int>{2, 1, 0}));
  // The old head (tag 3) was written first, so it was loaded first.
  const int tags[] = {3, 2, 1};
  for (int n = 0; n < 3; ++n) EXPECT_EQ(differs(*cells().find(n), tags[n]), "") << n;
  EXPECT_EQ(cells().find(0)->width, 12);
  EXPECT_EQ(script_errors(), 0);
}

// Covers a file that breaks off inside its second cell and one whose first head promises rows that
// are not there.
TEST_F(CellTools, ACellTheFileCannotGiveWholeEndsTheLoadAndKeepsTheOthers) {
  add_cell(6, 6, 1);
  add_cell(4, 4, 2);
  play("\nsavcel -1 -1 *f CUT.CEL \ndelall -1 -1 ");
  const auto full = fs::file_size(h.data_dir() / "CUT.CEL");
  // The head cell, tag 2, comes first with 68 bytes, then tag 1 with 148. Without its last byte
  // the second cell is one byte short, so only the first can load.
  fs::resize_file(h.data_dir() / "CUT.CEL", full - 1);
  // The length is given because the text contains zero bytes and would otherwise end after the
  // first character.
  h.write_data_file("CLAIM.CEL", std::string("\x64\x00\x64\x00", 4));  // 100 x 100, no rows
  struct Case {
    const char* file;
    std::vector<int> numbers;
  };
  const Case cases[] = {{"CUT", {0}}, {"CLAIM", {}}};
  for (const Case& c : cases) {
    cells().delete_all();
    // Measured after delete_all, so the memory of the case before is already back.
    const std::int32_t free = store().free_pool_bytes();
    const long conventional = store().conventional_free();
    seen.clear();
    look_for("the cells read so far");
    press_anywhere();
    play(std::string("\nlodcel -1 -1 *f ") + c.file + ".CEL ");
    EXPECT_NE(seen, "") << c.file;
    EXPECT_EQ(numbers(), c.numbers) << c.file;
    if (c.numbers.empty()) {
      EXPECT_EQ(store().free_pool_bytes(), free) << "nothing was allocated";
      EXPECT_EQ(store().conventional_free(), conventional);
    } else {
      EXPECT_EQ(differs(*cells().head(), 2), "");
    }
  }
  // A broken file shows its message but does not count as a script error.
  EXPECT_EQ(script_errors(), 0);
}

// Without playback the question is shown and the pen answers it. During playback it is not shown:
// a recorded answer is used, and if there is none the cells are deleted.
TEST_F(CellTools, DelallAsksAndAPlayedScriptTakesTheRecordedAnswer) {
  add_cell(3, 3, 1);
  add_cell(3, 3, 2);
  look_for("Delete all cells?");
  press(200, 200);  // outside the prompt box: no
  run(delall);
  EXPECT_NE(seen, "");
  EXPECT_EQ(cells().count(), 2);
  // A press left in the queue must not reach the played scripts that follow.
  tablet->samples.clear();
  seen.clear();
  play("\ndelall -1 -1 \n*phit 100 0 0 0 1 1 1 ");  // a recorded no
  EXPECT_EQ(seen, "");
  EXPECT_EQ(cells().count(), 2);
  play("\ndelall -1 -1 ");  // an older script without the answer goes on
  EXPECT_EQ(seen, "");
  EXPECT_TRUE(cells().empty());
  add_cell(3, 3, 1);
  // Numbering starts at 0 again once the list is empty.
  EXPECT_EQ(cells().head()->number, 0);
}

// A cell whose rows are read through a row reader that disturbs the save:
// a write fault on the next write, or an Esc waiting.
struct Disturbance {
  platform::Platform* platform;
  int at_row;
  bool escape;
};
// Called by the save for a row of pixels. The disturbance is set off while row at_row is being
// read, so it strikes after earlier rows were handed over; the row itself is still filled with a
// fixed colour.
void disturbing_rows(Image& image, int, int y, int n, std::uint32_t* row) {
  const auto* d = static_cast<const Disturbance*>(image.store);
  if (y == d->at_row) {
    if (d->escape) {
      d->platform->keyboard.push(platform::Keyboard::kEsc);
    } else {
      d->platform->dos.inject_fault(ENOSPC);
    }
  }
  for (int i = 0; i < n; ++i) row[i] = 0x00ABCDEF;
}

// The old file has to survive byte for byte whether the new one fails on a write or is stopped by
// a key, and no half-written file may stay in the directory.
TEST_F(CellTools, AFailingSaveKeepsTheOldFile) {
  add_cell(4, 4, 1);
  play("\nsavcel -1 -1 *f KEEP.CEL ");
  const std::string old = data_file("KEEP.CEL");
  ASSERT_EQ(old.size(), static_cast<std::size_t>(cel::cell_bytes({4, 4})));

  // Row 1 is the second row, so the save is already under way when it is disturbed.
  Disturbance d{&h.platform(), 1, false};
  Image odd;
  odd.access = Access::kRows;
  odd.width = 3;
  odd.height = 3;
  odd.row_reader = disturbing_rows;
  odd.store = &d;
  // Pushed last, it is the head and is written first. It lives on the stack, so it has to be taken
  // off the list again before the test ends.
  cells().push(&odd);
  struct Case {
    const char* what;
    const char* message;
    bool escape;
  };
  const Case cases[] = {
      {"a write fails", "could not be written", false},
      {"Esc stops it", "Stopped", true},
  };
  for (const Case& c : cases) {
    // The cell holds a pointer to d, so this changes what its row reader does in the next save.
    d.escape = c.escape;
    seen.clear();
    look_for(c.message);
    press_anywhere();
    const int errors = script_errors();
    play("\nsavcel -1 -1 *f KEEP.CEL ");
    EXPECT_NE(seen, "") << c.what;
    EXPECT_EQ(data_file("KEEP.CEL"), old) << c.what;
    EXPECT_EQ(script_errors(), errors + (c.escape ? 1 : 0)) << c.what << ": Esc unwinds";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(h.data_dir())) names.push_back(e.path().filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "KEEP.CEL"), 1);
    EXPECT_EQ(names.size(), 2u) << c.what << ": no temporary file stays (the script and KEEP.CEL)";
    // A press that was not used must not answer the next case's message.
    tablet->samples.clear();
  }

  // A file that cannot be made (its folder is not there) shows "~open".
  cells().remove(&odd);
  seen.clear();
  look_for("cannot be opened");
  press_anywhere();
  play("\nsavcel -1 -1 *f NOFOLDER\\KEEP.CEL ");
  EXPECT_NE(seen, "");
  EXPECT_EQ(data_file("KEEP.CEL"), old);
}

// The library's own contents play no part: the preview is looked for in the CEL file with the same
// base name, and only its first cell is shown.
TEST_F(CellTools, AFontLibraryIsPreviewedByTheFirstCellOfItsCelFile) {
  add_cell(9, 9, 1);
  add_cell(30, 20, 2);  // the head: written first
  play("\nsavcel -1 -1 *f LETTERS.CEL ");
  h.write_data_file("LETTERS.FLB", "not read");
  h.write_data_file("EMPTY.FLB", "not read");
  // The head claims 60 x 60 but no rows follow, so there is nothing to show.
  h.write_data_file("EMPTY.CEL", std::string("\x3c\x00\x3c\x00", 4));  // 60 x 60, no rows
  fill_random(4);
  const auto before = picture();

  EXPECT_FALSE(preview_file(*ctx, "empty", "EMPTY.FLB"));
  EXPECT_EQ(picture() == before, true) << "a size the file cannot fill shows nothing";
  EXPECT_FALSE(preview_file(*ctx, "none", "NONE.FLB")) << "no CEL file";

  ASSERT_TRUE(preview_file(*ctx, "letters", "LETTERS.FLB"));
  auto& previews = ctx->get<FilePreviews>();
  ASSERT_EQ(previews.shown.size(), 1u);
  const PreviewSpot spot = previews.shown.front().spot;
  // A 30 x 20 cell gives 34 x 36: 2 pixels on either side, 14 above and 2 below.
  EXPECT_EQ(spot.width, 34);
  EXPECT_EQ(spot.height, 36);
  EXPECT_EQ(spot.x, 4);
  EXPECT_EQ(spot.y, 400 - 5 - 36);
  // The four corners are enough to catch a cell that is shifted, flipped or cut short.
  for (int cy : {0, 19}) {
    for (int cx : {0, 29}) {
      EXPECT_EQ(pixels().get_pixel(spot.x + 2 + cx, spot.y + 14 + cy), testing::cell_pattern(2, cx, cy)) << cx << "," << cy;
    }
  }
  take_all_previews_off(*ctx);
  EXPECT_EQ(picture() == before, true);
}

// A cell of one colour on a picture of another, for the fading tools.
class FadingTools : public CellTools {
 protected:
  static constexpr std::uint32_t kCell = 0x00C8C8C8;
  static constexpr std::uint32_t kPicture = 0x00101010;
  void SetUp() override {
    CellTools::SetUp();
    // Odd sizes give the cell a centre pixel, so placed at (x, y) it covers x - 20 to x + 20 and y
    // - 10 to y + 10.
    Image* cell = store().allocate(41, 21);
    for (int y = 0; y < 21; ++y) tga::fill_span(*cell, 0, y, 41, kCell);
    cells().push(cell);
    for (int y = 0; y < 400; ++y) tga::fill_span(pixels().screen, 0, y, 512, kPicture);
    ctx->get<Settings>().move = mode::kBlock;
    // Dither is off so that blended greys can be compared as exact numbers.
    ctx->get<FillState>().dither = false;
  }
  // The colours used here are greys, so the lowest byte stands for the whole pixel.
  int grey(int x, int y) { return static_cast<int>(pixels().get_pixel(x, y) & 0xFF); }
  static std::string at(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
};

TEST_F(FadingTools, FadecelFadesAlongTheDrawnDirection) {
  // The box move puts the cell on (80, 90) - (120, 110); the direction
  // runs from its left edge to its right edge.
  play("\nfadecel -1 -1 *cn 0 0 0 " + at(100, 100) + at(80, 100) + at(120, 100) + at(300, 300));
  EXPECT_EQ(script_errors(), 0);
  EXPECT_EQ(grey(80, 95), 0xC8) << "in full at the start";
  // The greys are 200 and 16, 184 apart; half of that is 92, so 108 is expected.
  EXPECT_EQ(grey(100, 95), 0x10 + 92) << "half way";
  EXPECT_EQ(grey(120, 95), 0x10) << "faded out at the far side";
  EXPECT_EQ(grey(79, 95), 0x10) << "nothing outside the box";
  EXPECT_EQ(grey(100, 111), 0x10);

  // Drawn right to left, the fade turns round.
  play("\nfadecel -1 -1 *cn 0 0 0 " + at(300, 100) + at(320, 100) + at(280, 100) + at(100, 300));
  // The cell now covers columns 280 to 320 and the direction starts at 320, so the full end is on
  // the right.
  EXPECT_EQ(grey(320, 95), 0xC8);
  EXPECT_EQ(grey(280, 95), 0x10);
}

TEST_F(FadingTools, ElipfdeWritesTheEllipseInFullThenFadesToItsEdge) {
  // The box (180, 190) - (220, 210): semi-axes 20 and 10; half of the way
  // out in full.
  play("\nelipfde -1 -1 *cn 0 0 0 " + at(200, 200) + "\n*nr 50 ");
  EXPECT_EQ(script_errors(), 0);
  EXPECT_EQ(grey(200, 200), 0xC8) << "the centre";
  // 9 of 20 pixels out is 45 percent, inside the part written in full; 5 of 10 in the check below
  // is exactly 50 and still in full.
  EXPECT_EQ(grey(209, 200), 0xC8) << "within half the way";
  EXPECT_EQ(grey(200, 205), 0xC8);
  // 15 of 20 is 75 percent, halfway between 50 and the edge, so half of the difference of 184 is
  // left: 16 + 92.
  EXPECT_EQ(grey(215, 200), 0x10 + scale(0xC8 - 0x10, 50, 100)) << "half way from there to the edge";
  EXPECT_EQ(grey(220, 200), 0x10) << "nothing at the edge";
  // 19 of 20 across and 9 of 10 up give 0.90 + 0.81, more than 1, so the point lies outside.
  EXPECT_EQ(grey(181, 191), 0x10) << "the box's corner is outside the ellipse";

  // The percentage is remembered as the next start: 100 writes it all.
  play("\nelipfde -1 -1 *cn 0 0 0 " + at(300, 300) + "\n*nr 100 ");
  EXPECT_EQ(grey(319, 300), 0xC8);
}

TEST_F(FadingTools, TheTransparentMoveModeFadesFromLessThanFullAndPassesOverTheBackground) {
  ctx->get<Settings>().move = mode::kTransparent;
  // With 50 the fade starts from half strength, so even its first column reaches only 108.
  ctx->get<Settings>().xpar = 50;
  Image* cell = cells().head();
  const std::uint32_t background = pixels().background_colour;
  // The cell is placed at (80, 90), so this pixel falls on (80, 100), in the starting column,
  // where a pixel of the cell's colour would leave 108.
  tga::fill_span(*cell, 0, 10, 1, background);  // the cell's pixel at (0, 10)
  play("\nfadecel -1 -1 *cn 0 0 0 " + at(100, 100) + at(80, 100) + at(120, 100) + at(300, 300));
  EXPECT_EQ(grey(80, 95), 0x10 + scale(0xC8 - 0x10, 50, 100)) << "the start at half";
  EXPECT_EQ(grey(80, 100), 0x10) << "a background pixel of the cell is passed over";
}

}  // namespace
}  // namespace pictra

/*
 * Checks the status line at the foot of the text screen, from the pure text rules for each item up
 * to the finished cells. The first tests call the formatting and mode-table functions directly.
 * The next group draws through a real StatusLine whose two outside dependencies, the text layer
 * and the links to stored values, are replaced by TableText and FixedLinks, and then reads
 * characters and attributes back from the screen. The last tests draw with the texts of the built
 * system directory and follow a real image store. Rows count from the bottom, with the tool area
 * in columns 1-19 and the mode area in columns 21-38.
 */
#include "display/status_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/startup.hpp"
#include "config/settings.hpp"
#include "tests/harness/harness.hpp"
#include "display/status_line_items.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "paint/colour.hpp"
#include "platform/platform.hpp"

namespace pictra {
namespace {

// ---- The item rules ----

struct PathCase {
  const char* what;
  const char* path;
  const char* shown;
};

// The label gives way before the path does: "Path:" is 5 characters, so a 13-character path makes
// 18 and keeps it, while a 14-character path would make 19 and stands alone. The length is taken
// after the path is completed, so "C:\PICTURES12" counts as 14 because of the backslash it gains.
TEST(StatusItems, PathRules) {
  const PathCase cases[] = {
      {"a drive letter gets a colon", "c", "Path:C:"},
      {"drive E is the last that does", "E", "Path:E:"},
      {"any other letter is a directory", "f", "Path:F\\"},
      {"a drive stays as it is", "c:", "Path:C:"},
      {"a directory gets a backslash", "c:\\pics", "Path:C:\\PICS\\"},
      {"no path shows nothing", "", "Path:"},
      {"13 characters keep the label", "C:\\PICTURES1\\", "Path:C:\\PICTURES1\\"},
      {"14 characters drop it", "C:\\PICTURES12\\", "C:\\PICTURES12\\"},
      {"the backslash counts", "C:\\PICTURES12", "C:\\PICTURES12\\"},
      {"a long path shows its last 19 characters", "c:\\art\\work\\portraits\\old",
       "WORK\\PORTRAITS\\OLD\\"},
      {"carets are written as themselves", "c:\\a^b", "Path:C:\\A^^B\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_item("Path:", c.path), c.shown) << c.what;
}

TEST(StatusItems, DecoratedPaths) {
  EXPECT_EQ(decorate_path("a"), "A:");
  EXPECT_EQ(decorate_path("\\"), "\\");
  EXPECT_EQ(decorate_path("d:\\x"), "D:\\X\\");
}

// The extension is dropped before the length is judged, so "portrait.tga" counts as 8 characters
// and keeps its label. The size is padded to three places whether it appears as a number or as a
// character between two blanks. Buffer numbers of zero or below give the "none" text.
TEST(StatusItems, FileNamesAndSizes) {
  EXPECT_EQ(file_name_item("File:", "portrait.tga"), "File:portrait");
  EXPECT_EQ(file_name_item("File:", "portraits.tga"), "portraits") << "9 characters stand alone";
  EXPECT_EQ(file_name_item("File:", "noext"), "File:noext");
  EXPECT_EQ(size_item("Size:", 65, true), "Size: A ");
  EXPECT_EQ(size_item("Size:", 65, false), "Size: 65");
  EXPECT_EQ(size_item("Size:", 94, true), "Size: ^^ ") << "a caret shows as itself";
  EXPECT_EQ(size_item("Size:", 5, true), "Size:  5") << "outside the character codes";
  EXPECT_EQ(buffer_item("Buffer:", 3, "^lNONE"), "Buffer:3   ");
  EXPECT_EQ(buffer_item("Buffer:", 0, "^lNONE"), "Buffer:^lNONE");
  EXPECT_EQ(buffer_item("Buffer:", -2, "^lNONE"), "Buffer:^lNONE");
}

TEST(StatusItems, ScriptStatesOutsideTheThreeAreInteractive) {
  const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(normal_script_state(c[0]), c[1]) << c[0];
}

// The text writer takes '^' plus a known letter as a colour change and "^^" as one caret, so byte
// length and screen width differ. Clipping counts cells: it keeps a colour escape without charging
// for it and takes a doubled caret whole, since half of one could join the next character into an
// escape. cut_label, by contrast, shortens the raw label before its figure is put in.
TEST(StatusItems, EscapesTakeNoColumns) {
  EXPECT_EQ(visible_length("^bSTENCIL"), 7);
  EXPECT_EQ(visible_length("a^^b"), 3);
  EXPECT_EQ(visible_length("^x"), 2) << "an unknown escape is written as it stands";
  EXPECT_EQ(visible_length("ab^"), 3);
  EXPECT_EQ(clip_to_columns("^lNORMAL ", 3), "^lNOR");
  EXPECT_EQ(clip_to_columns("a^^b", 1), "a");
  EXPECT_EQ(clip_to_columns("a^^b", 2), "a^^");
  EXPECT_EQ(literal_text("^b"), "^^b");
  EXPECT_EQ(cut_label("Transparency %3d%%", 5), "Trans");
}

// The results follow from trying blocks of 64000 bytes, then 32000, 16000 and so on down to 31,
// and adding up those that fit. For 70000 that is 64000 + 4000 + 2000, which is exact. For 409600
// it is 6 * 64000 + 16000 + 8000 + 1000 + 500 + 62 + 31 = 409593, with the last 7 bytes too few
// for any block tried.
TEST(StatusItems, FreeMemoryIsMeasuredInHalvingBlocks) {
  const std::int64_t cases[][2] = {
      {0, 0},
      {100, 93},  // 62 + 31; a block of 15 is not tried
      {70000, 70000},
      {409600, 409593},
      {3000000, 32 * 64000},  // at most 32 blocks
  };
  for (const auto& c : cases) EXPECT_EQ(measure_free_memory(c[0]), c[1]) << c[0];
}

// The limit of 19 is the width of the tool area. An eight-digit figure padded to nine places after
// a ten-character label fills it exactly; twelve digits would make 22 characters, so the label
// goes and the figure stays whole.
TEST(StatusItems, LongByteCountsDropTheirLabel) {
  EXPECT_EQ(fit_figure("Disk free  12345678", 12345678, 19), "Disk free  12345678");
  EXPECT_EQ(fit_figure("Disk free 123456789012", 123456789012, 19), "123456789012");
}

// Modes are identified by code, not by position, and stepping walks the table's order and wraps at
// both ends. Reordering a table therefore changes the stepping and the list on screen, but not the
// meaning of stored codes.
TEST(ModeTables, NamesValuesAndSteps) {
  const ModeTable draw = default_mode_table(ModeKind::kDraw);
  const ModeTable move = default_mode_table(ModeKind::kMove);
  const ModeTable mask = default_mode_table(ModeKind::kMask);
  ASSERT_EQ(draw.size(), 7u);
  ASSERT_EQ(move.size(), 10u);
  ASSERT_EQ(mask.size(), 4u);
  for (const ModeTable* t : {&draw, &move, &mask}) {
    // Two characters of colour escape plus seven of name, padded with blanks. The list layout
    // relies on this fixed width to line up its second column.
    for (const ModeEntry& e : *t) EXPECT_EQ(e.name.size(), 9u) << e.name;
  }
  EXPECT_EQ(find_mode(mask, 2)->name, "^lNONE   ");
  EXPECT_EQ(find_mode(mask, 10)->name, "^bSTENCIL");
  EXPECT_EQ(find_mode(move, 6)->name, "^lOVER   ");
  EXPECT_EQ(find_mode(draw, 6), nullptr);
  EXPECT_EQ(step_mode(draw, 22, 1), 2) << "forward from COLRIZE is NORMAL";
  EXPECT_EQ(step_mode(draw, 2, -1), 22) << "backward from NORMAL is COLRIZE";
  EXPECT_EQ(step_mode(draw, 20, 1), 18) << "the table's order, not the codes'";
}

struct ChoiceCase {
  const char* what;
  int line;
  int x;
  int entries;
  std::optional<int> chosen;
};

TEST(ModeList, LeftOrRightEntryByThePenPosition) {
  // x scaled to 0-90 over 512: 184 reads 32 (left), 185 reads 33 (right).
  const ChoiceCase cases[] = {
      {"left half of line 1", 1, 100, 7, 0},
      {"right half of line 1", 1, 300, 7, 1},
      {"last column of the left half", 1, 184, 7, 0},
      {"first column of the right half", 1, 185, 7, 1},
      {"line 4 left holds the seventh entry", 4, 100, 7, 6},
      {"line 4 right is empty", 4, 300, 7, std::nullopt},
      {"line 5 is empty", 5, 100, 7, std::nullopt},
      {"the title line chooses nothing", 0, 100, 7, std::nullopt},
      {"below the area", 8, 100, 7, std::nullopt},
      {"line 7 right is the fourteenth", 7, 300, 20, 13},
  };
  for (const auto& c : cases) EXPECT_EQ(mode_list_choice(c.line, c.x, 512, c.entries), c.chosen) << c.what;
}

// Each name fills seven cells and is followed by two blanks, so the right entry starts nine cells
// after the left one. An odd last entry keeps its trailing blanks, as COLRIZE does here.
TEST(ModeList, EntriesTwoToALine) {
  const std::vector<std::string> lines = mode_list_lines(default_mode_table(ModeKind::kMask));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "^lNONE     ^bSTENCIL");
  EXPECT_EQ(lines[1], "^bWRITE    ^bPROTECT");
  EXPECT_EQ(mode_list_lines(default_mode_table(ModeKind::kDraw)).back(), "^bCOLRIZE  ");
}

// ---- Drawing on the text screen ----

constexpr std::uint8_t kNormal = 7;
constexpr std::uint8_t kError = 12;
constexpr std::uint8_t kBright = 10;

// The message layer as the status line sees it: labels from a table, an
// integer-only formatter and the colour escapes of the text writer.
class TableText : public StatusText {
 public:
  // The screen is held by reference, so it must outlive this object; the labels are moved in and
  // owned.
  TableText(platform::TextScreen& screen, std::map<std::string, std::string> labels)
      : screen_(screen), labels_(std::move(labels)) {}

  // Each request is counted, including one for a code that has no text. An unknown code gives an
  // empty string, which is how the tests bring out the status line's built-in names.
  std::string label(std::string_view code) override {
    ++fetches[std::string(code)];
    auto it = labels_.find(std::string(code));
    return it == labels_.end() ? std::string() : it->second;
  }

  // Integer conversions only, and exactly as many as there are values.
  std::optional<std::string> format(std::string_view format, std::span<const long long> values) override {
    // Walks the format once, taking the next value at each conversion. "%9ld" is read as width 9,
    // an optional 'l', then 'd'; "%%" counts only when nothing stands between the two signs.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') {
        out += format[i];
        continue;
      }
      std::size_t j = i + 1;
      int width = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
      if (j < format.size() && format[j] == 'l') ++j;
      if (j < format.size() && format[j] == '%' && j == i + 1) {
        out += '%';
      } else if (j < format.size() && format[j] == 'd' && next < values.size()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%*lld", width, values[next++]);
        out += buf;
      } else {
        return std::nullopt;
      }
      i = j;
    }
    // Values left over are a failure as well. A label that lost its "%3d" when it was cut ends up
    // here with one value unused, and the empty result tells the caller that the label cannot
    // carry the figure.
    if (next != values.size()) return std::nullopt;
    return out;
  }

  // Colour starts at normal on each call, so nothing carries over from an earlier item. Escapes
  // change the attribute without moving the column; an unknown escape or a caret at the end is
  // written as it stands. There is no clipping here, so text too long for its area would overwrite
  // the neighbouring cells, which lets the frame test detect it.
  void write(int column, int row, std::string_view text) override {
    std::uint8_t attr = kNormal;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '^' && i + 1 < text.size()) {
        const char e = text[i + 1];
        if (e == 'b' || e == 'l' || e == 'm' || e == 'h' || e == '^') {
          ++i;
          if (e == '^') {
            screen_.put(column++, row, '^', attr);
          } else {
            attr = e == 'b' ? kError : e == 'm' ? kBright : e == 'h' ? 0x20 : kNormal;
          }
          continue;
        }
      }
      screen_.put(column++, row, static_cast<std::uint8_t>(text[i]), attr);
    }
  }

  // Requests per code, used to show that a label is fetched once and then kept.
  std::map<std::string, int> fetches;

 private:
  platform::TextScreen& screen_;
  std::map<std::string, std::string> labels_;
};

// The "%9ld" labels have ten characters before the figure, so they fill the 19 columns of the tool
// area exactly. Some codes are left out on purpose, such as the text for script state 0: tests
// expect the built-in name in its place, and adding an entry would change what they see.
std::map<std::string, std::string> message_labels() {
  return {
      {"~qstatb", "Size:"},
      {"~qstata", "Tool:"},
      {"~qstatae", "Disk free %9ld"},
      {"~qstatah", "File:"},
      {"~qstatag", "Path:"},
      {"~qstatau", "Memory    %9ld"},
      {"~qstataf", "Image mem %9ld"},
      {"~qstatai", "Mask: SHOWN"},
      {"~qstataj", "Mask: hidden"},
      {"~qstatad", "Script:"},
      {"~qstatab", "RECORD"},
      {"~qstatar", "Transparency %3d"},
      {"~qstatz", "Depth %3d"},
      {"~qstatc", "Buffer:"},
      {"~qstato", "^lNONE"},
      {"~qstaty", "Move mode:"},
      {"~qstatx", "Draw mode:"},
      {"~qstatw", "Mask mode:"},
      {"~qstats", "Choose"},
      {"~qstatt", " draw mode"},
  };
}

// Links whose outside figures a test sets.
class FixedLinks : public StatusLinks {
 public:
  using StatusLinks::StatusLinks;
  // Keeps the path it was asked about, so a test can check which drive the figure belongs to, and
  // returns the preset figure without touching a disk.
  std::int64_t free_disk(std::string_view path) override {
    disk_path = std::string(path);
    return disk;
  }
  // Holds the latest call alone; a test that draws twice has to check the bars between the two
  // draws.
  void palette_readout(std::uint32_t colour, std::array<bool, 3> bars) override {
    readout_colour = colour;
    readout_bars = bars;
  }
  std::int64_t disk = 12345678;
  std::string disk_path;
  std::uint32_t readout_colour = 0;
  std::array<bool, 3> readout_bars{};
};

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override { install(message_labels()); }

  // The raw pointers are taken before the moves, since a moved-from unique_ptr is null. A test may
  // install again with other labels, which brings a new fetch count and new links, so anything set
  // through links_ should follow the last install.
  void install(std::map<std::string, std::string> labels) {
    auto text = std::make_unique<TableText>(p.screen, std::move(labels));
    text_ = text.get();
    auto links = std::make_unique<FixedLinks>(ctx);
    links_ = links.get();
    status().set_text(std::move(text));
    status().set_links(std::move(links));
  }

  StatusLine& status() { return ctx.get<StatusLine>(); }
  // Makes a tool of this name and size range the current tool.
  void use_tool(const std::string& name, SizeRange range) {
    tool_.name = name;
    // The record is passed by address, so it lives in the fixture, where it stays valid for the
    // whole test. A second call changes the same record.
    set_current_tool(ctx, &tool_);
    links_->store_size_range(range);
  }
  // The characters of columns [from, to] of a row (row 0 the bottom).
  std::string cells(int from, int to, int row) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(p.screen.get(c, row).ch);
    return s;
  }
  // Comparing all 19 cells, trailing blanks included, also catches characters left behind by a
  // longer earlier text.
  std::string tool_row(int row) const { return cells(1, 19, row); }
  std::string mode_row(int row) const { return cells(21, 38, row); }
  std::uint8_t attr(int col, int row) const { return p.screen.get(col, row).attr; }

  // Must stand before ctx, which is built from it: members are constructed in order of declaration
  // and destroyed in reverse, so the platform outlives the context that uses it.
  platform::Platform p;
  Context ctx{p, Options{}};
  TableText* text_ = nullptr;
  FixedLinks* links_ = nullptr;
  ToolRecord tool_;
};

// "Mask mode:" takes the ten columns 21-30, so the name starts in column 31.
TEST_F(StatusLineTest, MaskModeNamesShowInTheirColours) {
  show_mask_mode(ctx, 2);
  EXPECT_EQ(mode_row(8), "Mask mode:NONE    ");
  EXPECT_EQ(attr(31, 8), kNormal);
  show_mask_mode(ctx, 10);
  EXPECT_EQ(mode_row(8), "Mask mode:STENCIL ");
  for (int col = 31; col <= 37; ++col) EXPECT_EQ(attr(col, 8), kError) << col;
}

// Showing a mode also stores it, together with the reference for the mask test. Modes 10 and 8
// take the mask bit alone, while 12 and 2 take the test colour from ColourState. The table is
// unsigned because 0x80000000 does not fit a 32-bit int.
TEST_F(StatusLineTest, MaskModeStoresTheModeAndItsReference) {
  ctx.get<ColourState>().test = 0x00123456;
  const std::uint32_t cases[][2] = {{10, 0x80000000}, {8, 0x80000000}, {12, 0x00123456}, {2, 0x00123456}};
  for (const auto& c : cases) {
    show_mask_mode(ctx, static_cast<int>(c[0]));
    EXPECT_EQ(links_->mask_mode(), static_cast<int>(c[0]));
    EXPECT_EQ(links_->mask_reference(), c[1]) << c[0];
  }
}

// Red 255, green 128 and blue 0 give a hue of 60 * 128 / 255, shown as 30, with full saturation
// and value. In percent the 255s become 100 while the hue stays in degrees. The third space
// subtracts each component from 255, giving 0, 127 and 255.
TEST_F(StatusLineTest, ColourReadoutInEachSpaceAndInPercent) {
  ColourState& colours = ctx.get<ColourState>();
  colours.space_setting = 1;
  show_colour(ctx, 0x00FF8000);
  EXPECT_EQ(tool_row(8), "H: 30 S:255 V:255  ");
  EXPECT_EQ(colours.current, 0x00FF8000u);
  links_->store_percent(true);
  show_colour(ctx, 0x00FF8000);
  EXPECT_EQ(tool_row(8), "H: 30 S:100 V:100% ");
  links_->store_percent(false);
  colours.space_setting = 2;
  show_colour(ctx, 0x00FF8000);
  EXPECT_EQ(tool_row(8), "C:  0 M:127 Y:255  ");
  colours.space_setting = 0;
  show_colour(ctx, 0x80FF8000);
  EXPECT_EQ(tool_row(8), "R:255 G:128 B:  0  ");
  EXPECT_EQ(links_->readout_colour, 0x80FF8000u) << "the palette strip is told, mask bit and all";
}

// The readout remembers what it last showed, so the order of calls matters. Going from 0xFF8000 to
// 0xFF8100 changes green alone and marks one bar; changing the colour space marks all three even
// for the same colour, because the bars then mean something else.
TEST_F(StatusLineTest, ColourReadoutRedrawsOnlyChangedBars) {
  show_colour(ctx, 0x00FF8000);
  EXPECT_EQ(links_->readout_bars, (std::array<bool, 3>{true, true, true}));
  show_colour(ctx, 0x00FF8100);
  EXPECT_EQ(links_->readout_bars, (std::array<bool, 3>{false, true, false}));
  ctx.get<ColourState>().space_setting = 1;
  show_colour(ctx, 0x00FF8100);
  EXPECT_EQ(links_->readout_bars, (std::array<bool, 3>{true, true, true}));
  // Red after hue 359 reads 359.
  show_colour(ctx, 0x00FF0004);
  // Blue 4 against red 255 puts the hue at 360 - 60 * 4 / 255, about 359. Pure red would by itself
  // be hue 0, so the 359 expected here comes from the colour shown just before.
  show_colour(ctx, 0x00FF0000);
  EXPECT_EQ(tool_row(8), "H:359 S:255 V:255  ");
}

TEST_F(StatusLineTest, ScriptStateOutsideTheThreeIsShownAndStoredAsInteractive) {
  show_script_state(ctx, 1);
  EXPECT_EQ(mode_row(2), "Script:RECORD     ");
  show_script_state(ctx, 5);
  EXPECT_EQ(mode_row(2), "Script:OFF        ") << "the built-in name stands in for a missing text";
  EXPECT_EQ(links_->script_mode(), 0);
}

// The tool's size range decides how the size is written: 64-126 turns 65 into "A", and 1-30 leaves
// it a number. Showing does not clamp, as 65 appears unchanged although it lies above 30.
TEST_F(StatusLineTest, SizeInTheCharacterRangeShowsTheCharacter) {
  use_tool("char", SizeRange{64, 126});
  show_size(ctx, 65);
  EXPECT_EQ(tool_row(1), "Size: A            ");
  EXPECT_EQ(links_->size(), 65);
  use_tool("pen", SizeRange{1, 30});
  show_size(ctx, 65);
  EXPECT_EQ(tool_row(1), "Size: 65           ");
}

TEST_F(StatusLineTest, ToolNameInTheBrightColourAtColumn11) {
  use_tool("antipen", SizeRange{1, 30});
  show_tool(ctx);
  EXPECT_EQ(tool_row(2), "Tool:     antipen  ");
  EXPECT_EQ(attr(11, 2), kBright);
  EXPECT_EQ(attr(1, 2), kNormal);
}

// Row 3 is shared by the free disk space and the file name, and the later call wins. show_path
// draws both its own row and the disk figure, so a file name has to be shown after it.
TEST_F(StatusLineTest, PathThenTheFreeDiskSpaceOfItsDrive) {
  show_path(ctx, "C:\\PICTURES1\\");
  EXPECT_EQ(tool_row(4), "Path:C:\\PICTURES1\\ ");
  EXPECT_EQ(links_->disk_path, "C:\\PICTURES1\\");
  EXPECT_EQ(tool_row(3), "Disk free  12345678");
  show_path(ctx, "C:\\PICTURES12\\");
  EXPECT_EQ(tool_row(4), "C:\\PICTURES12\\     ");
  links_->disk = 123456789012;  // more than the label leaves room for
  show_free_disk(ctx);
  EXPECT_EQ(tool_row(3), "123456789012       ");
  show_file_name(ctx, "sunset.tga");
  EXPECT_EQ(tool_row(3), "File:sunset        ");
}

// Each item has its own way of giving up room. The tool label is cut to the ten columns before the
// name, a mode name to the eight cells from column 31, and a label with a figure is dropped whole:
// "Transparency is %3d" needs 19 cells where the mode area has 18.
TEST_F(StatusLineTest, ItemsStayInsideTheirAreas) {
  // Frame characters either side of both areas.
  for (int row = 1; row <= 8; ++row) {
    p.screen.put(0, row, '|', 7);
    p.screen.put(20, row, '|', 7);
    p.screen.put(39, row, '|', 7);
  }
  std::map<std::string, std::string> labels = message_labels();
  labels["~qstata"] = "Tool in use:";            // 12 characters, padded past column 19
  labels["~qstatp"] = "STENCILED";               // a 9-letter name from column 31
  labels["~qstatae"] = "Free on disk: %9ld";     // 23 characters with the figure
  labels["~qstatar"] = "Transparency is %3d";   // 19 characters with the figure
  // Comes before use_tool, which stores the size range through the links installed here.
  install(labels);
  use_tool("pen", SizeRange{1, 30});
  show_tool(ctx);
  show_mask_mode(ctx, 10);
  show_free_disk(ctx);
  show_transparency(ctx, 50);
  show_path(ctx, "c:\\a\\very\\long\\path\\of\\pictures");
  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(cells(0, 0, row), "|") << row;
    EXPECT_EQ(cells(20, 20, row), "|") << row;
    EXPECT_EQ(cells(39, 39, row), "|") << row;
  }
  EXPECT_EQ(tool_row(2), "Tool in uspen      ");
  EXPECT_EQ(mode_row(8), "Mask mode:STENCILE");
  EXPECT_EQ(tool_row(3), "12345678           ");
  EXPECT_EQ(mode_row(3), "50                ") << "a figure is never cut";
  EXPECT_EQ(tool_row(4), "G\\PATH\\OF\\PICTURES\\");
}

// The cut is made on the label before the figure goes in: 17 characters of the text are "Depth
// %3d, the co", which then becomes "Depth   8, the co". Since the label is kept after the first
// fetch, the second call needs no further request.
TEST_F(StatusLineTest, LabelsAreFetchedOnceAndCutToTheirLength) {
  std::map<std::string, std::string> labels = message_labels();
  labels["~qstatz"] = "Depth %3d, the colour tolerance";
  labels["~qstatar"] = "Transparency of the line %d";
  install(labels);
  show_depth(ctx, 7);
  show_depth(ctx, 8);
  EXPECT_EQ(text_->fetches["~qstatz"], 1);
  EXPECT_EQ(mode_row(4), "Depth   8, the co ") << "17 characters of the label";
  EXPECT_EQ(links_->depth(), 8);
  // Cut to 19 characters the label loses its conversion: the figure stands alone.
  show_transparency(ctx, 40);
  EXPECT_EQ(mode_row(3), "40                ");
}

// The cut to nine characters counts the colour escape, so "^bSEETHRU!" loses its "!" and still
// shows seven letters. Code 14 is in both the draw and the move table and shares one message,
// which is fetched once for the two.
TEST_F(StatusLineTest, MessageTextsReplaceModeNames) {
  std::map<std::string, std::string> labels = message_labels();
  labels["~qstatf"] = "^bSEETHRU!";  // cut to 9 characters
  install(labels);
  show_draw_mode(ctx, 14);
  EXPECT_EQ(mode_row(7), "Draw mode:SEETHRU ");
  EXPECT_EQ(attr(31, 7), kError);
  show_move_mode(ctx, 14);
  EXPECT_EQ(mode_row(6), "Move mode:SEETHRU ") << "one text serves both tables";
  EXPECT_EQ(text_->fetches["~qstatf"], 1);
  show_draw_mode(ctx, 6);
  EXPECT_EQ(mode_row(7), "Draw mode:        ") << "a code not in the table has no name";
  show_draw_mode(ctx, 30);
  EXPECT_EQ(mode_row(7), "Draw mode:        ") << "codes above 28 change nothing";
}

TEST_F(StatusLineTest, BufferNumberOrNone) {
  show_buffer_number(ctx, 3);
  EXPECT_EQ(mode_row(5), "Buffer:3          ");
  show_buffer_number(ctx, 0);
  EXPECT_EQ(mode_row(5), "Buffer:NONE       ");
}

TEST_F(StatusLineTest, MemoryFromTheImageStore) {
  // The default links measure what the image store may still use
  // (409,600 bytes here) and read its pool (not set up: empty).
  status().set_links(std::make_unique<StatusLinks>(ctx));
  show_memory(ctx);
  EXPECT_EQ(tool_row(6), "Memory       409593");
  EXPECT_EQ(tool_row(7), "Image mem         0");
}

// Values go in through the store functions without being shown, so what appears must have been
// read back by the redraw itself. The disk query gets the path as stored, "d:\art", while the row
// shows the completed form.
TEST_F(StatusLineTest, RedrawAllShowsEveryItemFromItsOwner) {
  use_tool("brush", SizeRange{1, 30});
  links_->store_size(12);
  links_->store_draw_mode(16);
  links_->store_move_mode(6);
  links_->store_mask_mode(12);
  links_->store_depth(40);
  links_->store_transparency(25);
  links_->store_path("d:\\art");
  links_->store_mask_shown(true);
  links_->store_script_mode(1);
  ctx.get<ColourState>().current = 0x00010203;
  redraw_status_line(ctx);
  EXPECT_EQ(tool_row(8), "R:  1 G:  2 B:  3  ");
  EXPECT_EQ(tool_row(2), "Tool:     brush    ");
  EXPECT_EQ(tool_row(1), "Size: 12           ");
  EXPECT_EQ(tool_row(4), "Path:D:\\ART\\       ");
  EXPECT_EQ(links_->disk_path, "d:\\art");
  EXPECT_EQ(tool_row(3), "Disk free  12345678");
  EXPECT_EQ(mode_row(8), "Mask mode:WRITE   ");
  EXPECT_EQ(mode_row(7), "Draw mode:TINT    ");
  EXPECT_EQ(mode_row(6), "Move mode:OVER    ");
  EXPECT_EQ(mode_row(5), "Buffer:NONE       ");
  EXPECT_EQ(mode_row(4), "Depth  40         ");
  EXPECT_EQ(mode_row(3), "Transparency  25  ");
  EXPECT_EQ(mode_row(2), "Script:RECORD     ");
  EXPECT_EQ(mode_row(1), "Mask: SHOWN       ");
  EXPECT_NE(tool_row(6).find("Memory"), std::string::npos);
}

// Seven draw modes need four lines, rows 7 to 4, and the rows below are blanked so that no mode
// item shows through. Column 30 is where the right entry starts, nine cells after column 21.
TEST_F(StatusLineTest, ModeListReplacesTheModeAreaUntilItIsRedrawn) {
  links_->store_draw_mode(2);
  show_mode_list(ctx, ModeKind::kDraw);
  EXPECT_EQ(mode_row(8), "Choose draw mode  ");
  EXPECT_EQ(mode_row(7), "NORMAL   COMPLMT  ");
  EXPECT_EQ(attr(30, 7), kError);
  EXPECT_EQ(mode_row(4), "COLRIZE           ");
  EXPECT_EQ(mode_row(3), "                  ");
  redraw_mode_area(ctx);
  EXPECT_EQ(mode_row(7), "Draw mode:NORMAL  ");
  EXPECT_EQ(mode_row(3), "Transparency   0  ");
}

// Storing must not depend on drawing: state 7 still becomes 0 and the transparency is kept, though
// no text can be written. text_ must not be used after the layer is taken away.
TEST_F(StatusLineTest, WithoutTheMessageLayerItemsStillStoreTheirValues) {
  status().set_text(nullptr);
  show_script_state(ctx, 7);
  show_transparency(ctx, 30);
  EXPECT_EQ(links_->script_mode(), 0);
  EXPECT_EQ(links_->transparency(), 30);
  EXPECT_EQ(mode_row(2), "                  ");
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

// The status line with the program's own message texts (the built system
// directory), drawn by the message layer's text writer.
class StatusLineMessages : public ::testing::Test {
 protected:
  void SetUp() override { ctx.get<StartupState>().system_dir = h.sys_dir().string() + "/"; }
  std::string cells(int from, int to, int row) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(h.platform().screen.get(c, row).ch);
    return s;
  }
  testing::Harness h;
  Context ctx{h.platform(), Options{}};
};

TEST_F(StatusLineMessages, EveryItemFitsItsAreaWithTheProgramsTexts) {
  platform::TextScreen& screen = h.platform().screen;
  for (int row = 1; row <= 8; ++row) {
    screen.put(0, row, '|', 7);
    screen.put(20, row, '|', 7);
    screen.put(39, row, '|', 7);
  }
  // A cursor position away from the status rows, so that a writer which moved the cursor and did
  // not put it back would be noticed.
  screen.set_cursor(5, 16);
  ToolRecord tool;
  tool.name = "antipen";
  set_current_tool(ctx, &tool);
  ctx.get<Settings>().files = "c:\\a\\rather\\long\\path\\to\\pictures";
  ctx.get<Settings>().test = 10;
  ctx.get<Settings>().draw = 22;
  ctx.get<Settings>().move = 24;
  ctx.get<Settings>().prcnt = 1;
  ctx.get<ColourState>().space_setting = 1;
  ctx.get<ColourState>().current = 0x00FF8000;
  redraw_status_line(ctx);
  // Follows the redraw, which puts the free disk space on the same row.
  show_file_name(ctx, "sunset.tga");

  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(cells(0, 0, row), "|") << row;
    EXPECT_EQ(cells(20, 20, row), "|") << row;
    EXPECT_EQ(cells(39, 39, row), "|") << row;
  }
  EXPECT_EQ(screen.cursor_col(), 5) << "the text cursor stays where it was";
  EXPECT_EQ(screen.cursor_row(), 16);
  EXPECT_EQ(cells(1, 19, 8), "H: 30 S:100 V:100% ");
  EXPECT_EQ(cells(11, 17, 2), "antipen");
  // Compared with the settings rather than with fixed numbers, since the real text writer takes
  // its colours from there.
  EXPECT_EQ(screen.get(11, 2).attr, ctx.get<Settings>().brite);
  EXPECT_EQ(cells(1, 19, 4), "G\\PATH\\TO\\PICTURES\\") << "the path's last 19 characters";
  EXPECT_EQ(cells(1, 19, 3), "File:sunset        ");
  EXPECT_EQ(cells(31, 37, 8), "STENCIL");
  EXPECT_EQ(screen.get(31, 8).attr, ctx.get<Settings>().bad);
  EXPECT_EQ(cells(31, 37, 7), "COLRIZE");
  EXPECT_EQ(cells(31, 37, 6), "DENSITY");
  EXPECT_EQ(cells(21, 38, 2).substr(0, 10), "Script:OFF");
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

TEST(StatusLineMemory, FollowsTheImageStoreAndLetsTheRunEnd) {
  testing::Harness h;
  // The expanded memory must be in place before the image store is set up, as its pool is taken
  // from it.
  h.platform().ems = std::make_unique<platform::Ems>(64);
  auto ctx = std::make_unique<Context>(h.platform(), Options{});
  ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
  // A reference into the context's state, valid until ctx.reset() at the end.
  ImageStore& store = ctx->get<ImageStore>();
  ASSERT_TRUE(store.set_up());
  redraw_status_line(*ctx);
  auto row = [&](int r) {
    std::string s;
    for (int c = 1; c <= 19; ++c) s += static_cast<char>(h.platform().screen.get(c, r).ch);
    return s;
  };
  const std::string before = row(7);
  // No show function is called between the two readings: making the buffer takes pool memory, and
  // that change alone must bring the row up to date.
  ASSERT_NE(ctx->get<Buffers>().make(512, 400), nullptr);
  EXPECT_NE(row(7), before) << "the free image memory is shown again when it changes";
  // Builds the expected row by hand, with the figure right-aligned in nine places; this holds for
  // figures of up to nine digits.
  EXPECT_EQ(row(7), "Image mem " + std::string(9 - std::to_string(store.free_pool_bytes()).size(), ' ') +
                        std::to_string(store.free_pool_bytes()));
  ctx.reset();  // the buffer list gives its buffer back as the run's states go
}

}  // namespace
}  // namespace pictra

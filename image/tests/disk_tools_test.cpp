/*
 * Checks that pictures survive a trip to disk through the save, load, delete and buffer tools, and
 * that failed or stopped saves leave the old file and the screen as they were. Most tests queue
 * their presses first and then run a tool that takes them in order; some play a script instead.
 * Pictures are painted with a pattern that depends on tag and position, and afterwards the pixels,
 * the files in the data directory and the box text noted at each press are compared.
 */
#include "image/disk_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/buffer_tools.hpp"
#include "image/buffers.hpp"
#include "image/pix.hpp"
#include "image/store.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "image/tga_place.hpp"
#include "paint/mask.hpp"
#include "image/tests/image_checks.hpp"
#include "platform/devices.hpp"
#include "ui/file_previews.hpp"
#include "ui/file_selector.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// For x below 512 and y below 2048 the parts do not overlap, so every pixel of one picture has its
// own value and a shifted row shows up. The top bit is set where x + y divides by 7, so it has to
// survive too: pattern(1, 0, 0) is 0x80100000.
std::uint32_t pattern(int tag, int x, int y) {
  return (static_cast<std::uint32_t>(tag) << 20 ^ static_cast<std::uint32_t>(y) << 9 ^ static_cast<std::uint32_t>(x)) |
         ((x + y) % 7 == 0 ? 0x80000000u : 0);
}

class DiskTools : public testing::DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
  }
  // The first pixel of text column col + 3, with 90 columns across 512 pixels. It has to round up:
  // column 2 gives 2560 / 90 = 28.4, and pixel 28 would still belong to the column before.
  static int x_of_column(int col) { return ((col + 3) * 512 + 89) / 90; }
  void pick(int item, int col = 2) {
    hit(7, item);
    press(x_of_column(col));
  }
  Image& screen() { return ctx->get<Pixels>().screen; }
  void paint(Image& image, int tag) {
    for (int y = 0; y < image.height; ++y) {
      std::uint32_t* row = image.locate(0, y);
      for (int x = 0; x < image.width; ++x) row[x] = pattern(tag, x, y);
    }
  }
  void fill(Image& image, std::uint32_t c) {
    for (int y = 0; y < image.height; ++y) tga::fill_span(image, 0, y, image.width, c);
  }
  template <class Want>
  std::string difference(Image& image, Want want) {
    return testing::first_difference(image, want);
  }
  std::string differs(Image& image, int tag) {
    return difference(image, [tag](int x, int y) { return pattern(tag, x, y); });
  }
  std::vector<std::string> data_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(h.data_dir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs `act` once, when a save from the screen has put its progress
  // mark on row 100.
  void at_row_100(std::function<void()> act) {
    // The pump watches pixel (0, 100), so the screen must have been painted with tag 1 first. done
    // is set before act runs, so a pump call made from inside act cannot start it again.
    h.platform().keyboard.set_pump([this, act, done = false]() mutable {
      if (done || (screen().locate(0, 100)[0] == pattern(1, 0, 100))) return;
      done = true;
      act();
    });
  }
  void save_file(const std::string& name, int tag, int image_type = tga::kUncompressed) {
    MemoryImage picture(screen().width, screen().height);
    paint(picture.image(), tag);
    ASSERT_TRUE(save_picture(*ctx, picture.image(), name, image_type));
  }
};

TEST_F(DiskTools, ASavedPictureLoadsBackExactly) {
  struct Case {
    const char* what;
    ToolFn tool;
    bool compressed;
  };
  const Case cases[] = {{"save", save, false}, {"savecmp", savecmp, true}};
  for (const Case& c : cases) {
    paint(screen(), 1);
    pick(1);  // the picture name
    c.tool(*ctx);
    const std::string bytes = h.read_data_file("DEFAULT.TGA");
    ASSERT_FALSE(bytes.empty()) << c.what;
    // Byte 2 of a TGA header is the image type: 2 for plain true colour, 10 for run-length coded.
    // Only the plain file has a size known beforehand.
    EXPECT_EQ(bytes[2], c.compressed ? 10 : 2) << c.what;
    if (!c.compressed) {
      EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), tga::uncompressed_file_size(512, 400));
    }
    EXPECT_EQ(differs(screen(), 1), "") << c.what << ": the progress marks stayed";

    fill(screen(), 0);
    pick(1);
    load(*ctx);
    EXPECT_EQ(differs(screen(), 1), "") << c.what;
    EXPECT_EQ(data_files(), std::vector<std::string>{"DEFAULT.TGA"}) << c.what;
  }
}

TEST_F(DiskTools, TheExtensionCarriesTheLabelAndTheClocksDate) {
  type("A label of mine\r", "Label written into saved pictures");
  dsklab(*ctx);
  EXPECT_EQ(ctx->get<Settings>().label, "A label of mine");
  // The clock counts hundredths of a second: 13:05:09 is 47109 seconds, set as 4710900.
  h.clock().set(((13 * 60 + 5) * 60 + 9) * 100);
  save_file("PIC.TGA", 2);
  const std::string bytes = h.read_data_file("PIC.TGA");
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The footer begins with the offset of the extension area. There the comment text starts at byte
  // 43 and ends with a zero, and six 16-bit words from byte 367 hold the date and time, month
  // first.
  const std::uint32_t ext = tga::get32(b + bytes.size() - tga::kFooterBytes);
  EXPECT_EQ(std::string(bytes.data() + ext + 43), "A label of mine");
  const platform::DateTime d = platform::VirtualClock::kDate;
  const int expected[] = {d.month, d.day, d.year, 13, 5, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tga::get16(b + ext + 367 + 2 * i), expected[i]) << "field " << i;
}

TEST_F(DiskTools, AFailedOrStoppedSaveOverAPictureKeepsIt) {
  struct Failure {
    int err;
    const char* says;
  };
  const std::map<std::string, Failure> failures = {
      {"disk full", {ENOSPC, "The disk is full: the file could not"}},
      {"file too big", {EFBIG, "The disk is full: the file could not"}},
      {"write refused", {EACCES, "The file could not be written"}},
  };
  for (const char* how : {"disk full", "file too big", "write refused", "escape"}) {
    h.write_data_file("DEFAULT.TGA", "the old picture");
    paint(screen(), 1);
    pick(1);
    // Escape has no entry in the map and takes the other branch, where a key breaks the save off
    // instead of a failed write.
    if (auto f = failures.find(how); f != failures.end()) {
      // A write in the middle of the save fails in the platform layer.
      at_row_100([this, err = f->second.err] { h.platform().dos.inject_write_fault(err); });
      press();  // the error box waits for one
      save(*ctx);
      EXPECT_TRUE(shows(at_presses.back(), f->second.says)) << how << ": " << at_presses.back();
      EXPECT_TRUE(shows(at_presses.back(), "The old file is kept.")) << how << ": " << at_presses.back();
    } else {
      at_row_100([this] { h.platform().keyboard.push(platform::Keyboard::kEsc); });
      EXPECT_TRUE(escaped([&] { save(*ctx); }));
    }
    EXPECT_EQ(h.read_data_file("DEFAULT.TGA"), "the old picture") << how;
    EXPECT_EQ(data_files(), std::vector<std::string>{"DEFAULT.TGA"}) << how << ": a temporary file stayed";
    EXPECT_EQ(differs(screen(), 1), "") << how << ": the progress marks stayed";
  }
  // The program goes on: the next save is whole.
  save_file("DEFAULT.TGA", 2);
  EXPECT_EQ(static_cast<std::int64_t>(h.read_data_file("DEFAULT.TGA").size()), tga::uncompressed_file_size(512, 400));
  EXPECT_EQ(data_files(), std::vector<std::string>{"DEFAULT.TGA"});
}

TEST_F(DiskTools, AFileThatCannotBeLoadedSaysWhy) {
  save_file("CUT.TGA", 3);
  const auto full = fs::file_size(h.data_dir() / "CUT.TGA");
  fs::resize_file(h.data_dir() / "CUT.TGA", full / 2);
  h.write_data_file("TEXT.TGA", "not a picture at all, just words");
  // A Huffman-coded colour-mapped file (type 32): a kind the reader does
  // not take.
  std::string huffman(18 + 64, '\0');
  // The header announces a colour map, image type 32 and 8 x 8 pixels of 8 bits, which the 64 zero
  // bytes behind it match. The high bytes of width and height stay zero.
  huffman[1] = 1;
  huffman[2] = 32;
  huffman[12] = huffman[14] = 8;
  huffman[16] = 8;
  h.write_data_file("HUFF.TGA", huffman);
  struct Case {
    const char* name;
    const char* says;
    std::uint64_t pixels_loaded;
  };
  const Case cases[] = {
      {"GONE.TGA", "cannot be opened", 0},
      {"TEXT.TGA", "ended early or could not", 0},
      {"HUFF.TGA", "does not read this kind", 0},
      {"CUT.TGA", "ended early or could not", (full / 2 - tga::kHeaderBytes) / 4},
  };
  for (const Case& c : cases) {
    fill(screen(), 5);
    at_presses.clear();
    press();
    load_picture(*ctx, c.name, screen());
    ASSERT_FALSE(at_presses.empty()) << c.name;
    EXPECT_TRUE(shows(at_presses.back(), c.says)) << c.name << ": " << at_presses.back();
    EXPECT_EQ(difference(screen(),
                         [&](int x, int y) {
                           // Pixels arrive row by row from y 0, so a pixel's place in the file is
                           // y * 512 + x: pixel (3, 2) is number 1027. The limit for CUT.TGA
                           // counts whole 4-byte pixels after the header, and from there on the
                           // fill value 5 must remain.
                           return static_cast<std::uint64_t>(y) * 512 + x < c.pixels_loaded ? pattern(3, x, y) : 5u;
                         }),
              "")
        << c.name << ": what was read stays, the rest as it was";
  }
}

TEST_F(DiskTools, ARecordedSaveAndLoadPlayBack) {
  paint(screen(), 4);
  record_into("r.anm");
  pick(1);
  save(*ctx);
  pick(1);
  load(*ctx);
  EXPECT_EQ(end_recording("r.anm"), "*f DEFAULT.TGA *f DEFAULT.TGA ");

  fill(screen(), 0);
  play("p.anm", "*f DEFAULT.TGA ");
  load(*ctx);
  EXPECT_EQ(differs(screen(), 4), "");
  EXPECT_TRUE(shows(box(), "Loading:")) << box();
  EXPECT_TRUE(shows(box(), "DEFAULT.TGA")) << box();
}

TEST_F(DiskTools, ASmallerFileGoesWhereTheBoxIsPressed) {
  MemoryImage small(64, 40);
  paint(small.image(), 6);
  ASSERT_TRUE(save_picture(*ctx, small.image(), "SMALL.TGA", tga::kUncompressed));
  struct Case {
    const char* what;
    bool played;
    int x, y;
  };
  const Case cases[] = {{"following the pen", false, 300, 200}, {"played back", true, 40, 390}};
  for (const Case& c : cases) {
    fill(screen(), 7);
    if (c.played) {
      play("p.anm", "*f SMALL.TGA \n*phit -1 -1 0 0 " + std::to_string(c.x) + " " + std::to_string(c.y) + " 31 ");
    } else {
      pick(2);
      hover(100, 100);
      hover(c.x, c.y);
      press(c.x, c.y);
    }
    load(*ctx);
    // Pen and script must agree on the place, so both are held to what box_at gives for the same
    // point.
    const tga::Box box = tga::box_at(c.x, c.y, 64, 40, 512, 400);
    EXPECT_EQ(difference(screen(),
                         [&](int x, int y) {
                           const bool inside = x >= box.x && x < box.x + 64 && y >= box.y && y < box.y + 40;
                           return inside ? pattern(6, x - box.x, y - box.y) : 7u;
                         }),
              "")
        << c.what;
  }
}

TEST_F(DiskTools, ALoadOverAShownMaskTakesTheTintOffWhatItDoesNotCover) {
  MemoryImage small(64, 40);
  paint(small.image(), 6);
  ASSERT_TRUE(save_picture(*ctx, small.image(), "SMALL.TGA", tga::kUncompressed));
  // Every pixel gets the top bit, which marks the mask, so the tint reaches the whole screen and
  // turns 0x80000007 into 0x80FF0007. The small picture covers neither (0, 0) nor (511, 0), so
  // these two pixels show whether load took the tint off itself.
  fill(screen(), 0x80000007);
  show_mask(*ctx);
  ASSERT_EQ(screen().locate(0, 0)[0], 0x80FF0007u) << "tinted";
  play("p.anm", "*f SMALL.TGA \n*phit -1 -1 0 0 40 390 31 ");
  load(*ctx);
  EXPECT_FALSE(ctx->get<StatusLine>().links().mask_shown());
  EXPECT_EQ(screen().locate(0, 0)[0], 0x80000007u);
  EXPECT_EQ(screen().locate(511, 0)[0], 0x80000007u);
}

TEST(PreviewSpots, SevenToARowThenANewRowEightyPixelsUp) {
  std::vector<PreviewSpot> shown;
  int base = 0;
  for (int i = 0; i < 8; ++i) {
    const auto spot = next_preview_spot(shown, 68, 76, 512, 480, base);
    ASSERT_TRUE(spot) << i;
    // The newest goes to the front, so spot i ends up at index 7 - i.
    shown.insert(shown.begin(), *spot);
  }
  // Spots 68 wide step by 73, leaving 5 between. The seventh ends at 442 + 68 = 510; an eighth at
  // 515 would pass 512, so it goes back to x 4, and its y drops from 399 to 319.
  const int xs[] = {4, 77, 150, 223, 296, 369, 442, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(7 - i)].x, xs[i]) << i;
  EXPECT_EQ(shown[7].y, 480 - 5 - 76);
  EXPECT_EQ(shown[0].y, shown[7].y - 80);
  EXPECT_EQ(preview_under(shown, 4, shown[7].y), 7);
  EXPECT_EQ(preview_under(shown, 72, shown[7].y), -1);  // the gap

  int low = 60;
  const std::vector<PreviewSpot> one{{400, 10, 68, 76}};
  // After the spot at x 400 the next would end at 473 + 68 = 541, so it needs a new row, at y 10 -
  // 80 = -70. There is no room, and the refusal must leave the caller's number unchanged.
  EXPECT_FALSE(next_preview_spot(one, 68, 76, 512, 480, low)) << "below the screen";
  EXPECT_EQ(low, 60);
}

TEST(EntryZones, TakeLeftPreviewRightNothingBetween) {
  // The columns stand at both ends of each zone, 0 to 15, 16 to 24 and 25 to 33, so a boundary
  // that moves by one column fails.
  const std::pair<int, EntryZone> cases[] = {{0, EntryZone::kTake},     {15, EntryZone::kTake},
                                             {16, EntryZone::kNothing}, {24, EntryZone::kNothing},
                                             {25, EntryZone::kPreview}, {33, EntryZone::kPreview}};
  for (auto [col, zone] : cases) EXPECT_EQ(entry_zone(col), zone) << col;
}

TEST_F(DiskTools, PreviewsShowPicturesAndAPressOnOneTakesIt) {
  save_file("A.TGA", 8);
  save_file("B.TGA", 9);
  paint(screen(), 1);
  auto& previews = ctx->get<FilePreviews>();
  std::vector<std::size_t> shown_at_press;
  // The hook notes the box and the number of previews just before a press is read, so each count
  // shows the effect of the presses before it: 0 at first, 1 after A, still 1 after the middle of
  // B, and 3 once the question row has added both files.
  tablet->on_read = [&] {
    if (!tablet->samples.empty() && tablet->samples.front().status == 3) {
      at_presses.push_back(box());
      shown_at_press.push_back(previews.shown.size());
    }
  };
  pick(2, 30);  // A, right end: its preview
  pick(3, 20);  // B, middle: nothing
  pick(0, 30);  // the question row's right end: every entry
  // The first preview is the oldest: the press takes the file under it.
  const int y = screen().height - 5 - 30;
  hit(-1, -1);
  press(10, y);
  EXPECT_EQ(choose_file_with_previews(*ctx, "", "TGA", "Which?"), "A.TGA");
  EXPECT_EQ(previews.picked_label, "A");
  EXPECT_EQ(shown_at_press, (std::vector<std::size_t>{0, 1, 1, 3}));
  EXPECT_EQ(differs(screen(), 1), "") << "the previews stayed on the picture";
  EXPECT_EQ(row(at_presses.at(0), 2).substr(16, 1), "A") << at_presses[0];
  EXPECT_TRUE(shows(at_presses.at(0), "see every preview")) << at_presses[0];
}

TEST_F(DiskTools, TheQuestionRowSwitchesTheStampChoice) {
  save_file("A.TGA", 8);
  // Row 0 is the question itself: a press on its left part switches the stamp choice and keeps the
  // selector open, so a second press is needed to take the file.
  pick(0, 2);
  pick(2, 2);
  load(*ctx);
  EXPECT_FALSE(ctx->get<StampChoice>().with_stamp);
  EXPECT_TRUE(shows(row(at_presses.at(0), 0), "WITH STAMP")) << at_presses[0];
  EXPECT_TRUE(shows(row(at_presses.at(1), 0), "NO STAMP")) << at_presses[1];
  EXPECT_EQ(differs(screen(), 8), "");
}

TEST_F(DiskTools, DelfilDeletesAPictureOnYesAndKeepsAFileOnNo) {
  save_file("A.TGA", 8);
  h.write_data_file("P.PAL", "p");
  // The tool returns to its menu after each answer, so the presses must be queued in exactly this
  // order and end with done. Counted from 0, press 2 answers the question about A.TGA and press 4
  // is on the second page.
  pick(1);     // TGA
  pick(2);     // A
  pick(1);     // yes
  pick(7);     // the second page
  pick(3);     // PAL
  pick(2);     // P
  hit(0, 0);   // no
  press();
  pick(8);     // done
  delfil(*ctx);
  EXPECT_EQ(data_files(), std::vector<std::string>{"P.PAL"});
  EXPECT_TRUE(shows(at_presses.at(0), "TGA  pictures")) << at_presses[0];
  EXPECT_TRUE(shows(at_presses.at(2), "A.TGA")) << at_presses[2];
  EXPECT_TRUE(shows(at_presses.at(4), "PAL  palettes")) << at_presses[4];
}

TEST_F(DiskTools, BufsavAndBuflodNeedABuffer) {
  // Without a buffer both tools report it and wait for a press. The notes are cleared so that the
  // first one belongs to the tool at hand.
  for (ToolFn tool : {bufsav, buflod}) {
    at_presses.clear();
    press();
    tool(*ctx);
    EXPECT_TRUE(shows(at_presses.at(0), "There is no image buffer.")) << at_presses[0];
  }
  makebuf(*ctx);
  paint(*ctx->get<Buffers>().current(), 10);
  pick(1);
  bufsav(*ctx);
  fill(*ctx->get<Buffers>().current(), 0);
  pick(1);
  buflod(*ctx);
  EXPECT_EQ(differs(*ctx->get<Buffers>().current(), 10), "");
}

TEST_F(DiskTools, BufdalDeletesEveryBufferOnYesAndNumberingStartsAgain) {
  makebuf(*ctx);
  makebuf(*ctx);
  Buffers& buffers = ctx->get<Buffers>();
  hit(0, 0);  // no
  press();
  bufdal(*ctx);
  EXPECT_EQ(buffers.count(), 2);
  EXPECT_TRUE(shows(at_presses.at(0), "Delete all image buffers?")) << at_presses[0];
  pick(3);  // yes
  bufdal(*ctx);
  EXPECT_EQ(buffers.count(), 0);
  // The count alone would not show that numbering restarted: the next buffer must get number 1,
  // not 3.
  makebuf(*ctx);
  EXPECT_EQ(buffers.current()->number, 1);

  makebuf(*ctx);
  play("p.anm", "\n*phit 0 1 0 0 1 1 1 ");  // a recorded no
  bufdal(*ctx);
  EXPECT_EQ(buffers.count(), 2);
  // With no answer in the script the tool deletes as if yes had been given, so the count falls to
  // 0.
  play("p.anm", "");  // an older script without the answer goes on
  bufdal(*ctx);
  EXPECT_EQ(buffers.count(), 0);
}

}  // namespace
}  // namespace pictra

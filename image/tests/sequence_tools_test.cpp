// namseq and savseq: the frame directories of SEQFILE.SET, the frames
// written and the files left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>

#include "config/settings.hpp"
#include "display/pixels.hpp"
#include "image/sequence.hpp"
#include "image/store.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "image/tests/image_checks.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// Fills the screen and later judges the frames read back, so both sides must use this one formula.
// The colour changes every 3 columns and every 5 rows, which leaves short runs for run-length
// packets. Sums may carry into the next byte, without harm to the comparison.
std::uint32_t pattern(int x, int y) { return static_cast<std::uint32_t>((x / 3) * 0x010203 + (y / 5) * 0x030100); }

class SequenceTools : public testing::DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    fs::create_directories(h.data_dir() / "d" / "FRAMES");
    h.platform().dos.map_drive('D', (h.data_dir() / "d").string());
    Image& screen = ctx->get<Pixels>().screen;
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) screen.locate(x, y)[0] = pattern(x, y);
    }
  }
  fs::path d() const { return h.data_dir() / "d"; }
  // The pixels of a frame file as the TGA reader finds them.
  std::string frame_differs(const fs::path& path) {
    // Returns an empty string when the frame matches the pattern, otherwise a text that says what
    // went wrong. A file without a TGA footer is turned down before its pixels are looked at.
    const std::vector<std::uint8_t> bytes = read(path);
    tga::MemoryInput input(bytes);
    const tga::FileInfo info = tga::analyse(input);
    if (info.kind != tga::FileKind::kWithFooter) return "no frame file";
    MemoryImage back(info.width(), info.height());
    if (tga::read_pixels(input, info, tga::Placement{}, back.image()).status != tga::ReadStatus::kComplete) {
      return "not all read";
    }
    return testing::first_difference(back.image(), [](int x, int y) { return pattern(x, y); });
  }
  // A file that cannot be opened gives an empty vector, so a test may index the result only when
  // it knows the file is there.
  static std::vector<std::uint8_t> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// STARTNUM=12000 is out of range and ignored, so counting starts at 1. The number lives in
// SequenceState and carries over from run to run: it goes up after a written frame and stays when
// nothing is written.
TEST_F(SequenceTools, FramesGoToTheFirstDirectoryWithRoom) {
  h.write_sys_file("SEQFILE.SET", "SDISK1=D:FRAMES\nsdisk2=D:\\\nSTARTNUM=12000\n");
  run(savseq);
  ASSERT_TRUE(fs::exists(d() / "FRAMES" / "ANIM0001.TGA"));
  EXPECT_EQ(frame_differs(d() / "FRAMES" / "ANIM0001.TGA"), "");
  // Byte 2 of a TGA header is the image type; without SCOMP in the file, frames are stored
  // uncompressed.
  EXPECT_EQ(read(d() / "FRAMES" / "ANIM0001.TGA")[2], tga::kUncompressed);
  EXPECT_EQ(ctx->get<SequenceState>().number, 2);

  // An existing frame fills its directory unless overwrite is on: the
  // next one is tried.
  h.write_data_file("d/FRAMES/ANIM0002.TGA", "old");
  run(savseq);
  EXPECT_TRUE(h.read_data_file("d/FRAMES/ANIM0002.TGA") == "old");
  ASSERT_TRUE(fs::exists(d() / "ANIM0002.TGA"));
  EXPECT_EQ(frame_differs(d() / "ANIM0002.TGA"), "");

  // With neither directory free of the next frame, no directory has room.
  h.write_data_file("d/FRAMES/ANIM0003.TGA", "old");
  h.write_data_file("d/ANIM0003.TGA", "old");
  // Set up before run, because the message comes up while the tool is running; at_presses then
  // holds what was shown at the press.
  press();  // for the message
  run(savseq);
  EXPECT_TRUE(shows(at_presses.back(), "No frame directory has room")) << at_presses.back();
  EXPECT_EQ(ctx->get<SequenceState>().number, 3);
}

TEST_F(SequenceTools, OverwriteAndCompressionFromTheFile) {
  h.write_sys_file("SEQFILE.SET", "SDISK1=D:FRAMES\nOVERWRITE=1\nSCOMP=1\nANIMNAME=cat\n");
  h.write_data_file("d/FRAMES/CAT0001.TGA", "old");
  // A write that fails keeps the old frame.
  h.platform().dos.inject_fault(ENOSPC, 1000, 10);
  press();
  run(savseq);
  EXPECT_TRUE(h.read_data_file("d/FRAMES/CAT0001.TGA") == "old");
  EXPECT_TRUE(shows(at_presses.back(), "could not be written")) << at_presses.back();
  EXPECT_EQ(ctx->get<SequenceState>().number, 1);
  // Clears the fault. The failed run left the number at 1, so this run writes the same
  // CAT0001.TGA, and OVERWRITE=1 lets it replace the old file.
  h.platform().dos.inject_fault(0, 0);
  run(savseq);
  EXPECT_EQ(read(d() / "FRAMES" / "CAT0001.TGA")[2], tga::kRunLength);
  EXPECT_EQ(frame_differs(d() / "FRAMES" / "CAT0001.TGA"), "");
}

// The directory is free and would take the frame, so only the running recording can be the reason
// that none is written.
TEST_F(SequenceTools, RecordingRefusesFrames) {
  h.write_sys_file("SEQFILE.SET", "SDISK1=D:FRAMES\n");
  record_into("r.anm");
  press();
  run(savseq);
  end_recording("r.anm");
  EXPECT_TRUE(shows(at_presses.back(), "while a")) << at_presses.back();
  EXPECT_FALSE(fs::exists(d() / "FRAMES" / "ANIM0001.TGA"));
}

TEST_F(SequenceTools, NamseqTakesLettersAndDigitsOnly) {
  h.write_sys_file("SEQFILE.SET", "SDISK1=D:FRAMES\n");
  play("p.anm", " *c 99  *c 97  *c 116  *c 13  *c 49  *c 50  *c 13 ");  // "cat", "12"
  press();
  run(namseq);
  EXPECT_EQ(ctx->get<SequenceState>().name, "CAT");
  EXPECT_EQ(ctx->get<SequenceState>().number, 12);
  EXPECT_TRUE(shows(box(), "CAT0012.TGA")) << box();
  // The name is refused and the empty number changes nothing, so both keep their values. The
  // savseq run below confirms it by writing CAT0012.TGA.
  play("p.anm", " *c 46  *c 46  *c 92  *c 65  *c 13  *c 13 ");  // "..\A", nothing
  press();
  run(namseq);
  EXPECT_EQ(ctx->get<SequenceState>().name, "CAT");
  EXPECT_EQ(ctx->get<SequenceState>().number, 12);
  run(savseq);
  EXPECT_EQ(frame_differs(d() / "FRAMES" / "CAT0012.TGA"), "");
}

}  // namespace
}  // namespace pictra

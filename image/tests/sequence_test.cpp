// Frame sequences: SEQFILE.SET, names and paths, the room of a frame
// directory, and the frame files themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/sequence.hpp"
#include "image/tests/tga_helpers.hpp"

namespace pictra {
namespace {

using testing::Picture;

TEST(SequenceFile, KeysAndValues) {
  SequenceState s;
  apply_sequence_file(
      "animname=cat\r\n"
      "STARTNUM=12000\n"              // out of range: ignored
      "  sdisk2 = D:\\FRAMES  more\n"  // first words only
      "SDISK9=E:\\\n"
      "SCOMP=1\n"
      "OVERWRITE=x\n"                 // not a number
      "=5\nSCOMP\nSTARTNUM=\nFOO=1\nSDISK0=X\nSDISK10=X\n",
      s);
  EXPECT_EQ(s.name, "CAT");
  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.directories[1], "D:\\FRAMES");
  EXPECT_EQ(s.directories[8], "E:\\");
  EXPECT_EQ(s.compression, 1);
  EXPECT_EQ(s.overwrite, 0);
  for (int d : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(s.directories[static_cast<std::size_t>(d)], "") << d;

  SequenceState t;
  apply_sequence_file("STARTNUM=0012\nANIMNAME=..\\A\nOVERWRITE=1", t);
  EXPECT_EQ(t.number, 12);
  EXPECT_EQ(t.name, "ANIM");  // a name that would leave the directory stays out
  EXPECT_EQ(t.overwrite, 1);

  // What a line holds past 80 characters is not a line of its own.
  SequenceState u;
  apply_sequence_file(std::string(80, ' ') + "ANIMNAME=DOG\nSTARTNUM=7\x01" "0\n", u);
  EXPECT_EQ(u.name, "ANIM");
  EXPECT_EQ(u.number, 7);  // the control character ends the line
}

TEST(SequenceFile, NamesAndNumbers) {
  struct Case {
    const char* text;
    const char* name;  // nullptr: refused
  };
  for (const Case c : {Case{"cat", "CAT"}, Case{"walk1", "WALK"}, Case{"..\\A", nullptr}, Case{"A/B", nullptr},
                       Case{"C:", nullptr}, Case{"a\\", nullptr}, Case{"", nullptr}, Case{"ab c", nullptr}}) {
    const auto name = sequence_name(c.text);
    if (c.name == nullptr) {
      EXPECT_FALSE(name) << c.text;
    } else {
      EXPECT_EQ(name.value_or("?"), c.name) << c.text;
    }
  }
  EXPECT_EQ(frame_number("9999"), 9999);
  EXPECT_EQ(frame_number("0"), 0);
  for (const char* bad : {"10000", "-1", "1a", ""}) EXPECT_FALSE(frame_number(bad)) << bad;
}

TEST(SequenceFile, FramePaths) {
  EXPECT_EQ(frame_path("D:FRAMES", "ANIM", 1).value_or(""), "D:FRAMES\\ANIM0001.TGA");
  EXPECT_EQ(frame_path("D:\\", "ANIM", 1).value_or(""), "D:\\ANIM0001.TGA");
  EXPECT_EQ(frame_path("D:", "CAT", 12).value_or(""), "D:\\CAT0012.TGA");
  // After 9999 the digits stay 9999.
  EXPECT_EQ(frame_path("A", "ANIM", 10000).value_or(""), "A\\ANIM9999.TGA");
  EXPECT_EQ(frame_digits(9999), "9999");
  // The path fits 128 characters: 115 + 1 + 12.
  EXPECT_TRUE(frame_path(std::string(115, 'D'), "ANIM", 1));
  EXPECT_FALSE(frame_path(std::string(116, 'D'), "ANIM", 1));
}

TEST(SequenceFile, RoomOfADirectory) {
  constexpr std::int64_t kBig = (4LL << 30) + (1LL << 20);  // 4 GiB + 1 MiB: no 32-bit wrap to 1 MiB
  EXPECT_EQ(directory_room(kBig, std::nullopt, false, false), kBig);
  EXPECT_EQ(directory_room(kBig, 1000, false, false), 0);  // an existing frame fills it
  EXPECT_EQ(directory_room(kBig, 1000, true, false), kBig + 1000);
  EXPECT_EQ(directory_room(kBig, 1000, true, true), 0);  // unless it is read-only
}

// The packets of a type-10 file's pixel data, row by row: true when
// every row ends at a packet's end.
bool rows_end_packets(const std::vector<std::uint8_t>& file, int width, int height) {
  std::size_t at = tga::kHeaderBytes;
  for (int y = 0; y < height; ++y) {
    int pixels = 0;
    while (pixels < width) {
      const int header = file.at(at++);
      const int count = (header & 0x7F) + 1;
      at += (header & 0x80) ? 4 : 4 * static_cast<std::size_t>(count);
      pixels += count;
    }
    if (pixels != width) return false;
  }
  return true;
}

TEST(SequenceFrame, ExtensionAndStampOfAFrame) {
  Picture p(512, 60);
  testing::fill_runs(p, 11);
  tga::WriteSettings settings;
  settings.image_type = tga::kRunLength;
  settings.frame = true;
  settings.gamma_x100 = 0;
  testing::Bytes out;
  ASSERT_EQ(tga::write_tga(out.sink(), 512, 60, tga::rows_of(p.image), settings), tga::WriteStatus::kWritten);
  const auto& f = out.data;
  const std::size_t footer = f.size() - tga::kFooterBytes;
  const std::uint32_t ext = tga::get32(&f[footer]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[ext + 426]), 27), std::string("Pictra from Velo Minx Inc.\0", 27));
  EXPECT_EQ(tga::get16(&f[ext + 478]), 0);
  EXPECT_EQ(tga::get16(&f[ext + 480]), 0);
  // The stamp steps 8 both ways: 60 / 8 rounded up is 8 rows, row j being
  // picture row 8j.
  const std::uint32_t stamp = tga::get32(&f[ext + 486]);
  EXPECT_EQ(f[stamp], 64);
  EXPECT_EQ(f[stamp + 1], 8);
  EXPECT_EQ(tga::get32(&f[stamp + 2 + 4 * (64 * 7 + 3)]), p.at(24, 56));
  EXPECT_EQ(tga::frame_stamp_size(512, 480).height, 60);
  EXPECT_EQ(tga::frame_stamp_size(512, 481).height, 61);
  EXPECT_EQ(tga::frame_stamp_size(63, 480).width, 0);
}

TEST(SequenceFrame, RunLengthFramesCodeEachRowOnItsOwn) {
  Picture p(512, 40);
  testing::fill_runs(p, 12);
  tga::WriteSettings settings;
  settings.image_type = tga::kRunLength;
  settings.frame = true;
  testing::Bytes out;
  ASSERT_EQ(tga::write_tga(out.sink(), 512, 40, tga::rows_of(p.image), settings), tga::WriteStatus::kWritten);
  EXPECT_TRUE(rows_end_packets(out.data, 512, 40));
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert";
  testing::TempDir dir;
  testing::write_file(dir.path / "F.TGA", out.data);
  const std::string command = "convert '" + (dir.path / "F.TGA").string() + "' -auto-orient -depth 8 rgb:'" +
                              (dir.path / "f.rgb").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto rgb = testing::read_file(dir.path / "f.rgb");
  ASSERT_EQ(rgb.size(), 512u * 40 * 3);
  int differing = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 512; ++x) {
      const std::uint8_t* q = &rgb[(static_cast<std::size_t>(39 - y) * 512 + x) * 3];
      const std::uint32_t px = p.at(x, y);
      differing += q[0] != (px >> 16 & 0xFF) || q[1] != (px >> 8 & 0xFF) || q[2] != (px & 0xFF);
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace pictra

/*
 * Checks the picture file code from both ends: pictures made in memory are written and their bytes
 * compared at fixed offsets, while files built by hand are analysed and read into a target
 * picture. Small builders turn short descriptions into pixel sequences, headers and packed
 * streams, and encoder output is turned back into text for comparison. A file goes through
 * tga::analyse before tga::read_pixels, since the FileInfo tells the read where the pixels start
 * and whether the file can be loaded. Many targets begin filled with a marker value, which shows
 * the pixels a read left alone.
 */
#include "image/tga.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "core/unwind.hpp"
#include "image/pix.hpp"
#include "image/tests/tga_helpers.hpp"
#include "platform/dos.hpp"

namespace pictra {
namespace {

using testing::Bytes;
using testing::Picture;
using testing::TempDir;
using testing::tga_bytes;

// ---- Writing ----

// The packets of a type-10 stream, as "run N" and "raw N"; a packet
// repeated k times in a row shows as "run N x k".
std::string describe_packets(const std::uint8_t* p, std::size_t n) {
  // Steps from header to header, taking pixels to be 4 bytes. The low seven bits of a header hold
  // the count less one, and the top bit marks a run, which stores its pixel once: 0xFF is a run of
  // 128 in 5 bytes, 0x02 a raw packet of 3 pixels in 13. A stream cut inside a packet leaves i
  // past n.
  std::vector<std::string> packets;
  std::size_t i = 0;
  while (i < n) {
    const int head = p[i++];
    const int count = (head & 0x7F) + 1;
    if (head & 0x80) {
      packets.push_back("run " + std::to_string(count));
      i += 4;
    } else {
      packets.push_back("raw " + std::to_string(count));
      i += 4 * static_cast<std::size_t>(count);
    }
  }
  if (i != n) packets.push_back("overrun");
  std::string out;
  for (std::size_t a = 0; a < packets.size();) {
    std::size_t b = a;
    while (b < packets.size() && packets[b] == packets[a]) ++b;
    if (!out.empty()) out += ", ";
    out += packets[a];
    if (b - a > 1) out += " x" + std::to_string(b - a);
    a = b;
  }
  return out;
}

// Pixel sequences from a small language: "200a" is 200 copies of one
// colour, "3d" 3 all-different colours, "400p" 400 pairs of equal colours.
std::vector<std::uint32_t> sequence(const std::string& text) {
  std::vector<std::uint32_t> out;
  std::uint32_t colour = 0x10000;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    const int n = std::stoi(text.substr(i, j - i));
    const char kind = text[j];
    for (int k = 0; k < n; ++k) {
      if (kind == 'a') {
        out.push_back(colour);
      } else if (kind == 'd') {
        out.push_back(++colour);
      } else {
        ++colour;
        out.push_back(colour);
        out.push_back(colour);
      }
    }
    // Moves on to an unused colour so that neighbouring groups do not merge: "1d 2a 1d" gives
    // 0x10001, then 0x10002 twice, then 0x10004.
    ++colour;
    i = j + 1;
  }
  return out;
}

// The cases fix the exact split into packets, which a decoder does not care about. A change to the
// encoder that still reads back correctly can therefore fail here.
TEST(RunLength, PacketsAsTheEncoderStateMachineMakesThem) {
  struct Case {
    const char* name;
    const char* pixels;
    const char* packets;
  };
  // Runs are cut at 128 pixels and a single pixel left over becomes a raw packet, so 129 equal
  // pixels give run 128 and raw 1. The 2016-byte cases count output: 400 runs of two take 2000
  // bytes, a raw header and 4 pixels bring that to 2017, and the packet closes with its fifth
  // pixel. With 399 runs, 1995 + 1 + 5 * 4 is exactly 2016 and the packet closes with its sixth.
  const Case cases[] = {
      {"a run longer than a packet", "200a 3d", "run 128, run 72, raw 3"},
      {"all different", "1000d", "raw 128 x7, raw 104"},
      {"the buffer closes a raw packet at 2016 bytes", "400p 200d", "run 2 x400, raw 5, raw 128, raw 67"},
      {"two equal pixels are a run", "2a", "run 2"},
      {"a single pixel between two others stays raw", "3d", "raw 3"},
      {"a pair between singles", "1d 2a 1d", "raw 1, run 2, raw 1"},
      {"one pixel", "1a", "raw 1"},
      {"129 equal", "129a", "run 128, raw 1"},
      {"130 equal", "130a", "run 128, run 2"},
      {"a full raw packet and one more", "129d", "raw 128, raw 1"},
      {"a run then a single", "2a 1d", "run 2, raw 1"},
      {"a raw packet closes at exactly 2016 bytes", "399p 200d", "run 2 x399, raw 6, raw 128, raw 66"},
      {"a run closing at exactly 2016 bytes keeps the buffer", "5d 399p 10d", "raw 5, run 2 x399, raw 2, raw 8"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> px = sequence(c.pixels);
    // Fed all at once and in uneven pieces (as rows of any width): the
    // packets are the same, since the encoder runs on across rows.
    for (std::size_t piece : {px.size(), std::size_t{7}, std::size_t{1}}) {
      Bytes out;
      const tga::ByteSink sink = out.sink();
      tga::RunLengthEncoder encoder(sink);
      for (std::size_t i = 0; i < px.size(); i += piece) {
        ASSERT_TRUE(encoder.push(px.data() + i, std::min(piece, px.size() - i)));
      }
      ASSERT_TRUE(encoder.finish());
      EXPECT_EQ(describe_packets(out.data.data(), out.data.size()), c.packets) << c.name << ", pieces of " << piece;
      for (std::size_t w : out.writes) EXPECT_LE(w, tga::RunLengthEncoder::kBufferBytes) << c.name;
    }
  }
}

// Looks at the sizes of the single writes, which the joined bytes cannot show. A closing raw
// packet sends the buffer out even when it is far from full: the second write is one packet of 513
// bytes, and the third is the remaining 269 bytes, sent by finish.
TEST(RunLength, BufferIsWrittenOutWhereTheRawPacketCloses) {
  Bytes out;
  const tga::ByteSink sink = out.sink();
  tga::RunLengthEncoder encoder(sink);
  const std::vector<std::uint32_t> px = sequence("400p 200d");
  encoder.push(px.data(), px.size());
  encoder.finish();
  // 400 runs of 5 bytes, then the raw packet of 5 pixels (21 bytes).
  ASSERT_EQ(out.writes.size(), 3u);
  EXPECT_EQ(out.writes[0], 2021u);
  EXPECT_EQ(out.writes[1], 1u + 128 * 4);
  EXPECT_EQ(out.writes[2], 1u + 67 * 4);
  // A run that closes with exactly 2016 bytes does not write them out yet.
  Bytes out2;
  const tga::ByteSink sink2 = out2.sink();
  tga::RunLengthEncoder encoder2(sink2);
  const std::vector<std::uint32_t> px2 = sequence("5d 399p 10d");
  encoder2.push(px2.data(), px2.size());
  encoder2.finish();
  // The raw packet of 5 takes 21 bytes and the 399 runs 1995, together 2016. The first write is 9
  // bytes longer, so the closing run left the buffer alone and the next raw packet, of 2 pixels,
  // sent it.
  EXPECT_EQ(out2.writes.front(), 2016u + 1 + 2 * 4);
}

// The bare encoder runs on from one push to the next, so write_tga has to close the packets at the
// end of a row. The flat case shows it: 30 equal pixels would fit one run, yet three runs of 10
// are expected.
TEST(RunLength, PacketsEndAtRowEnds) {
  // A flat picture is one run a row; a noisy one has raw packets that
  // would otherwise run on into the next row.
  Picture flat(10, 3, 0x00336699);
  const std::vector<std::uint8_t> file = tga_bytes(flat, tga::kRunLength);
  EXPECT_EQ(tga::decode_header(file.data()).image_type, tga::kRunLength);
  // No stamp for a picture this narrow: the extension area follows the data.
  const std::size_t data_end = file.size() - tga::kFooterBytes - tga::kExtensionBytes;
  EXPECT_EQ(describe_packets(file.data() + 18, data_end - 18), "run 10 x3");
  for (int seed : {1, 2, 3}) {
    Picture p(37 * seed, 23);
    testing::fill_runs(p, static_cast<std::uint32_t>(seed));
    const std::vector<std::uint8_t> f = tga_bytes(p, tga::kRunLength);
    EXPECT_EQ(testing::packets_across_rows(f), 0) << "seed " << seed;
    Picture back(p.width(), p.height());
    tga::MemoryInput in(f);
    EXPECT_EQ(tga::read_pixels(in, tga::analyse(in), {}, back.image).status, tga::ReadStatus::kComplete);
    EXPECT_EQ(back.pixels, p.pixels) << "seed " << seed;
  }
}

TEST(RunLength, StopsOnAFailedWrite) {
  int calls = 0;
  // True for the first call and false for the second, so the failure comes in the middle of the
  // data. It has to stick: finish returns false as well, and the final count of 2 shows that it
  // did not try the sink again.
  const tga::ByteSink sink = [&calls](const void*, std::size_t) { return ++calls < 2; };
  tga::RunLengthEncoder encoder(sink);
  const std::vector<std::uint32_t> px = sequence("1000d");
  EXPECT_FALSE(encoder.push(px.data(), px.size()));
  EXPECT_FALSE(encoder.finish());
  EXPECT_EQ(calls, 2);
}

TEST(TgaWrite, FileSizesAndStamps) {
  struct Case {
    int w, h;
    int stamp_w, stamp_h;
  };
  // The step is the width / 64 as a whole number, and the stamp's height is the picture's height
  // over that step. 130 x 50 has step 2 and a stamp of 64 x 25; 1280 x 10 has step 20, and 10 / 20
  // leaves no row. A size of 0 x 0 means no stamp.
  const Case cases[] = {
      {512, 480, 64, 60},  // the screen: 998 940 bytes
      {64, 64, 64, 64},
      {130, 50, 64, 25},
      {63, 10, 0, 0},      // narrower than the stamp
      {64, 300, 0, 0},     // a stamp 300 rows high would not fit its byte
      {1280, 10, 0, 0},    // lower than one stamp step
      {1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Picture p(c.w, c.h);
    testing::fill_noise(p, static_cast<std::uint32_t>(c.w * 1000 + c.h));
    const std::vector<std::uint8_t> file = tga_bytes(p, tga::kUncompressed);
    const std::string name = std::to_string(c.w) + " x " + std::to_string(c.h);
    // For the screen, 18 bytes of header, 983040 of pixels, 494 of extension area, 2 + 15360 of
    // stamp and 26 of footer make 998940.
    EXPECT_EQ(static_cast<std::int64_t>(file.size()), tga::uncompressed_file_size(c.w, c.h)) << name;
    const tga::StampSize s = tga::stamp_size(c.w, c.h);
    EXPECT_EQ(s.width, c.stamp_w) << name;
    EXPECT_EQ(s.height, c.stamp_h) << name;
    tga::MemoryInput input(file);
    const tga::FileInfo info = tga::analyse(input);
    EXPECT_EQ(info.kind, tga::FileKind::kWithFooter) << name;
    EXPECT_EQ(info.stamp_width, c.stamp_w) << name;
    EXPECT_EQ(info.stamp_height, c.stamp_h) << name;
  }
  EXPECT_EQ(tga::uncompressed_file_size(512, 480), 998940);
}

// Offsets are mostly plain numbers here and not the library's constants, so a layout change shared
// by writer and reader still fails. The settings have values that differ from each other, which
// makes swapped fields visible.
TEST(TgaWrite, HeaderExtensionStampAndFooterOfTheScreen) {
  Picture p(512, 480);
  testing::fill_noise(p, 7);
  Bytes out;
  tga::WriteSettings s;
  FileLabel label;
  s.comments = label.comments();
  s.time = tga::SaveTime{11, 5, 1991, 14, 30, 59};
  s.background = 0x00123456;
  s.aspect_x = 17;
  s.aspect_y = 20;
  s.gamma_x100 = 220;
  ASSERT_EQ(tga::write_tga(out.sink(), 512, 480, tga::rows_of(p.image), s), tga::WriteStatus::kWritten);
  const std::vector<std::uint8_t>& f = out.data;
  ASSERT_EQ(f.size(), 998940u);

  // Width and height are stored low byte first: 512 is 0x0200 and gives 0, 2, and 480 is 0x01E0
  // and gives 0xE0, 1. The last byte states 8 attribute bits and leaves the origin bits clear,
  // which means bottom row first.
  const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0xE0, 1, 32, 8};
  EXPECT_EQ(std::memcmp(f.data(), header, 18), 0);
  // Row 0 first, each pixel blue, green, red, attribute.
  EXPECT_EQ(tga::get32(&f[18]), p.at(0, 0));
  EXPECT_EQ(tga::get32(&f[18 + 4 * (512 * 3 + 5)]), p.at(5, 3));

  const std::size_t ext = 18 + 512 * 480 * 4;
  const std::uint8_t* e = &f[ext];
  EXPECT_EQ(tga::get16(e), 494);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 43)), "Velo Minx Pictra file.");
  const int when[6] = {11, 5, 1991, 14, 30, 59};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tga::get16(e + 367 + 2 * i), when[i]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 426), 27), "Pictra from Velo Minx Inc. ");
  EXPECT_EQ(e[426 + 27], 0);
  EXPECT_EQ(tga::get16(e + 467), 340);
  EXPECT_EQ(e[469], ' ');
  // The background is stored attribute first, then red, green and blue, the reverse of a pixel's
  // byte order in the file. tga::get32 would give 0x56341200 here, hence the single bytes.
  EXPECT_EQ(e[470], 0);
  EXPECT_EQ(e[471], 0x12);  // red
  EXPECT_EQ(e[472], 0x34);
  EXPECT_EQ(e[473], 0x56);  // blue
  EXPECT_EQ(tga::get16(e + 474), 17);
  EXPECT_EQ(tga::get16(e + 476), 20);
  EXPECT_EQ(tga::get16(e + 478), 220);
  EXPECT_EQ(tga::get16(e + 480), 100);
  EXPECT_EQ(tga::get32(e + 482), 0u);
  EXPECT_EQ(tga::get32(e + 486), ext + 494);
  EXPECT_EQ(tga::get32(e + 490), 0u);
  for (int off : {2, 379, 420}) EXPECT_EQ(e[off], 0) << off;

  const std::uint8_t* stamp = e + 494;
  EXPECT_EQ(stamp[0], 64);
  EXPECT_EQ(stamp[1], 60);
  // Stamp pixel (i, j) is picture pixel (8i, 8j).
  for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {63, 59}, {10, 20}}) {
    // The step is 512 / 64 = 8 and the stamp takes single pixels without averaging: stamp pixel
    // (10, 20) is picture pixel (80, 160). The 2 skips the stamp's size bytes.
    EXPECT_EQ(tga::get32(stamp + 2 + 4 * (64 * j + i)), p.at(8 * i, 8 * j)) << i << "," << j;
  }

  const std::uint8_t* footer = &f[f.size() - 26];
  EXPECT_EQ(tga::get32(footer), ext);
  EXPECT_EQ(tga::get32(footer + 4), 0u);
  EXPECT_EQ(std::memcmp(footer + 8, "TRUEVISION-XFILE.\0", 18), 0);
}

// A width of 40 is below the 64 of a stamp, and at 64 wide the step is 1, so a height of 256 does
// not fit the stamp's one-byte height. The footer then follows the extension area directly, and
// the zero offset tells a reader that there is no stamp.
TEST(TgaWrite, ATallOrNarrowPictureHasNoStampAndOffsetZero) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{40, 30}, {64, 256}}) {
    Picture p(w, h);
    const std::vector<std::uint8_t> f = tga_bytes(p, tga::kUncompressed);
    const std::size_t ext = 18 + static_cast<std::size_t>(w) * h * 4;
    EXPECT_EQ(tga::get32(&f[ext + 486]), 0u) << w << "x" << h;
    EXPECT_EQ(f.size(), ext + 494 + 26) << w << "x" << h;
  }
}

// A new text and its zero overwrite the start of a fixed-size field, and the bytes behind them
// keep what was there. Since comments() can supply the comment field of a file, that tail becomes
// part of the saved bytes.
TEST(FileLabel, FieldsKeepWhatFollowsTheTerminator) {
  FileLabel label;
  EXPECT_EQ(label.text(), "Velo Minx Pictra file.");
  auto pix = label.pix_text();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pix.data())), "Velo Minx Pictra file.");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pix.data()) + 23, 2), "  ");  // of the initial text
  EXPECT_TRUE(label.set("Night sky study"));
  label.comments();
  EXPECT_TRUE(label.set("Sky"));
  const auto c = label.comments();
  // "Sky" and its zero replace the first four letters of "Night sky study", so "t sky study"
  // remains behind them. The length of 16 is given because the expected text has a zero inside.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data()), 16), std::string("Sky\0t sky study\0", 16));
  EXPECT_FALSE(label.set(std::string(39, 'x')));
  EXPECT_EQ(label.text(), "Sky");
  EXPECT_TRUE(label.set(std::string(38, 'x')));
}

// ---- Saving through the DOS layer ----

struct SaveRig {
  // Puts a short old file at the target, so a test can tell whether a save touched it. The body
  // runs after the members below are set up, so old_bytes and picture can be used here. dir is
  // declared first and so destroyed last, when dos is already gone.
  SaveRig() {
    target = (dir.path / "PIC.TGA").string();
    testing::write_file(target, old_bytes);
    testing::fill_noise(picture, 3);
  }
  tga::WriteStatus save(const tga::RowSource& rows, const tga::RowCheck& after_row = {}) {
    return tga::save_tga(dos, target, picture.width(), picture.height(), rows, tga::WriteSettings{}, after_row);
  }
  TempDir dir;
  std::string target;
  std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};
  platform::Dos dos;
  Picture picture{512, 480};
};

// Writes to the open file itself, without save_tga around it. On Linux /dev/full can be opened but
// fails writes with ENOSPC, so both the returned status and the error kept in the File are
// checked.
TEST(TgaSave, AFullDiskFailsTheWrite) {
  platform::Dos dos;
  platform::File full = dos.open("/dev/full", platform::OpenMode::kCreate);
  ASSERT_TRUE(full) << "no /dev/full";
  Picture p(512, 480);
  EXPECT_EQ(tga::write_tga(tga::file_sink(full), 512, 480, tga::rows_of(p.image), tga::WriteSettings{}),
            tga::WriteStatus::kWriteFailed);
  EXPECT_EQ(full.error(), ENOSPC);
}

// A save can end early by a failed write, by the row check or by an exception, and the result on
// disk must be the same. At row 100 of 480 much of the picture has already been handed over, so an
// unchanged target shows that the new file is built apart from the old one.
TEST(TgaSave, AFailedOrStoppedSaveLeavesTheOldFile) {
  for (const char* how : {"disk full at row 100", "stopped at row 100", "escape at row 100"}) {
    SaveRig rig;
    const tga::RowSource plain = tga::rows_of(rig.picture.image);
    tga::WriteStatus status = tga::WriteStatus::kWritten;
    const std::string h = how;
    if (h == "disk full at row 100") {
      status = rig.save([&](int y, std::uint32_t* s) {
        if (y == 100) rig.dos.inject_fault(ENOSPC);
        return plain(y, s);
      });
      EXPECT_EQ(status, tga::WriteStatus::kWriteFailed) << how;
    } else if (h == "stopped at row 100") {
      status = rig.save(plain, [](int y) { return y == 100; });
      EXPECT_EQ(status, tga::WriteStatus::kStopped) << how;
    } else {
      EXPECT_THROW(rig.save(plain,
                            [](int y) {
                              // The exception passes through save_tga, so no status comes back,
                              // and the temporary file has to be removed while the stack unwinds.
                              if (y == 100) throw EscapeUnwind{1};
                              return false;
                            }),
                   EscapeUnwind);
    }
    EXPECT_EQ(testing::read_file(rig.target), rig.old_bytes) << how;
    EXPECT_EQ(rig.dir.names(), std::vector<std::string>{"PIC.TGA"}) << how << ": a temporary file was left";
  }
}

TEST(TgaSave, AStoppedSaveOfANewFileLeavesNothing) {
  SaveRig rig;
  std::filesystem::remove(rig.target);
  EXPECT_EQ(rig.save(tga::rows_of(rig.picture.image), [](int y) { return y == 0; }), tga::WriteStatus::kStopped);
  EXPECT_TRUE(rig.dir.names().empty());
}

TEST(TgaSave, ACompleteSaveReplacesTheFile) {
  SaveRig rig;
  EXPECT_EQ(rig.save(tga::rows_of(rig.picture.image)), tga::WriteStatus::kWritten);
  // Equal bytes need default WriteSettings that mean an uncompressed file and that bring in
  // nothing which changes between two calls, such as the current time.
  EXPECT_EQ(testing::read_file(rig.target), tga_bytes(rig.picture, tga::kUncompressed));
  EXPECT_EQ(rig.dir.names(), std::vector<std::string>{"PIC.TGA"});
}

TEST(TgaSave, AMissingDirectoryCannotBeOpened) {
  SaveRig rig;
  EXPECT_EQ(tga::save_tga(rig.dos, (rig.dir.path / "NODIR" / "X.TGA").string(), 4, 4,
                          tga::rows_of(rig.picture.image), tga::WriteSettings{}),
            tga::WriteStatus::kOpenFailed);
}

// ---- Analysis ----


std::vector<std::uint8_t> build(const tga::Header& h, const std::vector<std::uint8_t>& after) {
  // Nothing is checked or added: the header goes in as given, and the id field, map and pixel data
  // are up to the caller. This lets the tests make files whose header and contents disagree.
  const auto head = tga::encode_header(h);
  std::vector<std::uint8_t> f(head.begin(), head.end());
  f.insert(f.end(), after.begin(), after.end());
  return f;
}

tga::Header header(int type, int w, int h, int depth, int descriptor = 0) {
  tga::Header hd;
  hd.image_type = static_cast<std::uint8_t>(type);
  hd.width = static_cast<std::uint16_t>(w);
  hd.height = static_cast<std::uint16_t>(h);
  hd.pixel_depth = static_cast<std::uint8_t>(depth);
  hd.descriptor = static_cast<std::uint8_t>(descriptor);
  return hd;
}

// A colour-mapped 4 x 4 header with a map of `entries` entries.
tga::Header mapped(int type, int entry_bits, int entries) {
  tga::Header hd = header(type, 4, 4, 8);
  hd.colour_map_type = 1;
  hd.colour_map_length = static_cast<std::uint16_t>(entries);
  hd.colour_map_entry_size = static_cast<std::uint8_t>(entry_bits);
  return hd;
}

tga::FileInfo analyse_bytes(const std::vector<std::uint8_t>& f) {
  tga::MemoryInput in(f);
  return tga::analyse(in);
}

TEST(TgaAnalyse, RefusedHeaders) {
  struct Case {
    const char* name;
    tga::Header h;
    tga::Refusal refusal;
  };
  // The 64 bytes are enough for 4 x 4 pixels of 32 bits, but not for the map of 30 entries of 3
  // bytes, which needs 90. The expected reasons also fix the order of the checks: type 1 with
  // 16-bit indices has no map either, yet it is refused for its depth.
  const std::vector<std::uint8_t> data(64, 0);
  const Case cases[] = {
      {"colour-mapped without a map", header(1, 4, 4, 8), tga::Refusal::kColourMap},
      {"colour-mapped run-length without a map", header(9, 4, 4, 8), tga::Refusal::kColourMap},
      {"colour-mapped, 8-bit map entries", mapped(1, 8, 4), tga::Refusal::kColourMap},
      {"colour-mapped, map beyond the file", mapped(1, 24, 30), tga::Refusal::kColourMap},
      {"colour-mapped, 16-bit indices", header(1, 4, 4, 16), tga::Refusal::kDepth},
      {"grey of 24 bits", header(3, 4, 4, 24), tga::Refusal::kDepth},
      {"Huffman-coded colour-mapped", header(32, 4, 4, 8), tga::Refusal::kImageType},
      {"no image", header(0, 4, 4, 32), tga::Refusal::kImageType},
      {"width 0", header(2, 0, 4, 32), tga::Refusal::kZeroSize},
      {"height 0", header(10, 4, 0, 32), tga::Refusal::kZeroSize},
      {"depth 0 (would never end)", header(10, 4, 4, 0), tga::Refusal::kDepth},
      {"depth 8", header(2, 4, 4, 8), tga::Refusal::kDepth},
      {"depth 17", header(2, 4, 4, 17), tga::Refusal::kDepth},
      {"depth 33", header(142, 4, 4, 33), tga::Refusal::kDepth},
  };
  for (const Case& c : cases) {
    const tga::FileInfo info = analyse_bytes(build(c.h, data));
    EXPECT_EQ(info.kind, tga::FileKind::kNotLoadable) << c.name;
    EXPECT_EQ(info.refusal, c.refusal) << c.name;
    Picture target(4, 4, 0xDEADBEEF);
    // The refusal has to come from info alone: this input is the bare data without its header, and
    // the target must keep its fill.
    tga::MemoryInput in(data);
    EXPECT_EQ(tga::read_pixels(in, info, tga::Placement{}, target.image).status, tga::ReadStatus::kNotLoadable);
    EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(16, 0xDEADBEEF)) << c.name;
  }
  EXPECT_EQ(analyse_bytes(std::vector<std::uint8_t>(17, 0)).refusal, tga::Refusal::kShort);
}

// Colour-mapped and grey files, by hand: 2 x 2 pictures, stored bottom row
// first, of every map entry size and both encodings.
TEST(TgaRead, ColourMappedAndGreyFilesBecomeTrueColour) {
  struct Case {
    const char* name;
    tga::Header h;
    std::vector<std::uint8_t> after;  // map and pixel data
    std::vector<std::uint32_t> pixels;  // row 0 first
  };
  auto with_first = [](tga::Header h, int first) {
    h.colour_map_first = static_cast<std::uint16_t>(first);
    h.width = h.height = 2;
    return h;
  };
  auto grey = [](int type, int depth) {
    tga::Header h = header(type, 2, 2, depth);
    return h;
  };
  // Indices count from the map's first index. In the 16-bit case that is 5, so 5 and 6 pick the
  // two entries, while 7 and 0 lie outside the map and give 0. Its first entry, 0x801F, is blue
  // 0x1F moved up to 0xF8 with the attribute bit set, so 0x800000F8. In the last case the run of
  // 0x11 is the top row and so lands in row 1 of the target.
  const Case cases[] = {
      {"24-bit map", with_first(mapped(1, 24, 2), 0),
       {0x30, 0x20, 0x10, 0xFF, 0xEE, 0xDD, 0, 1, 1, 0},
       {0x102030, 0xDDEEFF, 0xDDEEFF, 0x102030}},
      {"32-bit map, the attribute byte kept", with_first(mapped(1, 32, 2), 0),
       {1, 2, 3, 0x80, 4, 5, 6, 0x00, 1, 1, 0, 1},
       {0x00060504, 0x00060504, 0x80030201, 0x00060504}},
      {"16-bit map with its first index at 5; other indices are black", with_first(mapped(1, 16, 2), 5),
       {0x1F, 0x80, 0x00, 0x7C, 5, 6, 7, 0},
       {0x800000F8, 0x00F80000, 0, 0}},
      {"run-length indices", with_first(mapped(9, 24, 2), 0),
       {0x30, 0x20, 0x10, 0xFF, 0xEE, 0xDD, 0x81, 1, 0x01, 0, 1},
       {0xDDEEFF, 0xDDEEFF, 0x102030, 0xDDEEFF}},
      {"8-bit grey", grey(3, 8), {0x00, 0x40, 0x80, 0xFF}, {0x000000, 0x404040, 0x808080, 0xFFFFFF}},
      {"grey with alpha", grey(3, 16), {0x40, 0xFF, 0x80, 0x00, 0, 0, 1, 2},
       {0xFF404040, 0x00808080, 0x00000000, 0x02010101}},
      {"run-length grey, top row first", [&] { auto h = grey(11, 8); h.descriptor = 0x20; return h; }(),
       {0x81, 0x11, 0x01, 0x22, 0x33}, {0x222222, 0x333333, 0x111111, 0x111111}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> f = build(c.h, c.after);
    tga::MemoryInput in(f);
    const tga::FileInfo info = tga::analyse(in);
    ASSERT_NE(info.kind, tga::FileKind::kNotLoadable) << c.name;
    Picture target(2, 2, 0xDEADBEEF);
    EXPECT_EQ(tga::read_pixels(in, info, {}, target.image).status, tga::ReadStatus::kComplete) << c.name;
    EXPECT_EQ(target.pixels, c.pixels) << c.name;
  }
}

TEST(TgaAnalyse, FooterKinds) {
  Picture p(64, 8);
  const std::vector<std::uint8_t> own = tga_bytes(p, tga::kUncompressed);
  std::vector<std::uint8_t> marked = own;
  // Byte 24 of the footer is byte 16 of the signature, the full stop after XFILE. This mark gets
  // the file refused, while a change to the first signature byte, as in other, makes it count as a
  // file without a footer.
  marked[marked.size() - 26 + 24] = '!';
  std::vector<std::uint8_t> other = own;
  other[other.size() - 26 + 8] = 'X';
  std::vector<std::uint8_t> plain(own.begin(), own.begin() + 18 + 64 * 8 * 4);

  const tga::FileInfo a = analyse_bytes(own);
  EXPECT_EQ(a.kind, tga::FileKind::kWithFooter);
  EXPECT_EQ(a.image_offset, 18);
  // stamp_offset points past the two size bytes to the first stamp pixel: 18 + 2048 + 494 + 2 =
  // 2562, whereas the offset stored in the extension area is 2560.
  EXPECT_EQ(a.stamp_offset, 18 + 64 * 8 * 4 + 494 + 2);
  EXPECT_TRUE(a.same_format);

  const tga::FileInfo b = analyse_bytes(marked);
  EXPECT_EQ(b.kind, tga::FileKind::kNotLoadable) << "a TRUEVISION-XFILE! footer is not the new format";
  EXPECT_EQ(b.refusal, tga::Refusal::kXfileMark);

  for (const auto* f : {&other, &plain}) {
    const tga::FileInfo c = analyse_bytes(*f);
    EXPECT_EQ(c.kind, tga::FileKind::kPlain);
    EXPECT_FALSE(c.has_stamp());
    EXPECT_EQ(c.image_offset, 18);
  }
}

// Offsets in a footer and an extension area are outside input: each bad
// one leaves the file loadable without a stamp.
TEST(TgaAnalyse, BadStampOffsetsGiveNoStamp) {
  Picture p(64, 8);
  const std::vector<std::uint8_t> own = tga_bytes(p, tga::kUncompressed);
  const std::size_t footer = own.size() - 26;
  const std::size_t ext = 18 + 64 * 8 * 4;
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    bool byte;
  };
  // The unchanged file has 4636 bytes. An extension area at 100 bytes before the end starts inside
  // the file but has no room for its 494 bytes, and a height byte of 255 asks for 64 * 255 * 4 =
  // 65280 bytes of stamp.
  const Case cases[] = {
      {"extension beyond the end", footer, 0xFFFFFFF0u, false},
      {"extension overlapping the end", footer, static_cast<std::uint32_t>(own.size() - 100), false},
      {"extension inside the header", footer, 3, false},
      {"stamp beyond the end", ext + 486, 0x7FFFFFFFu, false},
      {"stamp data past the end", ext + 486, static_cast<std::uint32_t>(own.size() - 30), false},
      {"stamp of width 0", ext + 494, 0, true},
      {"stamp of height 0", ext + 495, 0, true},
      {"stamp too high for the file", ext + 495, 255, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> f = own;
    if (c.byte) {
      f[c.at] = static_cast<std::uint8_t>(c.value);
    } else {
      tga::put32(&f[c.at], c.value);
    }
    const tga::FileInfo info = analyse_bytes(f);
    EXPECT_EQ(info.kind, tga::FileKind::kWithFooter) << c.name;
    EXPECT_FALSE(info.has_stamp()) << c.name;
    EXPECT_EQ(info.stamp_offset, 0) << c.name;
    Picture target(64, 8);
    tga::MemoryInput in(f);
    EXPECT_EQ(tga::read_pixels(in, info, tga::Placement{}, target.image).status, tga::ReadStatus::kComplete);
    EXPECT_FALSE(tga::read_stamp(in, info, target.image, 0, 0)) << c.name;
  }
}

std::vector<std::uint8_t> pix_block(int first, int length, int entry_size, std::size_t map_bytes,
                                    std::size_t pixel_bytes) {
  // The colour map of such a file holds a thumbnail: the first index is its width and length /
  // first index its height, so 2 and 4 mean 2 x 2. map_bytes and pixel_bytes set what is really
  // there, apart from what the header claims, so a file can fall short of its own header.
  tga::Header h = header(2, 16, 16, 32, 8);
  h.id_length = 62;
  h.colour_map_type = 1;
  h.colour_map_first = static_cast<std::uint16_t>(first);
  h.colour_map_length = static_cast<std::uint16_t>(length);
  h.colour_map_entry_size = static_cast<std::uint8_t>(entry_size);
  std::vector<std::uint8_t> after(62 + map_bytes + pixel_bytes, 0);
  // First byte of the id field, byte 18 of the file. With 142 here the file counts as kOwnPix;
  // OwnPixBlocks changes it to 141 at its end and gets a plain file.
  after[0] = 142;
  return build(h, after);
}

TEST(TgaAnalyse, OwnPixBlocks) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::int64_t image_offset;
    int stamp_w, stamp_h;
  };
  // The image offset follows from the header's map size even where the thumbnail is refused: 18 +
  // 62 + 4 * 4 = 96. In the last case the file ends at byte 80, before that offset. First index
  // 256 with length 256 means 256 x 1, and 1 with 256 means 1 x 256, each with one side over 255.
  const Case cases[] = {
      {"a thumbnail", pix_block(2, 4, 32, 16, 1024), 18 + 62 + 16, 2, 2},
      {"first index 0 (its height would divide by 0)", pix_block(0, 4, 32, 16, 1024), 18 + 62 + 16, 0, 0},
      {"3-byte entries", pix_block(2, 4, 24, 12, 1024), 18 + 62 + 12, 0, 0},
      {"a thumbnail wider than 255", pix_block(256, 256, 32, 1024, 1024), 18 + 62 + 1024, 0, 0},
      {"a thumbnail higher than 255", pix_block(1, 256, 32, 1024, 1024), 18 + 62 + 1024, 0, 0},
      {"thumbnail data past the end", pix_block(2, 4, 32, 0, 0), 18 + 62 + 16, 0, 0},
  };
  for (const Case& c : cases) {
    const tga::FileInfo info = analyse_bytes(c.file);
    EXPECT_EQ(info.kind, tga::FileKind::kOwnPix) << c.name;
    EXPECT_EQ(info.image_offset, c.image_offset) << c.name;
    EXPECT_EQ(info.stamp_width, c.stamp_w) << c.name;
    EXPECT_EQ(info.stamp_height, c.stamp_h) << c.name;
  }
  // Without the marker it is a plain file whose colour map is skipped.
  std::vector<std::uint8_t> f = pix_block(2, 4, 32, 16, 1024);
  f[18] = 141;
  const tga::FileInfo info = analyse_bytes(f);
  EXPECT_EQ(info.kind, tga::FileKind::kPlain);
  EXPECT_EQ(info.image_offset, 18 + 62 + 16);
}

// ---- Reading ----

// Reads a file into a fresh target of the given size filled with a
// sentinel.
struct Loaded {
  Loaded(const std::vector<std::uint8_t>& file, int w, int h, const tga::Placement& place = {})
      : target(w, h, kSentinel) {
    tga::MemoryInput in(file);
    info = tga::analyse(in);
    result = tga::read_pixels(in, info, place, target.image);
  }
  // A pixel that still has this value counts as not written, so expected pictures must not contain
  // it.
  static constexpr std::uint32_t kSentinel = 0x5EEDF00D;
  Picture target;
  tga::FileInfo info;
  tga::ReadResult result;
};

using Bodies = std::vector<std::pair<int, std::vector<std::uint8_t>>>;

std::vector<std::uint8_t> le32(const std::vector<std::uint32_t>& px) {
  std::vector<std::uint8_t> out(px.size() * 4);
  for (std::size_t i = 0; i < px.size(); ++i) tga::put32(&out[4 * i], px[i]);
  return out;
}

TEST(TgaRead, PixelConversions) {
  struct Case {
    const char* name;
    int depth;
    std::uint32_t file_pixel;
    std::uint32_t board_pixel;
  };
  // Five-bit colours move to the top of their byte and the low three bits stay 0, so 0x1F becomes
  // 0xF8 and not 0xFF.
  const Case cases[] = {
      {"16-bit blue 0x1F", 16, 0x001F, 0x000000F8},
      {"16-bit green", 16, 0x03E0, 0x0000F800},
      {"16-bit red", 16, 0x7C00, 0x00F80000},
      {"16-bit top bit is the attribute", 16, 0x8000, 0x80000000},
      {"16-bit white with attribute", 16, 0xFFFF, 0x80F8F8F8},
      {"15-bit reads as 16", 15, 0x7FFF, 0x00F8F8F8},
      {"24-bit has no attribute", 24, 0xFF8040, 0x00FF8040},
      {"32-bit is copied whole", 32, 0xC1123456, 0xC1123456},
  };
  for (const Case& c : cases) {
    const int b = (c.depth + 7) / 8;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(b));
    for (int i = 0; i < b; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.file_pixel >> (8 * i));
    // As an uncompressed file, as a run packet and as a raw packet.
    std::vector<std::uint8_t> run = {0x81};
    // 0x81 is a run of two and is followed by the pixel once; 0x01 is a raw packet of two and
    // needs it twice. Either one fills the 2 x 1 picture.
    run.insert(run.end(), data.begin(), data.end());
    std::vector<std::uint8_t> raw = {0x01};
    raw.insert(raw.end(), data.begin(), data.end());
    raw.insert(raw.end(), data.begin(), data.end());
    std::vector<std::uint8_t> plain = data;
    plain.insert(plain.end(), data.begin(), data.end());
    for (const auto& [type, body] : Bodies{{2, plain}, {10, run}, {10, raw}}) {
      Loaded l(build(header(type, 2, 1, c.depth), body), 2, 1);
      EXPECT_EQ(l.result.status, tga::ReadStatus::kComplete) << c.name;
      EXPECT_EQ(l.target.at(0, 0), c.board_pixel) << c.name << " type " << type;
      EXPECT_EQ(l.target.at(1, 0), c.board_pixel) << c.name << " type " << type;
    }
  }
}

// Logical picture (row 0 the bottom row):   row 1: D E F
//                                           row 0: A B C
TEST(TgaRead, OriginBitsAreHonoured) {
  const std::uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD, E = 0xE, F = 0xF;
  struct Case {
    const char* name;
    int descriptor;
    std::vector<std::uint32_t> stored;
  };
  // Bit 0x20 of the descriptor means top row first and bit 0x10 rightmost pixel first; the 8 in
  // the low bits is the number of attribute bits. With 0x38 both apply, so the picture is stored
  // as F E D C B A.
  const Case cases[] = {
      {"bottom left", 0x08, {A, B, C, D, E, F}},
      {"bottom right", 0x18, {C, B, A, F, E, D}},
      {"top left", 0x28, {D, E, F, A, B, C}},
      {"top right", 0x38, {F, E, D, C, B, A}},
  };
  const std::vector<std::uint32_t> expect = {A, B, C, D, E, F};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> packet = {0x05};  // one raw packet across the row end
    const auto px = le32(c.stored);
    packet.insert(packet.end(), px.begin(), px.end());
    for (const auto& [type, body] : Bodies{{2, px}, {10, packet}}) {
      Loaded l(build(header(type, 3, 2, 32, c.descriptor), body), 3, 2);
      EXPECT_EQ(l.result.status, tga::ReadStatus::kComplete) << c.name;
      EXPECT_EQ(l.target.pixels, expect) << c.name << " type " << type;
    }
    // Placed with a skip in a larger file's corner: the same pixels.
    for (const auto& [type, body] : Bodies{{2, px}, {10, packet}}) {
      // Skips count in the finished picture, not in stored order: one column from the left and one
      // row from the bottom leave E F for the 2 x 1 target, whichever corner the file starts at.
      tga::Placement place;
      place.skip_x = 1;
      place.skip_y = 1;
      Loaded l(build(header(type, 3, 2, 32, c.descriptor), body), 2, 1, place);
      EXPECT_EQ(l.target.pixels, (std::vector<std::uint32_t>{E, F})) << c.name << " type " << type;
    }
  }
}

TEST(TgaRead, RoundTripsOwnFiles) {
  for (int type : {tga::kUncompressed, tga::kRunLength}) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{512, 480}, {77, 33}, {1, 1}}) {
      Picture p(w, h);
      testing::fill_runs(p, static_cast<std::uint32_t>(w + h + type));
      Loaded l(tga_bytes(p, type), w, h);
      EXPECT_EQ(l.result.status, tga::ReadStatus::kComplete);
      EXPECT_EQ(l.result.rows_read, h);
      EXPECT_EQ(l.target.pixels, p.pixels) << w << "x" << h << " type " << type;
    }
  }
}

TEST(TgaRead, TruncatedFilesLoadAsFarAsTheyGo) {
  Picture p(4, 4);
  testing::fill_noise(p, 11);
  const std::vector<std::uint8_t> plain = tga_bytes(p, tga::kUncompressed);
  // Row after row as raw packets of 2: a cut may fall in a header or a pixel.
  std::vector<std::uint8_t> packets;
  for (int i = 0; i < 16; i += 2) {
    packets.push_back(0x01);
    const auto b = le32({p.pixels[i], p.pixels[i + 1]});
    packets.insert(packets.end(), b.begin(), b.end());
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    int pixels_kept;
  };
  auto cut = [](const std::vector<std::uint8_t>& f, std::size_t n) {
    return std::vector<std::uint8_t>(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
  };
  const std::vector<std::uint8_t> packed_file = build(header(10, 4, 4, 32), packets);
  // A pixel is kept when its 4 bytes are there, even if its row is not finished: the first cut
  // leaves 10 pixels and 3 bytes of the next. A packet of two takes 9 bytes, so 18 + 27 + 1 + 4 +
  // 2 is three packets, a header, one pixel and two bytes of another, which makes 7 pixels.
  const Case cases[] = {
      {"type 2 cut inside row 2", cut(plain, 18 + 4 * 10 + 3), 10},
      {"type 2 cut after the header", cut(plain, 18), 0},
      {"type 10 cut inside a pixel", cut(packed_file, 18 + 9 * 3 + 1 + 4 + 2), 7},
      {"type 10 cut after a packet header", cut(packed_file, 18 + 9 * 3 + 1), 6},
      {"type 10 cut before a packet", cut(packed_file, 18 + 9 * 5), 10},
  };
  for (const Case& c : cases) {
    Loaded l(c.file, 4, 4);
    EXPECT_EQ(l.result.status, tga::ReadStatus::kTruncated) << c.name;
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t want = i < c.pixels_kept ? p.pixels[static_cast<std::size_t>(i)] : Loaded::kSentinel;
      EXPECT_EQ(l.target.pixels[static_cast<std::size_t>(i)], want) << c.name << " pixel " << i;
    }
  }
}

TEST(TgaRead, PacketsStopAtTheLastPixel) {
  // A run claiming 128 pixels for a 3 x 2 picture, then more packets.
  const std::vector<std::uint8_t> body = {0xFF, 1, 2, 3, 4, 0x00, 9, 9, 9, 9};
  // 0xFF claims a run of 128 where 6 pixels are needed. The rest of the run and the packet behind
  // it are ignored, and the status is complete because no pixel is missing.
  Loaded l(build(header(10, 3, 2, 32), body), 3, 2);
  EXPECT_EQ(l.result.status, tga::ReadStatus::kComplete);
  EXPECT_EQ(l.target.pixels, std::vector<std::uint32_t>(6, 0x04030201));
}

TEST(TgaRead, RowCheckStopsTheRead) {
  Picture p(20, 10);
  testing::fill_runs(p, 5);
  for (int type : {tga::kUncompressed, tga::kRunLength}) {
    const std::vector<std::uint8_t> f = tga_bytes(p, type);
    Picture target(20, 10, 0);
    tga::MemoryInput in(f);
    const tga::FileInfo info = tga::analyse(in);
    std::vector<int> rows;
    const auto r = tga::read_pixels(in, info, {}, target.image, [&rows](int y) {
      rows.push_back(y);
      // The check runs after a row has been stored, so row 3, where it returns true, is in the
      // target and row 4 is not.
      return y == 3;
    });
    EXPECT_EQ(r.status, tga::ReadStatus::kStopped);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) EXPECT_EQ(target.at(x, y), y <= 3 ? p.at(x, y) : 0u) << x << "," << y;
    }
  }
}

TEST(TgaRead, ASmallerFileGoesWhereItIsPlaced) {
  Picture p(3, 2);
  testing::fill_noise(p, 9);
  for (int type : {tga::kUncompressed, tga::kRunLength}) {
    tga::Placement place;
    place.dest_x = 4;
    place.dest_y = 1;
    Loaded l(tga_bytes(p, type), 8, 4, place);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool in = x >= 4 && x < 7 && y >= 1 && y < 3;
        EXPECT_EQ(l.target.at(x, y), in ? p.at(x - 4, y - 1) : Loaded::kSentinel) << x << "," << y;
      }
    }
  }
}

TEST(TgaRead, StampsAndTheLoadPreview) {
  Picture p(128, 64);
  testing::fill_noise(p, 21);
  const std::vector<std::uint8_t> f = tga_bytes(p, tga::kRunLength);
  tga::MemoryInput in(f);
  const tga::FileInfo info = tga::analyse(in);
  ASSERT_EQ(info.stamp_width, 64);
  ASSERT_EQ(info.stamp_height, 32);
  const tga::Size size = tga::load_preview_size(info);
  EXPECT_EQ(size.width, 68);
  EXPECT_EQ(size.height, 48);
  Picture preview(68, 48);
  ASSERT_TRUE(tga::compose_load_preview(in, info, preview.image, 0x00FFFFFF));
  // Row 0 is the bottom row, so the 14 free rows lie below the stamp and rows 46 and 47 are the
  // margin at the top. The stamp's step is 128 / 64 = 2, so preview column 12 shows stamp column
  // 10 and picture column 20.
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 68; ++x) {
      // The stamp's rows 2 in from the left and the top: rows 14 to 45.
      const bool stamp = x >= 2 && x < 66 && y >= 14 && y < 46;
      EXPECT_EQ(preview.at(x, y), stamp ? p.at(2 * (x - 2), 2 * (y - 14)) : 0x00FFFFFFu) << x << "," << y;
    }
  }
  const tga::Point at = tga::load_preview_position(480, 48);
  EXPECT_EQ(at.x, 25);
  EXPECT_EQ(at.y, 480 - 48 - 25);
}

// ---- The packed stream ----

// Lays out a packed stream: code bits go into 16-bit words, each word
// placed where the reader takes it (when its first bit is needed), pixel
// literals right where they are read.
struct PackedWriter {
  void bit(int b) {
    // A word is opened when a bit needs it and not as soon as the last one is full, so a literal
    // that comes after a sixteenth bit goes in front of the next word.
    if (used == 16) {
      at = out.size();
      out.push_back(0);
      out.push_back(0);
      used = 0;
    }
    if (b) {
      const int shift = 15 - used;
      // Bits fill a word from the top, while its bytes are stored low byte first: the first bit
      // has shift 15 and sets 0x80 in the second byte.
      out[at + (shift >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(1 << (shift % 8));
    }
    ++used;
  }
  void bits(const std::string& s) {
    for (char c : s) bit(c == '1');
  }
  void literal(std::uint32_t pixel) {
    // Appended without touching at or used, so later code bits still go into the open word, which
    // lies in front of the literal.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(pixel >> (8 * i)));
  }
  // A repeat code on a fresh word: eight zeros, a one, then the 7 low bits.
  void repeat(int n) {
    while (used != 16) bit(1);  // front-pixel codes fill the word
    // The code is 16 bits long and takes up a whole word, so n must be from 0 to 127. The filling
    // bits before it add copies of the front pixel, 15 of them after a one-bit first code, and the
    // expected counts have to include those.
    for (int i = 0; i < 8; ++i) bit(0);
    bit(1);
    for (int i = 6; i >= 0; --i) bit((n >> i) & 1);
  }
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  int used = 16;
};

std::vector<std::uint32_t> read_packed(const std::vector<std::uint8_t>& stream, int w, int h,
                                       tga::ReadStatus* status = nullptr) {
  Loaded l(build(header(142, w, h, 32), stream), w, h);
  if (status) *status = l.result.status;
  std::vector<std::uint32_t> out(l.target.pixels.begin(), l.target.pixels.end());
  return out;
}

// A short code is z zeros, a one and z more bits, read together as a number n: "1" is 1, "010" is
// 2 and "011" is 3. An n within the list's length picks a listed pixel, and a larger one announces
// a literal. Eight zeros start a repeat and nine end the data.
TEST(Packed, RepeatCodeGivesSixteenTimesNPlusSixteen) {
  constexpr std::uint32_t A = 0x00AA0000;
  constexpr std::uint32_t S = Loaded::kSentinel;
  for (int n : {0, 1, 3}) {
    PackedWriter w;
    w.bits("1");  // z = 0, n = 1 > list length 0: a literal
    w.literal(A);
    // The rest of the first word: 15 front-pixel codes.
    w.repeat(n);
    w.bits("0000000001");  // z = 9: the end
    // For n = 3 the literal, the 15 filling codes, 48 and 16 make 80 copies, so the last 20 of the
    // 100 pixels keep the sentinel.
    const int copies = 1 + 15 + 16 * n + 16;
    tga::ReadStatus status;
    const auto px = read_packed(w.out, 10, 10, &status);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(px[static_cast<std::size_t>(i)], i < copies ? A : S) << n << " at " << i;
    EXPECT_EQ(status, tga::ReadStatus::kTruncated) << "the data ended before the last pixel";
  }
}

TEST(Packed, RepeatTakesTheLowBitsOfItsWordAndDropsTheRest) {
  constexpr std::uint32_t A = 0xA, B = 0xB;
  PackedWriter w;
  w.bits("1");
  w.literal(A);
  // Eight zeros and a one in mid-word: the low 7 bits of the word,
  // 1000101 = 69, include that one; the rest of the word is not read.
  w.bits("000000001000101");
  w.bits("010");  // on the next word: a literal
  w.literal(B);
  w.bits("0000000001");
  // 1 + 1104 + 16 = 1121 copies of A. That B follows as pixel 1122 shows that reading went on at
  // the start of the next word.
  const int copies = 1 + 69 * 16 + 16;
  std::vector<std::uint32_t> want(static_cast<std::size_t>(copies), A);
  want.push_back(B);
  tga::ReadStatus status;
  EXPECT_EQ(read_packed(w.out, copies + 1, 1, &status), want);
  EXPECT_EQ(status, tga::ReadStatus::kComplete);
}

TEST(Packed, MostRecentList) {
  constexpr std::uint32_t A = 1, B = 2, C = 3;
  PackedWriter w;
  w.bits("1");
  w.literal(A);  // list A
  w.bits("010");  // z = 1, n = 2 > 1: literal
  w.literal(B);  // list B A
  w.bits("011");  // n = 3 > 2: literal
  w.literal(C);  // list C B A
  w.bits("011");  // n = 3: A to the front -> A C B
  w.bits("1");    // n = 1: front, A
  w.bits("010");  // n = 2: C -> C A B
  w.bits("011");  // n = 3: B -> B C A
  // Picking a pixel moves it to the front and so renumbers others: n = 3 gives A the first time
  // and B the last. No end code is needed, since the picture is full after the seventh pixel.
  EXPECT_EQ(read_packed(w.out, 7, 1), (std::vector<std::uint32_t>{A, B, C, A, A, C, B}));
}

TEST(Packed, ErrorsStopTheRead) {
  constexpr std::uint32_t S = Loaded::kSentinel;
  struct Case {
    const char* name;
    std::function<void(PackedWriter&)> write;
    tga::ReadStatus status;
    int pixels;  // of 20
  };
  // A repeat needs a front pixel, so it is bad data as the first code. In the third case the
  // literal's code and 15 front-pixel codes use up the word, and with no next word the read ends
  // at 16 pixels. Pixels stored before an error stay in the target.
  const Case cases[] = {
      {"a repeat with an empty list", [](PackedWriter& w) { w.repeat(2); }, tga::ReadStatus::kBadData, 0},
      {"ten zeros", [](PackedWriter& w) {
         w.bits("1");
         w.literal(7);
         w.bits("00000000000");
       }, tga::ReadStatus::kBadData, 1},
      {"the data ends", [](PackedWriter& w) {
         w.bits("1");
         w.literal(7);
         w.bits("111111111111111");
       }, tga::ReadStatus::kTruncated, 16},
      {"a literal cut short", [](PackedWriter& w) { w.bits("1"); w.out.push_back(1); }, tga::ReadStatus::kTruncated, 0},
  };
  for (const Case& c : cases) {
    PackedWriter w;
    c.write(w);
    tga::ReadStatus status;
    const auto px = read_packed(w.out, 20, 1, &status);
    EXPECT_EQ(status, c.status) << c.name;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(px[static_cast<std::size_t>(i)] == S, i >= c.pixels) << c.name << " " << i;
  }
}

TEST(Packed, OutputIsBoundedByThePicture) {
  PackedWriter w;
  w.bits("1");
  w.literal(5);
  w.repeat(127);  // 2048 more copies for a picture of 6 pixels
  w.repeat(127);
  // The literal and five front-pixel codes already fill the 3 x 2 picture. What the stream holds
  // beyond that must neither be stored nor change the status.
  tga::ReadStatus status;
  EXPECT_EQ(read_packed(w.out, 3, 2, &status), std::vector<std::uint32_t>(6, 5u));
  EXPECT_EQ(status, tga::ReadStatus::kComplete);
}

}  // namespace
}  // namespace pictra

// The CEL file kernel: the byte layout, the head checks and the rows.
#include "image/cel_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/pixels.hpp"

namespace pictra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the four size bytes, low byte first: 100 x 100 becomes 64 00 64 00 in hex. No range check
// is made, so sizes the reader must refuse can be built too.
Bytes head_bytes(int w, int h) {
  return Bytes{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h),
               static_cast<std::uint8_t>(h >> 8)};
}

// Collects the cells one after another in memory, in the order given and with nothing between
// them.
Bytes written(std::vector<MemoryImage*> cells) {
  Bytes out;
  const tga::ByteSink sink = [&](const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + n);
    return true;
  };
  for (MemoryImage* c : cells) EXPECT_EQ(cel::write_cell(sink, c->image()), cel::WriteStatus::kWritten);
  return out;
}

TEST(CelFile, ACellIsItsSizesThenItsRowsFromRowZero) {
  MemoryImage a(2, 3);
  for (int y = 0; y < 3; ++y) {
    // Row and column go into separate bytes and the top byte is 0x80, so the order of bytes and
    // rows can be read off the output.
    for (int x = 0; x < 2; ++x) a.at(x, y) = 0x80000000u | static_cast<std::uint32_t>(y << 8 | x);
  }
  MemoryImage b(1, 1, 0x00112233);
  const Bytes bytes = written({&a, &b});
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), cel::cell_bytes({2, 3}) + cel::cell_bytes({1, 1}));
  // 4 + 24 bytes for the 2 x 3 cell and 4 + 4 for the single pixel make 36.
  EXPECT_EQ(bytes.size(), 4u + 2 * 3 * 4 + 4u + 4u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{2, 0, 3, 0, 0, 0, 0, 0x80, 1, 0, 0, 0x80}))
      << "width, height, then row 0: blue, green, red, attribute";
  EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{1, 0, 1, 0, 0x33, 0x22, 0x11, 0}));

  tga::MemoryInput input(bytes);
  const cel::Head first = cel::read_head(input, 0);
  ASSERT_EQ(first.status, cel::HeadStatus::kCell);
  MemoryImage back(2, 3);
  EXPECT_EQ(cel::read_rows(input, 0, first.size, back.image(), 0, 0), 3);
  EXPECT_EQ(back.pixels(), a.pixels());
  // The second head starts right after the first cell's rows, at 4 + 24 = 28.
  const std::int64_t second = cel::cell_bytes(first.size);
  EXPECT_EQ(cel::read_head(input, second).size, (cel::CellSize{1, 1}));
  // Offset 28 + 8 = 36 is exactly the end of the data, which is a normal end and not a bad head.
  EXPECT_EQ(cel::read_head(input, second + cel::cell_bytes({1, 1})).status, cel::HeadStatus::kEnd);
}

TEST(CelFile, AHeadIsTakenOnlyWhenItsRowsAreInTheFile) {
  struct Case {
    const char* what;
    Bytes bytes;
    cel::HeadStatus status;
  };
  // The row bytes are filler; only how many there are matters to the head check.
  auto with_rows = [](int w, int h, std::size_t row_bytes) {
    Bytes b = head_bytes(w, h);
    b.resize(b.size() + row_bytes, 7);
    return b;
  };
  // A 3 x 2 cell needs 24 row bytes: 23 are refused, 24 and 27 accepted. Width 32768 is refused
  // even with its rows present, so the limit of 32767 is tested apart from the length.
  const Case cases[] = {
      {"an empty file ends at once", {}, cel::HeadStatus::kEnd},
      {"one byte of a head", {5}, cel::HeadStatus::kBad},
      {"three bytes of a head", {5, 0, 5}, cel::HeadStatus::kBad},
      {"100 x 100 with no rows", head_bytes(100, 100), cel::HeadStatus::kBad},
      {"32767 x 32767 with no rows", head_bytes(32767, 32767), cel::HeadStatus::kBad},
      {"a row short", with_rows(3, 2, 3 * 4 * 2 - 1), cel::HeadStatus::kBad},
      {"all rows", with_rows(3, 2, 3 * 4 * 2), cel::HeadStatus::kCell},
      {"all rows and more", with_rows(3, 2, 3 * 4 * 2 + 3), cel::HeadStatus::kCell},
      {"width 0", with_rows(0, 2, 64), cel::HeadStatus::kBad},
      {"height 0", with_rows(2, 0, 64), cel::HeadStatus::kBad},
      {"width 32768", with_rows(32768, 1, 32768 * 4), cel::HeadStatus::kBad},
      {"32767 x 1", with_rows(32767, 1, 32767 * 4), cel::HeadStatus::kCell},
  };
  for (const Case& c : cases) {
    tga::MemoryInput input(c.bytes);
    EXPECT_EQ(cel::read_head(input, 0).status, c.status) << c.what;
  }
}

TEST(CelFile, RowsAreClippedToTheImageTheyArePlacedIn) {
  Bytes bytes = head_bytes(3, 2);
  // Numbers the six pixels 1 to 6 in their lowest byte, so the result shows which ones arrived.
  for (std::uint8_t v = 1; v <= 6; ++v) bytes.insert(bytes.end(), {v, 0, 0, 0});
  tga::MemoryInput input(bytes);
  MemoryImage frame(4, 2, 0xEE);
  // Placed at (2, 1) in a 4 x 2 frame, only pixels 1 and 2 fit; 3 is cut off on the right and the
  // second row lies below. The result is still 2, so a row that falls outside counts as read.
  EXPECT_EQ(cel::read_rows(input, 0, {3, 2}, frame.image(), 2, 1), 2);
  EXPECT_EQ(frame.pixels(), (std::vector<std::uint32_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2}));
}

TEST(CelFile, AFailedWriteOrAStopIsReported) {
  MemoryImage a(2, 2);
  int writes = 0;
  // Lets the first write through, so the failure comes after the output has begun.
  const tga::ByteSink second_fails = [&](const void*, std::size_t) { return ++writes < 2; };
  EXPECT_EQ(cel::write_cell(second_fails, a.image()), cel::WriteStatus::kFailed) << "a row";
  const tga::ByteSink none = [](const void*, std::size_t) { return false; };
  EXPECT_EQ(cel::write_cell(none, a.image()), cel::WriteStatus::kFailed) << "the size words";
  const tga::ByteSink all = [](const void*, std::size_t) { return true; };
  // The callback returns true at row 0, which ends the write as a stop and not as a failure,
  // although the sink accepts everything.
  EXPECT_EQ(cel::write_cell(all, a.image(), [](int row) { return row == 0; }), cel::WriteStatus::kStopped);
}

}  // namespace
}  // namespace pictra

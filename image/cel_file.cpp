/*
 * Reads and writes single cells as raw little-endian records, leaving the walk from one cell to
 * the next to the caller. read_head proves that a cell's rows fit in the input before read_rows is
 * given its size and an image. Both row loops hold one row at a time and let the caller's check
 * stop them between rows.
 */
#include "image/cel_file.hpp"

#include <algorithm>
#include <vector>

namespace pictra::cel {

Head read_head(tga::ByteInput& input, std::int64_t offset) {
  const std::int64_t length = input.length();
  if (length >= 0 && offset >= length) return Head{HeadStatus::kEnd, {}};
  std::uint8_t bytes[kHeadBytes];
  const std::size_t got = input.read_at(offset, bytes, sizeof bytes);
  if (got == 0 && length < 0) return Head{HeadStatus::kEnd, {}};
  if (got < sizeof bytes) return Head{HeadStatus::kBad, {}};
  Head head{HeadStatus::kBad, CellSize{tga::get16(bytes), tga::get16(bytes + 2)}};
  const CellSize s = head.size;
  if (s.width < 1 || s.width > kMaxSide || s.height < 1 || s.height > kMaxSide) return head;
  // A 10 x 5 cell needs 4 + 10 * 5 * 4 = 204 bytes from offset on. An input that gives no length
  // cannot prove that, so its cell is refused too.
  if (length < 0 || cell_bytes(s) > length - offset) return head;
  head.status = HeadStatus::kCell;
  return head;
}

int read_rows(tga::ByteInput& input, std::int64_t offset, CellSize size, Image& image, int x, int y,
              const tga::RowCheck& check) {
  const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 4;
  std::vector<std::uint8_t> bytes(row_bytes);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width));
  const int from = std::max(x, 0);
  const int to = std::min(x + size.width, static_cast<int>(image.width));
  std::int64_t at = offset + kHeadBytes;
  for (int r = 0; r < size.height; ++r, at += static_cast<std::int64_t>(row_bytes)) {
    if (input.read_at(at, bytes.data(), row_bytes) < row_bytes) return r;
    const int iy = y + r;
    if (iy >= 0 && iy < image.height && from < to) {
      tga::bytes_to_pixels(bytes.data(), pixels.size(), pixels.data());
      // Pixels left of the image are skipped in the row: with x = -3, from is 0 and the copy
      // starts at the fourth pixel.
      tga::put_span(image, from, iy, to - from, pixels.data() + (from - x));
    }
    // Row r is already in the image when the check stops the reading, hence r + 1.
    if (check && check(r)) return r + 1;
  }
  return size.height;
}

WriteStatus write_cell(const tga::ByteSink& sink, Image& cell, const tga::RowCheck& check) {
  std::uint8_t head[kHeadBytes];
  tga::put16(head, static_cast<std::uint16_t>(cell.width));
  tga::put16(head + 2, static_cast<std::uint16_t>(cell.height));
  if (!sink(head, sizeof head)) return WriteStatus::kFailed;
  const tga::RowSource rows = tga::rows_of(cell);
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(cell.width));
  std::vector<std::uint8_t> bytes(scratch.size() * 4);
  for (int y = 0; y < cell.height; ++y) {
    const std::uint32_t* row = rows(y, scratch.data());
    tga::pixels_to_bytes(row, scratch.size(), bytes.data());
    if (!sink(bytes.data(), bytes.size())) return WriteStatus::kFailed;
    if (check && check(y)) return WriteStatus::kStopped;
  }
  return WriteStatus::kWritten;
}

}  // namespace pictra::cel

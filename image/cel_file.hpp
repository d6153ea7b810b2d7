// CEL files: cells one after another, the head of the cell list first.
//
// Each cell, little-endian:
//
//   offset  size           field
//   0       2              width
//   2       2              height
//   4       w x h x 4      rows 0 to h - 1, each w pixels of 4 bytes
//                          (blue, green, red, attribute)
//
// There is no header, count or trailer: the file ends after the last cell.
// A reader takes a cell only when both sizes are 1 to 32767 and all its
// rows are in the file, so no claim of a file makes it ask for memory the
// file cannot fill.
#pragma once

#include <cstdint>

#include "image/image.hpp"
#include "image/tga_io.hpp"

namespace pictra::cel {

constexpr int kMaxSide = 32767;
constexpr std::int64_t kHeadBytes = 4;

struct CellSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

// The bytes a cell of this size takes in a file, head included.
constexpr std::int64_t cell_bytes(CellSize s) {
  return kHeadBytes + static_cast<std::int64_t>(s.width) * s.height * 4;
}

enum class HeadStatus {
  kCell,  // a cell whose rows are all in the file
  kEnd,   // the file ends here
  kBad,   // a part of a head, a size outside 1-32767, or rows past the end
};

struct Head {
  HeadStatus status = HeadStatus::kEnd;
  CellSize size;  // as the file claims it (also when kBad, if it was there)
};

// The head of the cell at `offset`.
Head read_head(tga::ByteInput& input, std::int64_t offset);

// Reads the rows of a cell whose head is at `offset` into `image`, file
// row r into image row y + r from column x on (clipped to the image);
// `check` runs after each row and stops the reading when it says so.
// Gives the number of rows read.
int read_rows(tga::ByteInput& input, std::int64_t offset, CellSize size, Image& image, int x, int y,
              const tga::RowCheck& check = {});

enum class WriteStatus { kWritten, kFailed, kStopped };

// Writes one cell, its head and its rows; `check` runs after each row.
WriteStatus write_cell(const tga::ByteSink& sink, Image& cell, const tga::RowCheck& check = {});

}  // namespace pictra::cel

// TIFF files for other systems: little-endian, one strip a row, colour
// (8, 8, 8 bits) or grey (8 bits), uncompressed or LZW with horizontal
// differencing.
//
// File layout, in this order (g = 0 for grey, 6 for colour):
//
//     0    8  "II", 42, offset of the IFD (8)
//     8  186  IFD: 15 entries of 12 bytes (tag, type, count, value or
//             offset), then the next-IFD offset 0
//   194    8  X resolution: aspect x / aspect y
//   202    8  Y resolution: 1 / 1
//   210    g  colour: bits per sample 8, 8, 8
//   210+g 4h  strip offsets (LONG), one per row
//         2h  strip byte counts (SHORT), one per row
//             the strips: the top row of the box first
//
// An entry's value stands in the entry itself when count x size is at
// most 4 bytes, as readers expect: the strip offsets of a one-row file and
// the byte counts of one or two rows go there, and their tables are left
// as zeros (so every file keeps 6 bytes a row for them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/grey.hpp"
#include "image/tga_io.hpp"

namespace pictra::tiff {

constexpr int kFixedColour = 216;
constexpr int kFixedGrey = 210;
constexpr int kEntries = 15;

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first; Clear
// (256) first, EndOfInformation (257) last. The code width grows once
// code 511, 1023 and 2047 are assigned, and a Clear starts the table
// again when the next free code would be 4094.
class LzwEncoder {
 public:
  LzwEncoder();
  // Encodes one strip, appending its codes to `out`.
  void encode(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out);

 private:
  static constexpr int kHashSize = 1 << 13;
  void reset();

  // The table as an open hash of (prefix code << 8 | byte), each slot
  // tagged with the generation of the table it belongs to, so that a
  // reset clears nothing.
  std::vector<std::uint64_t> tags_;
  std::vector<std::uint16_t> codes_;
  std::uint32_t generation_ = 0;
  int next_code_ = 258;
  int width_ = 9;
};

// Horizontal differencing of one row of samples, from the end backwards:
// each byte minus the byte `stride` places before it.
void difference_row(std::uint8_t* row, std::size_t n, int stride);

struct Options {
  bool grey = false;
  GreyConversion conversion;
  bool lzw = false;
  int aspect_x = 17;
  int aspect_y = 20;
};

// Where the writer's bytes go: appended in order, with the tables written
// back into the fixed part once the strips are known.
class Output {
 public:
  virtual ~Output() = default;
  virtual bool append(const void* data, std::size_t n) = 0;
  virtual bool write_at(std::int64_t offset, const void* data, std::size_t n) = 0;
};

class MemoryOutput final : public Output {
 public:
  bool append(const void* data, std::size_t n) override;
  bool write_at(std::int64_t offset, const void* data, std::size_t n) override;
  std::vector<std::uint8_t> bytes;
};

enum class Status { kWritten, kWriteFailed, kStopped, kTooWide };

// Writes a width x height picture (1 to 32767 each; a strip longer than
// 65535 bytes cannot be counted, kTooWide). `rows` gives picture row y,
// 0 the bottom; the file holds the top row first. `after_row` is called
// with each strip's number; true stops the write.
Status write_tiff(Output& out, int width, int height, const tga::RowSource& rows, const Options& options,
                  const tga::RowCheck& after_row = {});

// The length of an uncompressed file.
std::int64_t uncompressed_size(int width, int height, bool grey);

}  // namespace pictra::tiff

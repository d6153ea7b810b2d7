// The byte and pixel plumbing that the picture-file readers and writers
// share: where a reader takes its bytes from (an open file or bytes in
// memory), where a writer puts them, and how rows of pixels move between
// an image record and a row area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "image/image.hpp"

namespace pictra::platform {
class File;
}

namespace pictra::tga {

// A reader's bytes. Offsets and lengths are 64-bit, so no claim of a file
// can wrap a size.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The number of bytes there are (-1 when that cannot be told).
  virtual std::int64_t length() = 0;
  // Reads up to n bytes from `offset`; the count read, short at the end of
  // the data or when a read fails.
  virtual std::size_t read_at(std::int64_t offset, void* data, std::size_t n) = 0;
};

class FileInput final : public ByteInput {
 public:
  explicit FileInput(platform::File& file);
  std::int64_t length() override { return length_; }
  std::size_t read_at(std::int64_t offset, void* data, std::size_t n) override;

 private:
  platform::File& file_;
  std::int64_t length_;
  std::int64_t position_ = -1;  // where the file stands, -1 when unknown
};

class MemoryInput final : public ByteInput {
 public:
  explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t read_at(std::int64_t offset, void* data, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Reads a ByteInput front to back through a buffer, for the packet and
// packed-stream decoders.
class ByteStream {
 public:
  ByteStream(ByteInput& input, std::int64_t start, std::size_t buffer_size);
  // Reads n bytes; false (and nothing consumed) when fewer are left.
  bool read(void* data, std::size_t n);
  // The next n bytes, consumed, or null (and nothing consumed) when fewer
  // are left. Valid until the next call.
  const std::uint8_t* take(std::size_t n) {
    if (end_ - next_ < n && !fill(n)) return nullptr;
    const std::uint8_t* p = buffer_.data() + next_;
    next_ += n;
    return p;
  }
  // One byte, or -1 at the end.
  int get() {
    if (next_ == end_ && !fill(1)) return -1;
    return buffer_[next_++];
  }

 private:
  // Makes at least n bytes ready in the buffer; false when the input ends
  // first (what was there stays ready).
  bool fill(std::size_t n);

  ByteInput& input_;
  std::int64_t position_;  // the input offset of buffer_[end_]
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

// Where a writer's bytes go: false when they could not all be written.
using ByteSink = std::function<bool(const void* data, std::size_t n)>;
ByteSink file_sink(platform::File& file);

// The pixels of row y (row 0 first, as files store them), width pixels.
// The result points either into `scratch` (width pixels), which the
// source may fill, or at the image's own row.
using RowSource = std::function<const std::uint32_t*(int y, std::uint32_t* scratch)>;
// The rows of an image record, through its locator or its row reader; an
// image without pixels gives rows of 0.
RowSource rows_of(Image& image);

// Called after each row a long loop has done, with the row's number; true
// stops the loop. The escape action may also unwind from it.
using RowCheck = std::function<bool(int row)>;

// Moves n pixels of row y from x on between an image record and a row
// area, whatever the image's access class.
void put_span(Image& image, int x, int y, int n, const std::uint32_t* pixels);
void get_span(Image& image, int x, int y, int n, std::uint32_t* pixels);
void fill_span(Image& image, int x, int y, int n, std::uint32_t pixel);

// Little-endian fields.
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Pixels travel as little-endian 32-bit values; on a little-endian host a
// row of them is its own file image.
void pixels_to_bytes(const std::uint32_t* pixels, std::size_t n, std::uint8_t* out);
void bytes_to_pixels(const std::uint8_t* bytes, std::size_t n, std::uint32_t* out);

}  // namespace pictra::tga

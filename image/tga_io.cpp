/*
 * Feeds picture bytes to the decoders and moves pixel rows in and out of images. A ByteInput
 * serves reads at any offset, and ByteStream layers a refillable buffer over it for decoders that
 * go front to back. On the image side, the row and span functions branch on the image's access
 * class: direct memory, row callbacks, or no pixels at all. The byte conversions join the two
 * sides, turning stored little-endian bytes into 32-bit pixels and back.
 */
#include "image/tga_io.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dos.hpp"

namespace pictra::tga {

FileInput::FileInput(platform::File& file) : file_(file), length_(file.length()) {}

std::size_t FileInput::read_at(std::int64_t offset, void* data, std::size_t n) {
  if (offset < 0 || length_ < 0 || offset >= length_ || n == 0) return 0;
  // Reads that follow on from each other skip the seek, so nothing else may move the file between
  // calls.
  if (offset != position_) {
    if (!file_.seek(offset)) {
      position_ = -1;
      return 0;
    }
  }
  const std::size_t got = file_.read(data, n);
  // After a short read the file's place is not relied on: -1 matches no valid offset, so the next
  // read seeks first.
  position_ = got == n ? offset + static_cast<std::int64_t>(got) : -1;
  return got;
}

std::size_t MemoryInput::read_at(std::int64_t offset, void* data, std::size_t n) {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || offset >= size) return 0;
  // With 10 bytes held, offset 8 and n 4, this gives 2.
  const std::size_t got = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(n)));
  std::memcpy(data, bytes_.data() + offset, got);
  return got;
}

ByteStream::ByteStream(ByteInput& input, std::int64_t start, std::size_t buffer_size)
    : input_(input), position_(start), buffer_(buffer_size) {}

// Slides the unread bytes to the front, then tops up behind them, which invalidates pointers from
// an earlier take().
bool ByteStream::fill(std::size_t n) {
  const std::size_t have = end_ - next_;
  std::memmove(buffer_.data(), buffer_.data() + next_, have);
  next_ = 0;
  end_ = have;
  // A request larger than the buffer grows it for good.
  if (buffer_.size() < n) buffer_.resize(n);
  while (end_ < n) {
    const std::size_t got = input_.read_at(position_, buffer_.data() + end_, buffer_.size() - end_);
    // The bytes gathered so far stay between next_ and end_, so after a failed take() a smaller
    // one can still succeed; read_packets uses this to save the last whole pixels.
    if (got == 0) return false;
    position_ += static_cast<std::int64_t>(got);
    end_ += got;
  }
  return true;
}

bool ByteStream::read(void* data, std::size_t n) {
  const std::uint8_t* p = take(n);
  if (p == nullptr) return false;
  std::memcpy(data, p, n);
  return true;
}

ByteSink file_sink(platform::File& file) {
  // The sink holds a reference, so the file must outlive it.
  return [&file](const void* data, std::size_t n) { return file.write(data, n); };
}

namespace {

void zero_row(Image&, int, int, int n, std::uint32_t* row) { std::fill(row, row + n, 0u); }

}  // namespace

RowSource rows_of(Image& image) {
  Image* img = &image;
  // The access class is looked at once, here, not per row; the image must outlive the returned
  // source and keep its class.
  switch (image.access) {
    case Access::kLocated:
      return [img](int y, std::uint32_t*) -> const std::uint32_t* { return img->locate(0, y); };
    case Access::kRows:
      return [img](int y, std::uint32_t* scratch) -> const std::uint32_t* {
        img->row_reader(*img, 0, y, img->width, scratch);
        return scratch;
      };
    case Access::kNone:
      break;
  }
  return [img](int y, std::uint32_t* scratch) -> const std::uint32_t* {
    zero_row(*img, 0, y, img->width, scratch);
    return scratch;
  };
}

void put_span(Image& image, int x, int y, int n, const std::uint32_t* pixels) {
  if (n <= 0) return;
  switch (image.access) {
    case Access::kLocated:
      std::memcpy(image.locate(x, y), pixels, static_cast<std::size_t>(n) * 4);
      break;
    case Access::kRows:
      image.row_writer(image, x, y, n, pixels);
      break;
    case Access::kNone:
      break;
  }
}

void get_span(Image& image, int x, int y, int n, std::uint32_t* pixels) {
  if (n <= 0) return;
  switch (image.access) {
    case Access::kLocated:
      std::memcpy(pixels, image.locate(x, y), static_cast<std::size_t>(n) * 4);
      break;
    case Access::kRows:
      image.row_reader(image, x, y, n, pixels);
      break;
    case Access::kNone:
      // Zeros are written so that the caller never reads an unset row.
      std::fill(pixels, pixels + n, 0u);
      break;
  }
}

void fill_span(Image& image, int x, int y, int n, std::uint32_t pixel) {
  if (n <= 0) return;
  if (image.access == Access::kLocated) {
    std::uint32_t* p = image.locate(x, y);
    std::fill(p, p + n, pixel);
  } else if (image.access == Access::kRows) {
    // The row writer takes an array of pixels, so a single colour is first spread over a temporary
    // row.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(n), pixel);
    image.row_writer(image, x, y, n, row.data());
  }
}

void pixels_to_bytes(const std::uint32_t* pixels, std::size_t n, std::uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, pixels, n * 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) put32(out + 4 * i, pixels[i]);
  }
}

void bytes_to_pixels(const std::uint8_t* bytes, std::size_t n, std::uint32_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, bytes, n * 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = get32(bytes + 4 * i);
  }
}

}  // namespace pictra::tga

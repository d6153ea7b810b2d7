/*
 * Moves the custom cursor between memory and the custom.cur layout, one row at a time through a
 * byte buffer. Loading builds two new images in locals and hands them to the context's shared
 * CustomCursor only after the last row is in, so a fault midway leaves the old cursor usable.
 * Saving runs the same layout the other way through a SaveFile, whose commit has to be the last
 * step. Pixels are split into bytes by shifts, so the file does not depend on the host's byte
 * order.
 */
#include "config/custom_cursor.hpp"

#include <vector>

#include "core/context.hpp"
#include "core/startup.hpp"
#include "platform/dos.hpp"

namespace pictra {

namespace {

// The top bit becomes a sign: bytes FF FF give -1. A hot spot may thus lie outside the picture,
// and a size stored as FF FF gives a width of 0, which the reader refuses.
std::int16_t get16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void put16(std::uint8_t* p, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

CustomCursor::CustomCursor(Context& ctx) : store(ctx.get<ImageStore>()) {}

CursorFault read_cursor_file(platform::File& file, CustomCursor& cursor) {
  std::uint8_t header[kCursorHeaderBytes];
  if (file.read(header, sizeof header) != sizeof header) return CursorFault::kBadHeader;
  // The largest stored value, 32767, gives 32768, which an int holds without wrapping.
  const int width = get16(header + 4) + 1;
  const int height = get16(header + 6) + 1;
  if (width < 1 || height < 1) return CursorFault::kBadHeader;
  // In 64 bits because the largest picture, 32768 x 4 x 32768 bytes, does not fit in 32.
  const std::int64_t row_bytes = static_cast<std::int64_t>(width) * 4;
  // A file that cannot hold its rows is refused before any memory is taken.
  const std::int64_t length = file.length();
  // A negative length skips this test, and the row reads below then find a short file. A 2 x 2
  // cursor needs 8 + 16 = 24 bytes.
  if (length >= 0 && length - kCursorHeaderBytes < row_bytes * height) return CursorFault::kShortRows;

  ImageHandle image = cursor.store.make(width, height);
  if (!image) return CursorFault::kNoMemory;
  ImageHandle under = cursor.store.make(width, height);
  if (!under) return CursorFault::kNoMemory;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes));
  for (int y = 0; y < height; ++y) {
    if (file.read(row.data(), row.size()) != row.size()) return CursorFault::kShortRows;
    std::uint32_t* pixels = image->locate(0, y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * 4;
      // Each byte is widened before its shift, so a high p[3] does not run into an int's sign bit.
      // Bytes 11 22 33 44 give 0x44332211.
      pixels[x] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                  (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
  }
  // No return for a fault lies beyond this point, so the old images are given up only now.
  cursor.release();
  cursor.image = std::move(image);
  cursor.under = std::move(under);
  cursor.hot_x = get16(header);
  cursor.hot_y = get16(header + 2);
  return CursorFault::kNone;
}

bool write_cursor_file(platform::Dos& dos, std::string_view name, const CustomCursor& cursor) {
  if (!cursor.in_use()) return false;
  Image& image = *cursor.image;
  platform::SaveFile save(dos, name);
  if (!save) return false;
  std::uint8_t header[kCursorHeaderBytes];
  put16(header, cursor.hot_x);
  put16(header + 2, cursor.hot_y);
  put16(header + 4, image.width - 1);
  put16(header + 6, image.height - 1);
  if (!save.file().write(header, sizeof header)) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* pixels = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * 4;
      for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(pixels[x] >> (8 * b));
    }
    // Returning before commit leaves the old file in place.
    if (!save.file().write(row.data(), row.size())) return false;
  }
  return save.commit();
}

bool load_custom_cursor(Context& ctx) {
  platform::File file = ctx.platform.dos.open(system_file(ctx, kCursorFile), platform::OpenMode::kRead);
  if (!file) return false;
  return read_cursor_file(file, ctx.get<CustomCursor>()) == CursorFault::kNone;
}

bool save_custom_cursor(Context& ctx) {
  return write_cursor_file(ctx.platform.dos, system_file(ctx, kCursorFile), ctx.get<CustomCursor>());
}

}  // namespace pictra

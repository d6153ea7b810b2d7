// The custom cursor: a small picture the pen layer draws instead of the
// cross, kept between runs in custom.cur of the system directory.
//
// custom.cur, little-endian:
//
//   offset  size               field
//   0       2                  hot-spot x: from the cursor's left edge to the pen position
//   2       2                  hot-spot y
//   4       2                  width - 1
//   6       2                  height - 1
//   8       width x 4 per row  the pixels, row 0 first, each a 32-bit pixel
//
// Bytes after the last row are ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/store.hpp"

namespace pictra {

class Context;

namespace platform {
class Dos;
class File;
}  // namespace platform

inline constexpr char kCursorFile[] = "custom.cur";
constexpr std::int64_t kCursorHeaderBytes = 8;

struct CustomCursor {
  explicit CustomCursor(Context& ctx);
  explicit CustomCursor(ImageStore& store) : store(store) {}

  ImageStore& store;
  ImageHandle image;  // the cursor's pixels
  ImageHandle under;  // what the cursor covers of the picture while it is drawn
  int hot_x = 0;
  int hot_y = 0;

  bool in_use() const { return static_cast<bool>(image); }
  // Gives both images back: the standard cursor is used again.
  void release() {
    image.reset();
    under.reset();
  }
};

enum class CursorFault {
  kNone,
  kBadHeader,  // shorter than its header, or a width or height below 1
  kShortRows,  // the file ends before the last row
  kNoMemory,   // the cursor or the save area cannot be had
};

// Reads a cursor file into two new images of the store (the cursor and the
// save area), replacing the cursor's images only when the whole file has
// been read.
CursorFault read_cursor_file(platform::File& file, CustomCursor& cursor);

// Writes the cursor through a temporary file that replaces the old one only
// when complete. False, and the old file as it was, when it cannot be
// written or no cursor is in use.
bool write_cursor_file(platform::Dos& dos, std::string_view name, const CustomCursor& cursor);

// Start-up: loads custom.cur of the system directory as the custom cursor.
bool load_custom_cursor(Context& ctx);
// Saves the custom cursor in custom.cur of the system directory.
bool save_custom_cursor(Context& ctx);

}  // namespace pictra

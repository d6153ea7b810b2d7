// PIX files and the file label.
//
// A PIX file is an uncompressed TGA file that carries the program's own
// block in its image ID and a one-eighth thumbnail in its colour-map area;
// readers that follow the published format skip the colour map and read
// the full image. In this order:
//
//   header        ID length 62, colour map type 1, image type 2, colour
//                 map first index = width / 8, length = (width / 8) x
//                 (height / 8), entry size 32; depth 32, descriptor 8
//   image ID      62 bytes:
//                    0  2  marker 142         14  2  aspect x
//                    2  4  red mask           16  2  aspect y
//                    6  4  green mask         18  4  background colour
//                   10  4  blue mask          22 40  the file label
//   thumbnail     height / 8 rows of width / 8 pixels, pixel (i, j) the
//                 picture's pixel (8i, 8j)
//   pixels        the full picture, rows in order; nothing after them
//
// A picture whose thumbnail would not fit the 16-bit colour map length is
// written without one (colour map type 0 and its fields 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/tga.hpp"

namespace pictra {

// A text of at most 38 characters written into every saved file: the
// author comments of a TGA file and the text of a PIX block. Each of the
// two fields is kept from save to save; writing the label puts it there
// NUL-terminated and leaves the bytes after the NUL as they were.
class FileLabel {
 public:
  static constexpr std::size_t kMaxLength = 38;
  static constexpr std::size_t kPixTextBytes = 40;

  FileLabel();
  const std::string& text() const { return text_; }
  // False, and the label unchanged, for a text longer than 38 characters
  // or one holding a NUL.
  bool set(std::string_view text);

  // The fields to write now (they are remembered for the next save).
  std::array<std::uint8_t, tga::kCommentBytes> comments();
  std::array<std::uint8_t, kPixTextBytes> pix_text();

 private:
  std::string text_;
  std::array<std::uint8_t, tga::kCommentBytes> comments_{};
  std::array<std::uint8_t, kPixTextBytes> pix_text_{};
};

namespace pix {

constexpr int kIdBytes = 62;
constexpr int kMarker = 142;

struct PixSettings {
  std::array<std::uint8_t, FileLabel::kPixTextBytes> text{};
  std::uint32_t background = 0;
  int aspect_x = 17;
  int aspect_y = 20;
};

// The thumbnail of a picture: width / 8 by height / 8, or 0 by 0 when
// its pixel count would not fit the colour map length.
tga::Size thumbnail_size(int width, int height);
std::int64_t file_size(int width, int height);

// Writes a PIX file; the rows are read in any order (the thumbnail's
// first), and `after_row` is called after each row of the full picture.
tga::WriteStatus write_pix(const tga::ByteSink& out, int width, int height, const tga::RowSource& rows,
                           const PixSettings& settings, const tga::RowCheck& after_row = {});
tga::WriteStatus save_pix(platform::Dos& dos, std::string_view name, int width, int height,
                          const tga::RowSource& rows, const PixSettings& settings,
                          const tga::RowCheck& after_row = {});

}  // namespace pix
}  // namespace pictra

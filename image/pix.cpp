/*
 * Writes a picture as a 32-bit TGA file with a block of settings in its image ID and a reduced
 * copy in the colour-map area, and keeps the label text for saved files. write_pix sends header,
 * ID, thumbnail and full rows to a byte sink in file order, fetching pixels through a row
 * callback. save_pix runs it on a file that it commits on success and abandons otherwise.
 */
#include "image/pix.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.hpp"

namespace pictra {

namespace {

constexpr char kInitialLabel[] = "Velo Minx Pictra file.";
constexpr char kInitialPixText[] = "Pictra, Velo Minx Inc.   ";

// The text must be shorter than N, since its NUL goes to index text.size(); the limit of 38 in set
// leaves room for it in the 40-byte field.
template <std::size_t N>
void put_text(std::array<std::uint8_t, N>& field, const std::string& text) {
  std::memcpy(field.data(), text.data(), text.size());
  field[text.size()] = 0;
}

}  // namespace

FileLabel::FileLabel() : text_(kInitialLabel) {
  // The literal's own NUL is left out. The 22-character initial label later puts its NUL at byte
  // 22, and bytes 23 and 24 stay spaces from this text.
  std::memcpy(pix_text_.data(), kInitialPixText, sizeof kInitialPixText - 1);
}

bool FileLabel::set(std::string_view text) {
  if (text.size() > kMaxLength || text.find('\0') != std::string_view::npos) return false;
  text_ = std::string(text);
  return true;
}

std::array<std::uint8_t, tga::kCommentBytes> FileLabel::comments() {
  put_text(comments_, text_);
  return comments_;
}

std::array<std::uint8_t, FileLabel::kPixTextBytes> FileLabel::pix_text() {
  put_text(pix_text_, text_);
  return pix_text_;
}

namespace pix {

namespace {

// 2048 x 2040 gives 256 * 255 = 65280 and fits; 2048 x 2048 gives 65536 and does not.
bool fits_colour_map(int width, int height) { return static_cast<std::int64_t>(width / 8) * (height / 8) <= 0xFFFF; }

}  // namespace

tga::Size thumbnail_size(int width, int height) {
  if (!fits_colour_map(width, height)) return tga::Size{};
  return tga::Size{width / 8, height / 8};
}

std::int64_t file_size(int width, int height) {
  // Must agree with what write_pix sends: 640 x 480 has 4800 thumbnail and 307200 full pixels, so
  // 1248000 bytes besides the header and ID.
  const tga::Size t = thumbnail_size(width, height);
  return tga::kHeaderBytes + kIdBytes + (static_cast<std::int64_t>(t.width) * t.height +
                                         static_cast<std::int64_t>(width) * height) * 4;
}

tga::WriteStatus write_pix(const tga::ByteSink& out, int width, int height, const tga::RowSource& rows,
                           const PixSettings& settings, const tga::RowCheck& after_row) {
  using tga::WriteStatus;
  // These bounds let both sizes pass unchanged through the 16-bit casts below; a refused size
  // writes nothing.
  if (width < 1 || width > 32767 || height < 1 || height > 32767) return WriteStatus::kWriteFailed;
  const tga::Size thumb = thumbnail_size(width, height);
  const bool has_thumb = thumb.width > 0 && thumb.height > 0;

  tga::Header h;
  h.id_length = kIdBytes;
  h.image_type = tga::kUncompressed;
  // has_thumb cannot decide this, as an empty thumbnail has two causes: 7 x 100 fits and gets type
  // 1 with length 0, while 2048 x 2048 keeps type 0.
  if (fits_colour_map(width, height)) {
    // A picture narrower or lower than 8 pixels keeps the colour map
    // fields with an empty thumbnail.
    h.colour_map_type = 1;
    h.colour_map_first = static_cast<std::uint16_t>(width / 8);
    h.colour_map_length = static_cast<std::uint16_t>(thumb.width * thumb.height);
    h.colour_map_entry_size = tga::kColourBits + tga::kAttributeBits;
  }
  h.width = static_cast<std::uint16_t>(width);
  h.height = static_cast<std::uint16_t>(height);
  h.pixel_depth = tga::kColourBits + tga::kAttributeBits;
  h.descriptor = tga::kAttributeBits;
  const auto header = tga::encode_header(h);
  if (!out(header.data(), header.size())) return WriteStatus::kWriteFailed;

  std::array<std::uint8_t, kIdBytes> id{};
  tga::put16(&id[0], kMarker);
  tga::put32(&id[2], tga::kRedMask);
  tga::put32(&id[6], tga::kGreenMask);
  tga::put32(&id[10], tga::kBlueMask);
  tga::put16(&id[14], static_cast<std::uint32_t>(settings.aspect_x));
  tga::put16(&id[16], static_cast<std::uint32_t>(settings.aspect_y));
  tga::put32(&id[18], settings.background);
  std::memcpy(&id[22], settings.text.data(), settings.text.size());
  if (!out(id.data(), id.size())) return WriteStatus::kWriteFailed;

  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 4);
  if (has_thumb) {
    std::vector<std::uint32_t> thumb_row(static_cast<std::size_t>(thumb.width));
    for (int j = 0; j < thumb.height; ++j) {
      const std::uint32_t* row = rows(8 * j, scratch.data());
      // Takes one pixel in eight without averaging; 8 * (thumb.width - 1) stays below width
      // because thumb.width is rounded down.
      for (int i = 0; i < thumb.width; ++i) thumb_row[static_cast<std::size_t>(i)] = row[8 * i];
      tga::pixels_to_bytes(thumb_row.data(), thumb_row.size(), bytes.data());
      if (!out(bytes.data(), thumb_row.size() * 4)) return WriteStatus::kWriteFailed;
    }
  }
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = rows(y, scratch.data());
    tga::pixels_to_bytes(row, static_cast<std::size_t>(width), bytes.data());
    if (!out(bytes.data(), bytes.size())) return WriteStatus::kWriteFailed;
    // The row has already gone out when this is asked, so a stop at the last row still returns
    // kStopped and save_pix abandons the file.
    if (after_row && after_row(y)) return WriteStatus::kStopped;
  }
  return WriteStatus::kWritten;
}

tga::WriteStatus save_pix(platform::Dos& dos, std::string_view name, int width, int height,
                          const tga::RowSource& rows, const PixSettings& settings, const tga::RowCheck& after_row) {
  platform::SaveFile file(dos, name);
  if (!file) return tga::WriteStatus::kOpenFailed;
  const tga::WriteStatus status = write_pix(tga::file_sink(file.file()), width, height, rows, settings, after_row);
  if (status != tga::WriteStatus::kWritten) {
    file.abandon();
    return status;
  }
  return file.commit() ? tga::WriteStatus::kWritten : tga::WriteStatus::kWriteFailed;
}

}  // namespace pix
}  // namespace pictra

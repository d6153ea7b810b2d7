/*
 * Turns a described pixel layout into the analysis that TGA reading works from, and draws its bit
 * rows as text. A layout can start from default_layout; check_sizes comes before check_bits, since
 * the pixel size decides which bits count, and both must pass before file_info. No state is kept
 * between calls, and diagram_lines and bit_at_column agree on one column order.
 */
#include "image/raw_image.hpp"

namespace pictra::raw {

// Sizes other than 1 to 3 get the 4-byte rows. With 3 bytes the Mask row is empty, as the colours
// fill all 24 bits.
std::array<std::uint32_t, kRows> default_bits(int bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1:
      return {0xC0, 0x30, 0x0C, 0x03};
    case 2:
      return {0x8000, 0x7C00, 0x03E0, 0x001F};
    case 3:
      return {0, 0xFF0000, 0x00FF00, 0x0000FF};
    default:
      return {0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF};
  }
}

Layout default_layout(int screen_width, int screen_height) {
  Layout l;
  l.width = screen_width;
  l.height = screen_height;
  l.bits = default_bits(4);
  return l;
}

Problem check_sizes(const Layout& l, std::int64_t file_length) {
  if (l.width < 1 || l.width > 32767) return Problem::kWidth;
  if (l.height < 1 || l.height > 32767) return Problem::kHeight;
  if (l.bits_per_pixel != 8 && l.bits_per_pixel != 16 && l.bits_per_pixel != 24 && l.bits_per_pixel != 32) {
    return Problem::kBitsPerPixel;
  }
  if (l.header_bytes < 0 || l.header_bytes > file_length) return Problem::kHeaderPastEnd;
  return Problem::kNone;
}

namespace {

// Two bytes give (1 << 16) - 1 = 0xFFFF. Four bytes are handled apart because shifting a 32-bit
// value by 32 is undefined.
std::uint32_t pixel_bits(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

int highest_bit(std::uint32_t mask) {
  int bit = -1;
  for (int i = 0; i < 32; ++i) {
    if (mask & (1u << i)) bit = i;
  }
  return bit;
}

}  // namespace

// Bits above the pixel's size do not count: red 0xFF0000 is empty in a 2-byte pixel. The Mask row
// may be empty.
Problem check_bits(const Layout& l) {
  const std::uint32_t in_pixel = pixel_bits(l.bytes_per_pixel());
  for (int row : {kRed, kGreen, kBlue}) {
    if ((l.bits[static_cast<std::size_t>(row)] & in_pixel) == 0) return Problem::kColourWithoutBits;
  }
  return Problem::kNone;
}

std::array<std::string, 6> diagram_lines(int bytes, const std::array<std::uint32_t, kRows>& bits) {
  static constexpr const char* kLabels[] = {"Mask |", "Red  |", "Green|", "Blue |"};
  static constexpr char kLetters[] = {'M', 'R', 'G', 'B'};
  const int n = 8 * bytes;
  // The narrow diagrams close with a bar; the wide ones would not fit it.
  const bool closed = bytes <= 2;
  std::string rule = "     |";
  for (int b = 0; b < bytes; ++b) rule += b == 0 ? "--------" : "[-------";
  if (closed) rule += "|";
  std::array<std::string, 6> lines;
  lines[0] = lines[5] = rule;
  for (int r = 0; r < kRows; ++r) {
    std::string line = kLabels[r];
    for (int c = 0; c < n; ++c) {
      const int bit = n - 1 - c;
      line += (bits[static_cast<std::size_t>(r)] >> bit & 1) ? kLetters[r] : ' ';
    }
    if (closed) {
      line += "|";
    } else {
      while (line.size() > static_cast<std::size_t>(kLabelColumns) && line.back() == ' ') line.pop_back();
    }
    lines[static_cast<std::size_t>(r + 1)] = line;
  }
  return lines;
}

// With 2 bytes, column 6 gives bit 15, column 21 gives bit 0 and column 22 gives -1.
int bit_at_column(int bytes, int column) {
  const int n = 8 * bytes;
  const int c = column - kLabelColumns;
  return c >= 0 && c < n ? n - 1 - c : -1;
}

tga::FileInfo file_info(const Layout& l, std::int64_t file_length) {
  tga::FileInfo info;
  info.kind = tga::FileKind::kPlain;
  info.refusal = tga::Refusal::kNone;
  info.file_length = file_length;
  info.header.image_type = tga::kUncompressed;
  // The casts keep the sizes whole because check_sizes holds both to 32767.
  info.header.width = static_cast<std::uint16_t>(l.width);
  info.header.height = static_cast<std::uint16_t>(l.height);
  info.header.pixel_depth = static_cast<std::uint8_t>(l.bits_per_pixel);
  info.image_offset = l.header_bytes;
  info.bytes_per_pixel = l.bytes_per_pixel();
  const std::uint32_t in_pixel = pixel_bits(l.bytes_per_pixel());
  auto channel = [&](int row) {
    const std::uint32_t mask = l.bits[static_cast<std::size_t>(row)] & in_pixel;
    // The second value is the distance from the row's top bit down to bit 7: 0x7C00 has top bit 14
    // and gives 7, 0x1F has top bit 4 and gives -3.
    return tga::Channel{mask, highest_bit(mask) + 1 - 8};
  };
  info.red = channel(kRed);
  info.green = channel(kGreen);
  info.blue = channel(kBlue);
  info.attribute_mask = 0;
  info.same_format = false;
  return info;
}

// Signs and spaces are refused too, and `value` is left alone on failure.
bool parse_value(const std::string& typed, std::int64_t& value) {
  if (typed.empty() || typed.size() > 6) return false;
  std::int64_t v = 0;
  for (char c : typed) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

}  // namespace pictra::raw
